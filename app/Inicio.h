#pragma once
// The main window, drawn with Qt: the two input files, the file kind, the
// report area and the buttons. What the window does lives in its model.
#include "app/model/ModeloJanela.h"
#include "base/FormatSettings.h"
#include "platform/Clock.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QFileDialog;
class QGroupBox;
class QLabel;
class QMenu;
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

// The window over its model (app/model): this class draws, passes the user's
// edits and clicks to the model and shows what the model asks it to show.
class TfrmInicio : public QWidget {
    Q_OBJECT
public:
    explicit TfrmInicio(AmbienteJanela ambiente = {}, QWidget* parent = nullptr);
    ~TfrmInicio() override;

    // The report sink's lines as the last run left them (Windows-1252).
    const std::vector<std::string>& linhasRelatorio() const { return modelo_->linhas(); }
    bool emExecucao() const { return modelo_->emExecucao(); }
    const QString& pastaPrograma() const { return pastaPrograma_; }
    // Pixels per pixel of the 96-dpi layout.
    double escala() const { return escala_; }
    model::ModeloJanela& modelo() { return *modelo_; }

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
    // The error box of a command that ended by an error: the text, and the
    // model's details (the place, the reason) as its detailed text when
    // there are any.
    virtual void mostraErro(const QString& texto, const QString& detalhes);
    // The open dialog shared by both file buttons, set up for one of them
    // and starting in `pasta` (empty: where it last was); nothing when
    // cancelled.
    virtual std::optional<QString> escolheArquivoEntrada(model::Entrada qual, const QString& pasta);
    // The export's save dialog, likewise.
    virtual std::optional<QString> escolheArquivoExportacao(const QString& pasta);
    // The save dialog of the record-level listing, likewise.
    virtual std::optional<QString> escolheArquivoOcorrencias(const QString& pasta);
    // The receipt's save dialog, likewise.
    virtual std::optional<QString> escolheArquivoComprovante(const QString& pasta);
    // Hands a file to the desktop; answers the shell's code.
    virtual int abreNoShell(const QString& caminho);
    // Whether the desktop has a program for such a file.
    virtual bool temPrograma(const QString& caminho);

    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

public:
    // The dialogs, each built once; escolheArquivo... sets each up for its
    // use (app/model/Dialogos.h) before showing it.
    QFileDialog* dialogoExportacao();
    QFileDialog* dialogoEntrada();
    QFileDialog* dialogoOcorrencias();
    QFileDialog* dialogoComprovante();
    // The report area's context menu: the text box's own items, then the
    // export of the last run's record-level listing and, when the run behind
    // the report reached a verdict, its receipt. The caller owns it.
    QMenu* menuRelatorio();

private:
    class Visao;
    friend class Visao;

    void linhaAcrescentada(const QString& linha);
    void linhaSubstituida(int indice, const QString& linha);
    void habilita(const model::Habilitacao& h);

    void montaControles();
    void posicionaControles();
    void cabeNoBotao(QPushButton* b);
    void paradaDoGrupoTipo();
    QSize tamanhoMinimo() const;
    int px(int designPixels) const;

    QString pastaPrograma_;
    double escala_ = 1.0;
    std::unique_ptr<Visao> visao_;
    std::unique_ptr<model::ModeloJanela> modelo_;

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
    QFileDialog* dialogoOcorrencias_ = nullptr;
    QFileDialog* dialogoComprovante_ = nullptr;
    bool ocorrenciasHabilitadas_ = false;
    bool comprovanteHabilitado_ = false;
    // The control that had the focus when a run began; it gets it back when
    // the run ends. Disabling the controls moves the focus on to "&Fechar",
    // where the next Enter would close the window and lose the report.
    QPointer<QWidget> focoAntesDaCritica_;
    bool emCritica_ = false;
    QMetaObject::Connection focoMudou_;
    // Lines shown in edLog, to tell the first line from the later ones.
    int linhasMostradas_ = 0;
};

// The window's own icon, drawn in code so it needs no image plug-in.
QIcon iconeAplicacao();

// The application's title ("Ledra QVD", the caption of its message boxes) and
// icon. The title is the application's name, not a display name: Qt would
// add a display name to the main window's own caption.
void configuraAplicacao();

} // namespace ledra::app
