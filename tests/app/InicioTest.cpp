// The main window: its controls, a run started from it, the file choice,
// export and help, with the dialogs, boxes and the shell replaced by
// recorders.
#include "app/Inicio.h"
#include "dbf/DbfWriter.h"
#include "dbf/Error.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/OutputFile.h"
#include "tests/support/TestSupport.h"
#include "validation/Run.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

QT_BEGIN_NAMESPACE
// Readable rectangles in failure messages.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
}
QT_END_NAMESPACE

namespace ledra::test {
namespace {

using app::TfrmInicio;

QApplication& aplicacao() {
    static int argc = 1;
    static char nome[] = "qvd_app_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        QApplication::setApplicationDisplayName(QStringLiteral("Ledra QVD"));
        QApplication::setQuitOnLastWindowClosed(false);
        return a;
    }();
    return *app;
}

QString q(const std::string& cp1252) {
    return QString::fromStdString(platform::cp1252ToUtf8(cp1252));
}

// A small catalogue of the survival kind and its company list, with an
// active file and an exits file that pass their structure checks.
struct Submissao {
    TempDir dir;
    std::string ativos = dir.file("AT_SOB.DBF");
    std::string saidas = dir.file("SA_SOB.DBF");

    Submissao() {
        using dbf::DbfWriter;
        using dbf::FieldSpec;
        DbfWriter tabelas({{"TABELA", 'C', 20}, {"RAMO", 'C', 10}, {"CAMPO", 'C', 10},
                           {"DEPENDE", 'C', 10}, {"TIPO", 'N', 3}, {"TAMANHO", 'N', 3},
                           {"DOMINIO", 'N', 1}, {"NULO", 'N', 1}, {"DATA", 'N', 1},
                           {"POSITIVO", 'N', 1}, {"ZEROS", 'N', 1}, {"ORDEM", 'N', 3},
                           {"ZEROSESQ", 'N', 1}, {"SOMA", 'N', 1}});
        auto regra = [&](const char* tabela, const char* campo, int tamanho, int ordem, int nulo) {
            tabelas.addRecord({tabela, "LEDRA", campo, "", "1", std::to_string(tamanho), "0",
                               std::to_string(nulo), "0", "0", "0", std::to_string(ordem), "0", "0"});
        };
        regra("AT_SOB", "COD_EMP", 5, 1, 1);
        regra("AT_SOB", "DATA_NASC", 8, 2, 0);
        regra("AT_SOB", "DATA_INGR", 8, 3, 1);
        regra("SA_SOB", "COD_EMP", 5, 1, 1);
        regra("SA_SOB", "DATA_NASC", 8, 2, 1);
        regra("SA_SOB", "DAT_EVENTO", 8, 3, 1);
        regra("SA_SOB", "DATA_AVISO", 8, 4, 1);
        regra("SA_SOB", "MOT_SAIDA", 3, 5, 1);
        regra("SA_SOB", "SEXO", 1, 6, 1);
        tabelas.writeFile(dir.file("tabelas.dbf"));

        DbfWriter anexos({{"TABELA", 'C', 20}, {"RAMO", 'C', 10}, {"CAMPO", 'C', 10},
                          {"VALOR1", 'C', 8}, {"VALOR2", 'C', 2}});
        anexos.writeFile(dir.file("anexos.dbf"));

        DbfWriter empresas({{"COD_SEG", 'C', 5}, {"EMPRESA", 'C', 130}, {"INIVIG", 'C', 4},
                            {"FIMVIG", 'C', 4}});
        empresas.addRecord({"01234", "Seguradora Ex\xEAmplo", "2016", "2016"});
        empresas.writeFile(dir.file("DadosOrn.DBF"));

        DbfWriter at({{"COD_EMP", 'C', 5}, {"DATA_NASC", 'C', 8}, {"DATA_INGR", 'C', 8}});
        at.addRecord({"01234", "19700101", "20100101"});
        at.addRecord({"01234", "", "20100101"});  // a blank birth date, counted as an error
        at.addRecord({"01234", "20200101", "20100101"});
        at.writeFile(ativos);
        escreveSaidas({{"01234", "19500101", "20160305", "20160310", "100", "M"}});
    }

    void escreveSaidas(const std::vector<std::vector<std::string>>& registros) const {
        dbf::DbfWriter sa({{"COD_EMP", 'C', 5}, {"DATA_NASC", 'C', 8}, {"DAT_EVENTO", 'C', 8},
                           {"DATA_AVISO", 'C', 8}, {"MOT_SAIDA", 'C', 3}, {"SEXO", 'C', 1}});
        for (const auto& r : registros) sa.addRecord(r);
        sa.writeFile(saidas);
    }
};

// The window with everything that would wait for a person or reach outside
// the process replaced by recorders.
class JanelaDeTeste : public TfrmInicio {
public:
    using TfrmInicio::TfrmInicio;

    std::vector<QString> mensagens, erros, motivos, abertos;
    std::function<void(const QString&)> aoMostrarMensagem;
    std::deque<std::optional<QString>> respostasEntrada, respostasExportacao;
    int codigoShell = 42;

    template <typename T>
    T* controle(const char* nome) {
        T* w = findChild<T*>(QString::fromLatin1(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }

protected:
    void mostraMensagem(const QString& texto) override {
        mensagens.push_back(texto);
        if (aoMostrarMensagem) aoMostrarMensagem(texto);
    }
    void mostraErro(const QString& texto, const QString& motivo) override {
        erros.push_back(texto);
        motivos.push_back(motivo);
    }
    std::optional<QString> escolheArquivoEntrada() override { return proxima(respostasEntrada); }
    std::optional<QString> escolheArquivoExportacao() override { return proxima(respostasExportacao); }
    int abreNoShell(const QString& caminho) override {
        abertos.push_back(caminho);
        return codigoShell;
    }

private:
    static std::optional<QString> proxima(std::deque<std::optional<QString>>& fila) {
        if (fila.empty()) return std::nullopt;
        auto r = fila.front();
        fila.pop_front();
        return r;
    }
};

class InicioTest : public ::testing::Test {
protected:
    void SetUp() override { aplicacao(); }

    Submissao sub;
    platform::FixedClock relogio{DateTime{{2017, 3, 9}, 14, 5, 7}};
    FormatSettings formatos = FormatSettings::brazilian();

    std::unique_ptr<JanelaDeTeste> janela(const std::string& pasta) {
        app::AmbienteJanela amb;
        amb.pastaPrograma = QString::fromStdString(pasta);
        amb.formatos = &formatos;
        amb.relogio = &relogio;
        return std::make_unique<JanelaDeTeste>(amb);
    }
    std::unique_ptr<JanelaDeTeste> janela() { return janela(sub.dir.folder()); }

    static void escolhe(JanelaDeTeste& j, int tipo, const std::string& ativos, const std::string& saidas) {
        if (tipo >= 0) j.controle<QRadioButton>(("rgTipoArquivo_" + std::to_string(tipo)).c_str())->setChecked(true);
        j.controle<QLineEdit>("edArqRisco")->setText(q(ativos));
        j.controle<QLineEdit>("edArqSinistro")->setText(q(saidas));
    }

    // Presses the button and waits for the run to end.
    static void critica(JanelaDeTeste& j, const std::function<void()>& dispara = {}) {
        QSignalSpy fim(&j, &TfrmInicio::criticaTerminada);
        if (dispara) dispara();
        else QTest::mouseClick(j.controle<QPushButton>("btnOk"), Qt::LeftButton);
        ASSERT_TRUE(fim.count() > 0 || fim.wait(20000));
        ASSERT_FALSE(j.emExecucao());
    }

    // The same run straight through the run's interface.
    struct Direto {
        RecordingHost host;
        std::optional<std::string> erro;
    };
    Direto direto(int tipo, const std::string& ativos, const std::string& saidas) {
        Direto d;
        validation::RunInput in{tipo, ativos, saidas};
        validation::RunEnvironment env;
        env.catalogFolder = sub.dir.folder();
        env.formats = &formatos;
        env.clock = &relogio;
        try {
            validation::executaCritica(in, env, d.host);
        } catch (const Error& e) {
            d.erro = e.what();
        }
        return d;
    }

    static QString comoTexto(const std::vector<std::string>& linhas) {
        QStringList l;
        for (const auto& s : linhas) l << q(s);
        return l.join(QLatin1Char('\n'));
    }
};

TEST_F(InicioTest, ControlsHaveTheirCaptionsHintsAndPlacesAt96Dpi) {
    auto j = janela();
    ASSERT_DOUBLE_EQ(j->escala(), 1.0) << "the offscreen screen is a 96-dpi one";
    EXPECT_EQ(j->windowTitle(), QStringLiteral("NORAX - Quovadel - 2017"));
    EXPECT_EQ(j->size(), QSize(652, 472));
    EXPECT_EQ(j->pos(), QPoint(342, 122));
    EXPECT_FALSE(j->windowIcon().isNull());
    EXPECT_EQ(j->font().pointSize(), 8);

    struct Caso {
        const char* nome;
        std::string texto, dica;
        QRect lugar;
    };
    const std::vector<Caso> casos = {
        {"Label3", "Arquivo de Ativos", "", {4, 4, 83, 13}},
        {"edArqRisco", "", "Local e nome do arquivo de riscos", {4, 19, 445, 21}},
        {"SpeedButton4", "", "Defina o arquivo de riscos", {455, 19, 22, 22}},
        {"Label4", "Arquivo de Sa\xED" "das", "", {4, 47, 88, 13}},
        {"edArqSinistro", "", "Local e nome do arquivo de sinistros", {4, 62, 445, 21}},
        {"SpeedButton3", "", "Defina o arquivo de sinistros", {455, 62, 22, 22}},
        {"rgTipoArquivo", "Tipo dos Arquivos", "", {8, 88, 441, 33}},
        {"ProgressBar", "", "", {494, 4, 13, 88}},
        {"btnOk", "&Criticar", "Critica os arquivos selecionados", {527, 4, 90, 25}},
        {"btnAjuda", "", "Ajuda", {623, 4, 25, 25}},
        {"btnExporta", "Exporta Resultado", "Exporta para TXT", {527, 35, 121, 25}},
        {"btnFechar", "&Fechar", "Sai do programa", {527, 67, 121, 25}},
        {"edLog", "", "Resultado do teste", {4, 128, 644, 340}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget* w = j->controle<QWidget>(c.nome);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->toolTip(), q(c.dica));
        if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(l->text(), q(c.texto));
            // Labels size themselves to their text, from the drawn size up.
            EXPECT_EQ(l->pos(), c.lugar.topLeft());
            EXPECT_GE(l->width(), c.lugar.width());
        } else {
            if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                EXPECT_EQ(b->text(), q(c.texto));
            }
            if (auto* g = qobject_cast<QGroupBox*>(w)) {
                EXPECT_EQ(g->title(), q(c.texto));
            }
            EXPECT_EQ(w->geometry(), c.lugar);
        }
    }
    for (const char* imagem : {"btnOk", "btnAjuda", "btnExporta", "btnFechar", "SpeedButton4", "SpeedButton3"})
        EXPECT_FALSE(j->controle<QAbstractButton>(imagem)->icon().isNull()) << imagem;
}

TEST_F(InicioTest, ControlsStartEmptyWithTheirBehaviourSet) {
    auto j = janela();
    auto* grupo = j->controle<QButtonGroup>("grupoTipo");
    EXPECT_EQ(grupo->checkedId(), -1);
    const char* itens[] = {"Sobreviv\xEAncia", "Morte", "Invalidez", "Renda"};
    int xAnterior = -1;
    for (int i = 0; i < 4; ++i) {
        QAbstractButton* b = grupo->button(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), q(itens[i]));
        EXPECT_EQ(b->parentWidget()->objectName(), QStringLiteral("rgTipoArquivo"));
        // Four columns: one row, left to right, all inside the group.
        EXPECT_EQ(b->y(), grupo->button(0)->y());
        EXPECT_GT(b->x(), xAnterior);
        EXPECT_LE(b->geometry().right(), b->parentWidget()->width());
        EXPECT_LE(b->geometry().bottom(), b->parentWidget()->height());
        xAnterior = b->geometry().right();
    }

    auto* log = j->controle<QPlainTextEdit>("edLog");
    EXPECT_TRUE(log->isReadOnly());
    EXPECT_TRUE(log->toPlainText().isEmpty());
    EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(log->font().pointSize(), 8);
    EXPECT_TRUE(QFontInfo(log->font()).fixedPitch());

    auto* progresso = j->controle<QProgressBar>("ProgressBar");
    EXPECT_EQ(progresso->orientation(), Qt::Vertical);
    EXPECT_EQ(progresso->minimum(), 0);
    EXPECT_EQ(progresso->maximum(), 100);
    EXPECT_EQ(progresso->value(), 0);

    EXPECT_TRUE(j->controle<QPushButton>("btnOk")->isDefault());
    EXPECT_TRUE(j->controle<QLineEdit>("edArqRisco")->text().isEmpty());
    EXPECT_TRUE(j->controle<QLineEdit>("edArqSinistro")->text().isEmpty());
    EXPECT_TRUE(j->linhasRelatorio().empty());
}

TEST_F(InicioTest, TabWalksTheControlsInTheirOrderAndSkipsTheFlatButtonsAndTheBar) {
    auto j = janela();
    j->show();
    QApplication::setActiveWindow(j.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(j.get()));
    j->controle<QWidget>("edArqRisco")->setFocus();
    QStringList visitados{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visitados << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visitados.join(' ').toStdString(),
              "edArqRisco edArqSinistro btnOk btnFechar edLog btnExporta btnAjuda rgTipoArquivo_0 edArqRisco");
}

TEST_F(InicioTest, ResizingGrowsTheReportAndKeepsTheButtonsAtTheRightEdge) {
    auto j = janela();
    j->show();
    j->resize(652 + 148, 472 + 100);
    EXPECT_EQ(j->controle<QWidget>("edLog")->geometry(), QRect(4, 128, 644 + 148, 340 + 100));
    EXPECT_EQ(j->controle<QWidget>("btnOk")->geometry(), QRect(527 + 148, 4, 90, 25));
    EXPECT_EQ(j->controle<QWidget>("btnAjuda")->geometry(), QRect(623 + 148, 4, 25, 25));
    EXPECT_EQ(j->controle<QWidget>("btnExporta")->geometry(), QRect(527 + 148, 35, 121, 25));
    EXPECT_EQ(j->controle<QWidget>("btnFechar")->geometry(), QRect(527 + 148, 67, 121, 25));
    EXPECT_EQ(j->controle<QWidget>("edArqRisco")->geometry(), QRect(4, 19, 445, 21));
    EXPECT_EQ(j->controle<QWidget>("ProgressBar")->geometry(), QRect(494, 4, 13, 88));
    j->resize(500, 300);
    EXPECT_EQ(j->controle<QWidget>("edLog")->geometry(), QRect(4, 128, 644 - 152, 340 - 172));
    EXPECT_EQ(j->controle<QWidget>("btnOk")->x(), 527 - 152);
}

TEST_F(InicioTest, ALargerScreenTextSizeScalesTheLayoutAndItsAnchors) {
    app::AmbienteJanela amb;
    amb.pastaPrograma = QString::fromStdString(sub.dir.folder());
    amb.escala = 1.5;  // 144 dpi
    TfrmInicio j(amb);
    j.show();
    EXPECT_EQ(j.size(), QSize(978, 708));
    EXPECT_EQ(j.pos(), QPoint(513, 183));
    EXPECT_EQ(j.findChild<QWidget*>(QStringLiteral("edArqSinistro"))->geometry(), QRect(6, 93, 668, 32));
    EXPECT_EQ(j.findChild<QWidget*>(QStringLiteral("btnFechar"))->geometry(), QRect(791, 101, 182, 38));
    EXPECT_EQ(j.findChild<QWidget*>(QStringLiteral("edLog"))->geometry(), QRect(6, 192, 966, 510));
    j.resize(1078, 808);
    EXPECT_EQ(j.findChild<QWidget*>(QStringLiteral("btnFechar"))->geometry(), QRect(891, 101, 182, 38));
    EXPECT_EQ(j.findChild<QWidget*>(QStringLiteral("edLog"))->geometry(), QRect(6, 192, 1066, 610));
}

TEST_F(InicioTest, ARunFromTheButtonFillsTheReportAsTheRunWritesIt) {
    auto j = janela();
    escolhe(*j, 0, sub.ativos, sub.saidas);
    QSignalSpy progresso(j->controle<QProgressBar>("ProgressBar"), &QProgressBar::valueChanged);
    critica(*j);
    const Direto d = direto(0, sub.ativos, sub.saidas);
    ASSERT_FALSE(d.erro.has_value()) << *d.erro;
    std::vector<int> posicoes;
    for (const auto& sinal : progresso) posicoes.push_back(sinal.at(0).toInt());
    EXPECT_EQ(posicoes, d.host.progress);
    ASSERT_GT(d.host.lines.size(), 5u);
    EXPECT_TRUE(j->erros.empty());
    EXPECT_TRUE(j->mensagens.empty());
    EXPECT_EQ(j->linhasRelatorio(), d.host.lines);
    // The text area shows the Windows-1252 lines with their accents.
    const QString texto = j->controle<QPlainTextEdit>("edLog")->toPlainText();
    EXPECT_EQ(texto, comoTexto(d.host.lines));
    EXPECT_TRUE(texto.startsWith(QString::fromUtf8("In\xC3\xAD" "cio do processamento: 09/03/2017 14:05:07")));
    EXPECT_TRUE(texto.contains(QString::fromUtf8("Seguradora Ex\xC3\xAAmplo")));
    EXPECT_EQ(j->controle<QProgressBar>("ProgressBar")->value(), 0);
    EXPECT_TRUE(j->controle<QPushButton>("btnOk")->isEnabled());

    // A second run replaces the report; paths keep the blanks typed around them.
    j->controle<QLineEdit>("edArqSinistro")->setText(QStringLiteral("   "));
    critica(*j);
    EXPECT_EQ(j->controle<QLineEdit>("edArqSinistro")->text(), QStringLiteral("   "));
    EXPECT_EQ(j->linhasRelatorio(), direto(0, sub.ativos, "   ").host.lines);
}

TEST_F(InicioTest, EnterOrAltCStartTheRunAndWithoutAKindOnlyTheMessageShows) {
    auto j = janela();
    j->show();
    QApplication::setActiveWindow(j.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(j.get()));
    escolhe(*j, 0, sub.ativos, "");
    critica(*j, [&] { QTest::keyClick(j->controle<QWidget>("edArqRisco"), Qt::Key_Return); });
    const auto relatorio = j->linhasRelatorio();
    ASSERT_FALSE(relatorio.empty());

    // No kind chosen, both paths filled: the message, and the report stays.
    auto* grupo = j->controle<QButtonGroup>("grupoTipo");
    grupo->setExclusive(false);
    grupo->checkedButton()->setChecked(false);
    grupo->setExclusive(true);
    j->controle<QLineEdit>("edArqSinistro")->setText(q(sub.saidas));
    critica(*j, [&] { QTest::keyClick(j->controle<QWidget>("edArqSinistro"), Qt::Key_Enter); });
    critica(*j, [&] { QTest::keyClick(j.get(), Qt::Key_C, Qt::AltModifier); });
    const QString texto = q("\xC9 necess\xE1rio especificar o tipo de arquivo a ser criticado !");
    EXPECT_EQ(j->mensagens, (std::vector<QString>{texto, texto}));
    EXPECT_EQ(j->linhasRelatorio(), relatorio);
    EXPECT_EQ(j->controle<QPlainTextEdit>("edLog")->toPlainText(), comoTexto(relatorio));
    EXPECT_TRUE(j->erros.empty());
}

TEST_F(InicioTest, ARunsMessageBoxHoldsTheRunAndASecondRunIsRefusedMeanwhile) {
    // An exit whose notice month is 13 stops the run at a message box.
    sub.escreveSaidas({{"01234", "19500101", "20160305", "20161310", "100", "M"},
                       {"01234", "19500101", "20160305", "20160410", "200", "F"}});
    auto j = janela();
    escolhe(*j, 0, sub.ativos, sub.saidas);
    QSignalSpy fins(j.get(), &TfrmInicio::criticaTerminada);
    bool verificado = false;
    j->aoMostrarMensagem = [&](const QString&) {
        // The box is up: the run waits, the button refuses a second run.
        QTest::qWait(100);
        EXPECT_TRUE(j->emExecucao());
        auto* ok = j->controle<QPushButton>("btnOk");
        EXPECT_FALSE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        j->btnOkClick();
        QTest::qWait(50);
        EXPECT_EQ(fins.count(), 0);
        const auto& linhas = j->linhasRelatorio();
        ASSERT_FALSE(linhas.empty());
        EXPECT_EQ(linhas.back().rfind("Fim do processamento", 0), std::string::npos);
        verificado = true;
    };
    critica(*j, [&] { QTest::mouseClick(j->controle<QPushButton>("btnOk"), Qt::LeftButton); });
    EXPECT_TRUE(verificado);
    EXPECT_EQ(fins.count(), 1);
    EXPECT_EQ(j->mensagens, (std::vector<QString>{q("Motivo Sa\xED" "da ou Data de Aviso inv\xE1lidos! ")}));
    const Direto d = direto(0, sub.ativos, sub.saidas);
    EXPECT_EQ(d.host.messages.size(), 1u);
    EXPECT_EQ(j->linhasRelatorio(), d.host.lines);
    EXPECT_EQ(j->linhasRelatorio().back().rfind("Fim do processamento: ", 0), 0u);
}

TEST_F(InicioTest, AnErrorEndsTheRunInTheErrorBoxAndTheNextRunStartsAfresh) {
    auto j = janela();
    const std::string faltando = sub.dir.file("FALTA.DBF");
    escolhe(*j, 0, faltando, sub.saidas);
    critica(*j);
    const Direto d = direto(0, faltando, sub.saidas);
    ASSERT_TRUE(d.erro.has_value());
    EXPECT_EQ(j->erros, (std::vector<QString>{q(*d.erro)}));
    // The system's reason goes with it, as the box's detailed text.
    EXPECT_EQ(j->motivos, (std::vector<QString>{QString::fromLocal8Bit(std::strerror(ENOENT))}));
    EXPECT_TRUE(j->mensagens.empty());
    // The report keeps what was written before the error.
    EXPECT_EQ(j->linhasRelatorio(), d.host.lines);
    EXPECT_FALSE(j->linhasRelatorio().empty());

    j->controle<QLineEdit>("edArqRisco")->setText(q(sub.ativos));
    critica(*j);
    EXPECT_EQ(j->erros.size(), 1u);
    EXPECT_EQ(j->linhasRelatorio(), direto(0, sub.ativos, sub.saidas).host.lines);

    // A missing catalogue ends the run before the report is touched.
    auto semCatalogo = janela(sub.dir.file("nenhuma") + "/");
    escolhe(*semCatalogo, 0, sub.ativos, sub.saidas);
    critica(*semCatalogo);
    ASSERT_EQ(semCatalogo->erros.size(), 1u);
    EXPECT_FALSE(semCatalogo->erros[0].isEmpty());
    EXPECT_TRUE(semCatalogo->linhasRelatorio().empty());
}

// The edit box's text is the file's name as the file system has it, even
// with a character Windows-1252 lacks; the report shows it with '?'.
TEST_F(InicioTest, APathOutsideWindows1252OpensTheFileAsTyped) {
    const std::string nome = sub.dir.file("ativos_\xC5\x91.DBF");  // U+0151 in UTF-8
    std::filesystem::copy_file(sub.ativos, nome);
    { std::ofstream(sub.dir.file("ativos_?.DBF"), std::ios::binary) << "not a table"; }
    auto j = janela();
    escolhe(*j, 0, "", sub.saidas);
    j->controle<QLineEdit>("edArqRisco")->setText(QString::fromUtf8(nome.c_str()));
    critica(*j);
    EXPECT_TRUE(j->erros.empty()) << (j->erros.empty() ? "" : j->erros[0].toStdString());
    const auto& linhas = j->linhasRelatorio();
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), "Arquivo: " + sub.dir.file("ativos_?.DBF")), linhas.end());
}

TEST_F(InicioTest, ExportWritesEveryLineWithCrLfAndOpensTheFile) {
    auto j = janela();
    escolhe(*j, 0, sub.ativos, sub.saidas);
    critica(*j);
    std::string esperado;
    for (const auto& l : j->linhasRelatorio()) esperado += l + "\r\n";
    ASSERT_NE(esperado.find("In\xED" "cio"), std::string::npos);

    // Over an existing, longer file: replaced without a question.
    TempDir saida;
    const std::string destino = saida.file("relat\xC3\xB3rio.txt");
    { std::ofstream(destino, std::ios::binary) << std::string(esperado.size() * 2, 'x'); }
    j->respostasExportacao.push_back(QString::fromStdString(destino));
    j->btnExportaClick();
    EXPECT_EQ(readFile(destino), esperado);
    EXPECT_EQ(j->abertos, (std::vector<QString>{QString::fromStdString(destino)}));
    EXPECT_TRUE(j->mensagens.empty());

    // Cancelled: nothing written, nothing opened.
    j->btnExportaClick();
    EXPECT_EQ(j->abertos.size(), 1u);

    // The shell's failure is told; the file stays written.
    const std::string outro = saida.file("outro.txt");
    j->codigoShell = 31;
    j->respostasExportacao.push_back(QString::fromStdString(outro));
    j->btnExportaClick();
    EXPECT_EQ(readFile(outro), esperado);
    EXPECT_EQ(j->mensagens,
              (std::vector<QString>{QStringLiteral("There is no application associated with the given filename extension.")}));
    EXPECT_TRUE(j->erros.empty());
}

TEST_F(InicioTest, ExportBeforeAnyRunWritesAnEmptyFileAndAFileThatCannotBeMadeShowsTheError) {
    auto j = janela();
    TempDir saida;
    j->respostasExportacao.push_back(QString::fromStdString(saida.file("vazio.txt")));
    j->btnExportaClick();
    EXPECT_TRUE(std::filesystem::exists(saida.file("vazio.txt")));
    EXPECT_EQ(readFile(saida.file("vazio.txt")), "");
    EXPECT_EQ(j->abertos.size(), 1u);

    j->respostasExportacao.push_back(QString::fromStdString(saida.file("sem-pasta/r.txt")));
    j->btnExportaClick();
    ASSERT_EQ(j->erros.size(), 1u);
    EXPECT_TRUE(j->erros[0].contains(QStringLiteral("r.txt")));
    EXPECT_EQ(j->abertos.size(), 1u) << "nothing is opened after a failed export";
}

// A full disk part way through the export: the previous file stays as it
// was, the error box names the file and the reason, nothing is opened.
TEST_F(InicioTest, ExportOnAFullDiskLeavesThePreviousFile) {
    auto j = janela();
    escolhe(*j, 0, sub.ativos, sub.saidas);
    critica(*j);
    TempDir saida;
    const std::string destino = saida.file("r.txt");
    { std::ofstream(destino, std::ios::binary) << "anterior"; }
    ledra::platform::testing::failOutputWritesAfter(destino, 100);
    j->respostasExportacao.push_back(QString::fromStdString(destino));
    j->btnExportaClick();
    ledra::platform::testing::clearOutputWriteFaults();
    EXPECT_EQ(readFile(destino), "anterior");
    ASSERT_EQ(j->erros.size(), 1u);
    EXPECT_EQ(j->erros[0], QString::fromStdString("Cannot write file \"" + destino + "\". No space left on device"));
    EXPECT_TRUE(j->abertos.empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(saida.path()), {}), 1);
}

TEST_F(InicioTest, TheSaveDialogIsSetUpOnceAndAddsTheDefaultExtension) {
    auto j = janela();
    QFileDialog* d = j->dialogoExportacao();
    EXPECT_EQ(d, j->dialogoExportacao());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Exporta resultado QVD"));
    EXPECT_EQ(d->defaultSuffix(), QStringLiteral("txt"));
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(d->testOption(QFileDialog::DontConfirmOverwrite));
#ifndef Q_OS_WIN
    EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(QDir::homePath()).canonicalPath());
#endif

    // A name typed without an extension gets ".txt", in the chosen folder.
    TempDir pasta;
    d->setDirectory(QString::fromStdString(pasta.folder()));
    d->show();
    auto* nome = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nome, nullptr);
    EXPECT_EQ(nome->text(), QStringLiteral("*.txt"));
    // The pattern itself is no file name: it filters the list.
    static_cast<QDialog*>(d)->accept();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->result(), 0);
    nome->setText(QStringLiteral("relatorio"));
    static_cast<QDialog*>(d)->accept();
    ASSERT_EQ(d->selectedFiles().size(), 1);
    EXPECT_EQ(QFileInfo(d->selectedFiles().first()).fileName(), QStringLiteral("relatorio.txt"));
    EXPECT_EQ(QFileInfo(d->selectedFiles().first()).dir().canonicalPath(),
              QDir(QString::fromStdString(pasta.folder())).canonicalPath());
}

TEST_F(InicioTest, HelpOpensTheHelpFileNextToTheProgramAndTellsTheShellsFailure) {
    auto j = janela();
    j->codigoShell = 2;
    QTest::mouseClick(j->controle<QPushButton>("btnAjuda"), Qt::LeftButton);
    EXPECT_EQ(j->abertos, (std::vector<QString>{QString::fromStdString(sub.dir.folder()) + "QVDLedra.chm"}));
    EXPECT_EQ(j->mensagens, (std::vector<QString>{QStringLiteral("The specified file was not found.")}));
    j->codigoShell = 33;
    j->btnAjudaClick();
    EXPECT_EQ(j->mensagens.size(), 1u);
    EXPECT_TRUE(j->erros.empty());
}

TEST_F(InicioTest, FileButtonsFillTheirEditAndCancelLeavesTheTypedText) {
    auto j = janela();
    auto* risco = j->controle<QLineEdit>("edArqRisco");
    auto* sinistro = j->controle<QLineEdit>("edArqSinistro");
    risco->setText(QStringLiteral(" digitado "));
    j->respostasEntrada = {std::nullopt, QStringLiteral("/dados/SA_SOB.DBF")};
    QTest::mouseClick(j->controle<QToolButton>("SpeedButton4"), Qt::LeftButton);
    EXPECT_EQ(risco->text(), QStringLiteral(" digitado "));
    QTest::mouseClick(j->controle<QToolButton>("SpeedButton3"), Qt::LeftButton);
    EXPECT_EQ(sinistro->text(), QStringLiteral("/dados/SA_SOB.DBF"));
    EXPECT_EQ(risco->text(), QStringLiteral(" digitado "));
    // Both buttons share one open dialog, which keeps its folder.
    EXPECT_EQ(j->dialogoEntrada(), j->dialogoEntrada());
    EXPECT_TRUE(j->dialogoEntrada()->windowTitle().isEmpty());
}

TEST_F(InicioTest, AFileDroppedOnAnEditReplacesItsText) {
    auto j = janela();
    auto* risco = j->controle<QLineEdit>("edArqRisco");
    risco->setText(QStringLiteral("antigo"));
    QMimeData dados;
    dados.setUrls({QUrl::fromLocalFile(QString::fromStdString(sub.ativos))});
    QDragEnterEvent entra(QPoint(5, 5), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(risco, &entra);
    EXPECT_TRUE(entra.isAccepted());
    QDropEvent solta(QPointF(5, 5), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(risco, &solta);
    EXPECT_TRUE(solta.isAccepted());
    EXPECT_EQ(risco->text(), QDir::toNativeSeparators(QString::fromStdString(sub.ativos)));
}

// The boxes themselves: modal, titled with the application's name, closed
// here by pressing their button.
TEST_F(InicioTest, TheRealBoxesAreModalAndCarryTheApplicationsTitle) {
    app::AmbienteJanela amb;
    amb.pastaPrograma = QString::fromStdString(sub.dir.folder());
    amb.formatos = &formatos;
    amb.relogio = &relogio;
    TfrmInicio j(amb);
    j.show();
    struct Caixa {
        QString titulo, texto, detalhe;
        QMessageBox::Icon icone = QMessageBox::NoIcon;
        bool modal = false;
    };
    std::vector<Caixa> vistas;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            vistas.push_back({caixa->windowTitle(), caixa->text(), caixa->detailedText(), caixa->icon(),
                              caixa->isModal()});
            caixa->button(QMessageBox::Ok)->click();
        }
    });
    vigia.start(20);

    QSignalSpy fim(&j, &TfrmInicio::criticaTerminada);
    j.findChild<QLineEdit*>(QStringLiteral("edArqRisco"))->setText(q(sub.dir.file("FALTA.DBF")));
    j.btnOkClick();
    ASSERT_TRUE(fim.wait(20000));
    j.findChild<QRadioButton*>(QStringLiteral("rgTipoArquivo_0"))->setChecked(true);
    j.btnOkClick();
    ASSERT_TRUE(fim.wait(20000));
    vigia.stop();

    ASSERT_EQ(vistas.size(), 2u);
    EXPECT_EQ(vistas[0].texto, q("\xC9 necess\xE1rio especificar o tipo de arquivo a ser criticado !"));
    EXPECT_EQ(vistas[0].icone, QMessageBox::NoIcon);
    EXPECT_EQ(vistas[1].texto, q(*direto(0, sub.dir.file("FALTA.DBF"), "").erro));
    EXPECT_EQ(vistas[1].icone, QMessageBox::Critical);
    EXPECT_EQ(vistas[1].detalhe, QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_TRUE(vistas[0].detalhe.isEmpty());
    for (const auto& c : vistas) {
        EXPECT_EQ(c.titulo, QStringLiteral("Ledra QVD"));
        EXPECT_TRUE(c.modal);
    }
}

TEST_F(InicioTest, ClosingDuringARunWaitsForItsEnd) {
    sub.escreveSaidas({{"01234", "19500101", "20160305", "20161310", "100", "M"}});
    auto j = janela();
    escolhe(*j, 0, sub.ativos, sub.saidas);
    j->show();
    bool fechou = true;
    j->aoMostrarMensagem = [&](const QString&) { fechou = j->close(); };
    critica(*j);
    EXPECT_FALSE(fechou);
    EXPECT_FALSE(j->isVisible()) << "closed once the run ended";
    EXPECT_EQ(j->linhasRelatorio(), direto(0, sub.ativos, sub.saidas).host.lines);
}

} // namespace
} // namespace ledra::test
