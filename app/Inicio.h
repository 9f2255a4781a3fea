#pragma once
// The main window: the two input files, the file kind, the report area and
// the commands that act on them. A validation run works on its own thread;
// everything it writes reaches the window through queued calls, in the order
// the run wrote it, and its message boxes hold the run until they close.
#include "dbf/FormatSettings.h"
#include "platform/Clock.h"

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QButtonGroup;
class QFileDialog;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace ledra::app {

// Where the window finds its catalogue and help file, and the formats and
// clock its runs use. Empty or null members take the running program's own:
// the executable's folder, the user's regional formats, the system clock.
struct AmbienteJanela {
    QString pastaPrograma;                     // with its trailing separator
    const FormatSettings* formatos = nullptr;
    const platform::Clock* relogio = nullptr;
    // Pixels per pixel of the 96-dpi layout; 0 takes the screen's logical
    // dots per inch over 96.
    double escala = 0;
};

// An edit box for a file path that also takes a file dropped on it.
class EditArquivo : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

class TfrmInicio : public QWidget {
    Q_OBJECT
public:
    explicit TfrmInicio(AmbienteJanela ambiente = {}, QWidget* parent = nullptr);
    ~TfrmInicio() override;

    // The report sink's lines as the last run left them (Windows-1252).
    const std::vector<std::string>& linhasRelatorio() const { return linhas_; }
    bool emExecucao() const { return trabalho_.joinable(); }
    const QString& pastaPrograma() const { return pastaPrograma_; }
    // Pixels per pixel of the 96-dpi layout.
    double escala() const { return escala_; }

signals:
    // A run has ended, completed or not; its error box (if any) has closed.
    void criticaTerminada();

public slots:
    void btnOkClick();
    void btnExportaClick();
    void btnAjudaClick();
    void SpeedButton4Click();
    void SpeedButton3Click();

protected:
    // The window's dealings with the user and the desktop, each replaceable.
    // The message box of a run or of the shell, with an OK button.
    virtual void mostraMensagem(const QString& texto);
    // The error box of a command that ended by an error; the system's reason,
    // when there is one, is the box's detailed text.
    virtual void mostraErro(const QString& texto, const QString& motivo = QString());
    // The open dialog shared by both file buttons; nothing when cancelled.
    virtual std::optional<QString> escolheArquivoEntrada();
    // The export's save dialog; nothing when cancelled.
    virtual std::optional<QString> escolheArquivoExportacao();
    // Hands a file to the desktop; answers the shell's code.
    virtual int abreNoShell(const QString& caminho);

    // Asks the desktop to open a file and tells the user when it cannot.
    void abreComShell(const QString& caminho);

    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

public:
    // The save dialog as the export shows it; built once, so it keeps the
    // folder and name of its last use.
    QFileDialog* dialogoExportacao();
    QFileDialog* dialogoEntrada();

private:
    class Host;
    struct Portao;

    void montaControles();
    void posicionaControles();
    int px(int designPixels) const;

    // The report sink, on the window's thread.
    void limpaRelatorio();
    void acrescentaLinha(const std::string& linha);
    void substituiLinha(int indice, const std::string& linha);
    void posicionaProgresso(int posicao);
    void terminaCritica(const std::optional<std::string>& erro, const std::string& motivo);

    QString pastaPrograma_;
    std::unique_ptr<FormatSettings> formatosProprios_;
    std::unique_ptr<platform::Clock> relogioProprio_;
    const FormatSettings* formatos_ = nullptr;
    const platform::Clock* relogio_ = nullptr;
    double escala_ = 1.0;

    QLabel* Label3 = nullptr;
    EditArquivo* edArqRisco = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QLabel* Label4 = nullptr;
    EditArquivo* edArqSinistro = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QGroupBox* rgTipoArquivo = nullptr;
    QButtonGroup* grupoTipo_ = nullptr;
    QRadioButton* itensTipo_[4] = {};
    QProgressBar* ProgressBar = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnAjuda = nullptr;
    QPushButton* btnExporta = nullptr;
    QPushButton* btnFechar = nullptr;
    QPlainTextEdit* edLog = nullptr;
    QFileDialog* Openfile = nullptr;
    QFileDialog* SaveDialog1 = nullptr;

    std::vector<std::string> linhas_;
    std::thread trabalho_;
    std::shared_ptr<Portao> portao_;
    bool fechaAoTerminar_ = false;
};

// The window's own icon, drawn in code so it needs no image plug-in.
QIcon iconeAplicacao();

// The application's title ("Ledra QVD", the caption of its message boxes) and
// icon. The title is the application's name, not a display name: Qt would
// add a display name to the main window's own caption.
void configuraAplicacao();

} // namespace ledra::app
