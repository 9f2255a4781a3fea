// The main window: its controls, a run started from it, the file choice,
// export and help, with the dialogs, boxes and the shell replaced by
// recorders.
#include "app/Inicio.h"
#include "app/model/Disposicao.h"
#include "dbf/DbfWriter.h"
#include "listing/Receipt.h"
#include "base/Error.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "tests/appmodel/Submissao.h"
#include "tests/support/TestSupport.h"
#include "validation/Run.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCompleter>
#include <QFileSystemModel>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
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

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to live in the namespace of
// QRect itself. The macros open that namespace when Qt was built inside one and expand to nothing
// otherwise.
QT_BEGIN_NAMESPACE
// Readable rectangles in failure messages.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
}
QT_END_NAMESPACE

namespace ledra::test {
namespace {

using app::TfrmInicio;

// A process can hold one QApplication at a time, so the tests share this one, built at the first
// call. It is deliberately left undeleted, which keeps it out of the destruction of statics at
// exit. QApplication keeps a reference to argc and uses argv for its whole life, hence the static
// storage of both.
QApplication& aplicacao() {
    static int argc = 1;
    static char nome[] = "qvd_app_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = [] {
        // The platform plugin is chosen while QApplication is constructed, so the variable must be
        // set before that. A value already in the environment wins, which lets the tests run on a
        // real screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        QApplication::setApplicationDisplayName(QStringLiteral("Ledra QVD"));
        // Tests close windows while others are still to come; without this, closing the last
        // visible one would ask the shared application to quit.
        QApplication::setQuitOnLastWindowClosed(false);
        return a;
    }();
    return *app;
}

// Turns the Windows-1252 bytes used by the reports and by the \x escapes in this test into Qt
// text. For example, byte ED becomes the accented i of the second file label.
QString q(const std::string& cp1252) {
    return QString::fromStdString(platform::cp1252ToUtf8(cp1252));
}

// The window with everything that would wait for a person or reach outside
// the process replaced by recorders.
class JanelaDeTeste : public TfrmInicio {
public:
    using TfrmInicio::TfrmInicio;

    std::vector<QString> mensagens, erros, detalhes, abertos;
    std::function<void(const QString&)> aoMostrarMensagem;
    std::deque<std::optional<QString>> respostasEntrada, respostasExportacao, respostasOcorrencias,
        respostasComprovante;
    int codigoShell = 42;
    // The window's own dialogs instead of the answers above.
    bool dialogosReais = false;

    // Looks the control up by object name at any depth below the window. A wrong name or type is
    // recorded as a failure but does not stop the test, and null is returned, so callers that
    // dereference the result depend on the name being right.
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
    void mostraErro(const QString& texto, const QString& d) override {
        erros.push_back(texto);
        detalhes.push_back(d);
    }
    std::optional<QString> escolheArquivoEntrada(app::model::Entrada qual, const QString& pasta) override {
        if (dialogosReais) return TfrmInicio::escolheArquivoEntrada(qual, pasta);
        return proxima(respostasEntrada);
    }
    std::optional<QString> escolheArquivoExportacao(const QString& pasta) override {
        if (dialogosReais) return TfrmInicio::escolheArquivoExportacao(pasta);
        return proxima(respostasExportacao);
    }
    std::optional<QString> escolheArquivoOcorrencias(const QString& pasta) override {
        if (dialogosReais) return TfrmInicio::escolheArquivoOcorrencias(pasta);
        return proxima(respostasOcorrencias);
    }
    std::optional<QString> escolheArquivoComprovante(const QString& pasta) override {
        if (dialogosReais) return TfrmInicio::escolheArquivoComprovante(pasta);
        return proxima(respostasComprovante);
    }
    int abreNoShell(const QString& caminho) override {
        abertos.push_back(caminho);
        return codigoShell;
    }
    bool temPrograma(const QString&) override { return true; }

private:
    // An empty queue answers like a cancelled dialog, so a dialog the test did not script cannot
    // make it wait or fail.
    static std::optional<QString> proxima(std::deque<std::optional<QString>>& fila) {
        if (fila.empty()) return std::nullopt;
        auto r = fila.front();
        fila.pop_front();
        return r;
    }
};

class InicioTest : public ::testing::Test {
protected:
    // Widgets cannot be created without an application object, so it has to exist before a test
    // body builds its window.
    void SetUp() override { aplicacao(); }

    Submissao sub;
    // This instant shows up in the report's first line as 09/03/2017 14:05:07. Window runs and
    // direct runs read the same clock, which is what lets their lines be compared exactly.
    platform::FixedClock relogio{DateTime{{2017, 3, 9}, 14, 5, 7}};
    FormatSettings formatos = FormatSettings::brazilian();

    // The window receives pointers to the fixture's formats and clock, not copies made here, so it
    // must not outlive the fixture. Tests keep the returned pointer local, and it is released when
    // the test body ends.
    std::unique_ptr<JanelaDeTeste> janela(const std::string& pasta) {
        app::AmbienteJanela amb;
        amb.pastaPrograma = QString::fromStdString(pasta);
        amb.formatos = &formatos;
        amb.relogio = &relogio;
        return std::make_unique<JanelaDeTeste>(amb);
    }
    std::unique_ptr<JanelaDeTeste> janela() { return janela(sub.dir.folder()); }

    // Fills the form without starting anything. Kinds 0 to 3 select the radio button whose name
    // ends in that number, and a negative kind leaves the choice as it is. Paths are given as
    // Windows-1252 bytes.
    static void escolhe(JanelaDeTeste& j, int tipo, const std::string& ativos, const std::string& saidas) {
        if (tipo >= 0) j.controle<QRadioButton>(("rgTipoArquivo_" + std::to_string(tipo)).c_str())->setChecked(true);
        j.controle<QLineEdit>("edArqRisco")->setText(q(ativos));
        j.controle<QLineEdit>("edArqSinistro")->setText(q(saidas));
    }

    // Presses the button and waits for the run to end.
    static void critica(JanelaDeTeste& j, const std::function<void()>& dispara = {}) {
        // The spy has to exist before the trigger, or a run that ends at once would go unseen.
        QSignalSpy fim(&j, &TfrmInicio::criticaTerminada);
        if (dispara) dispara();
        else QTest::mouseClick(j.controle<QPushButton>("btnOk"), Qt::LeftButton);
        // wait() notices just the signals that arrive after it is called, so the count is looked
        // at first. The limit is 20 seconds. A failed ASSERT here leaves this helper but not the
        // calling test, which goes on to its own checks.
        ASSERT_TRUE(fim.count() > 0 || fim.wait(20000));
        ASSERT_FALSE(j.emExecucao());
    }

    // The same run straight through the run's interface.
    using Direto = Submissao::Direto;
    // Gives the expected report, progress and error for the same inputs, formats and clock without
    // a window. Tests compare against this instead of against a stored report.
    Direto direto(int tipo, const std::string& ativos, const std::string& saidas) const {
        return sub.direto(tipo, ativos, saidas, formatos, relogio);
    }

    // Joins with a line feed between lines and none after the last, the shape toPlainText()
    // returns for the report area.
    static QString comoTexto(const std::vector<std::string>& linhas) {
        QStringList l;
        for (const auto& s : linhas) l << q(s);
        return l.join(QLatin1Char('\n'));
    }
};

TEST_F(InicioTest, ControlsHaveTheirCaptionsHintsAndPlacesAt96Dpi) {
    auto j = janela();
    // The positions and sizes below are in unscaled pixels, so the test ends here if the screen
    // has another scale.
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
    // The text is compared for labels, buttons and the group box; for the edits, the progress bar
    // and the report area it is left empty and not looked at. The hint is compared for all of
    // them, so an empty one demands that there is no tooltip. The literal with \xED is split
    // because the letters d and a after it would be read as more hex digits.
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
        // A label's width depends on the font, so its top left corner is exact and its drawn width
        // is a lower bound. The other controls must match the whole rectangle.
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
    // QButtonGroup answers -1 when none of its buttons is checked: the user has to choose a kind
    // before a run.
    EXPECT_EQ(grupo->checkedId(), -1);
    const char* itens[] = {"Sobreviv\xEAncia", "Morte", "Invalidez", "Renda"};
    // Starts left of any valid position, so a first item placed at x = 0 still passes.
    int xAnterior = -1;
    for (int i = 0; i < 4; ++i) {
        QAbstractButton* b = grupo->button(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), q(itens[i]));
        EXPECT_EQ(b->parentWidget()->objectName(), QStringLiteral("rgTipoArquivo"));
        // Four columns: one row, left to right, all inside the group.
        EXPECT_EQ(b->y(), grupo->button(0)->y());
        // The item must begin beyond the previous one's right edge, which shows both the order and
        // that neighbours do not overlap.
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
    // Really fixed pitch, whatever fonts the machine has: the report's
    // columns line up only then.
    EXPECT_TRUE(QFontInfo(log->font()).fixedPitch()) << QFontInfo(log->font()).family().toStdString();
    const QFontMetrics medida(log->font());
    // Five narrow and five wide letters take the same width in a fixed-pitch font alone, so this
    // measures the font really used instead of relying on its description.
    EXPECT_EQ(medida.horizontalAdvance(QStringLiteral("iiiii")), medida.horizontalAdvance(QStringLiteral("WWWWW")));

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

// The names of the controls the focus visits from where it stands, one key
// press after another, the starting one first.
QStringList visitaComTeclas(int quantas, Qt::Key tecla, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QStringList visitados{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < quantas; ++i) {
        QTest::keyClick(QApplication::focusWidget(), tecla, mods);
        visitados << QApplication::focusWidget()->objectName();
    }
    return visitados;
}

// The layout's Tab order, once round from its first control, the radio
// group named by the item that is its stop; backwards when asked.
QStringList cicloEsperado(int tipoEscolhido, bool paraTras) {
    QStringList nomes;
    for (app::model::Controle c : app::model::kOrdemTab)
        nomes << (c == app::model::Controle::rgTipoArquivo
                      ? QStringLiteral("rgTipoArquivo_%1").arg(app::model::itemComParada(tipoEscolhido))
                      : QString::fromLatin1(app::model::descricao(c).nome));
    if (paraTras) std::reverse(nomes.begin() + 1, nomes.end());
    nomes << nomes.front();
    return nomes;
}

// Tab and Shift+Tab walk the whole cycle, through the report area and on,
// skipping the flat buttons and the bar; the kind group is one stop, its
// checked item whichever way it was checked, the first while none is.
TEST_F(InicioTest, TabAndShiftTabWalkTheWholeCycleBothWaysWithTheKindGroupAsOneStop) {
    struct Caso {
        const char* como;
        int tipo;
        std::function<void(JanelaDeTeste&)> escolhe;
    };
    const std::vector<Caso> casos = {
        {"none checked", -1, [](JanelaDeTeste&) {}},
        {"checked by a click", 2,
         [](JanelaDeTeste& j) { QTest::mouseClick(j.controle<QRadioButton>("rgTipoArquivo_2"), Qt::LeftButton); }},
        {"checked by the program", 3, [](JanelaDeTeste& j) { j.controle<QRadioButton>("rgTipoArquivo_3")->setChecked(true); }},
        {"checked with the arrow keys", 1,
         [](JanelaDeTeste& j) {
             QTest::mouseClick(j.controle<QRadioButton>("rgTipoArquivo_0"), Qt::LeftButton);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
         }},
        // The arrows move the focus among the items without checking one.
        {"none checked, the focus moved with the arrow keys", -1,
         [](JanelaDeTeste& j) {
             j.controle<QRadioButton>("rgTipoArquivo_0")->setFocus(Qt::TabFocusReason);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
         }},
    };
    for (const auto& c : casos)
        for (bool paraTras : {false, true}) {
            SCOPED_TRACE(c.como);
            SCOPED_TRACE(paraTras ? "Shift+Tab" : "Tab");
            auto j = janela();
            j->show();
            QApplication::setActiveWindow(j.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(j.get()));
            c.escolhe(*j);
            ASSERT_EQ(j->controle<QButtonGroup>("grupoTipo")->checkedId(), c.tipo);
            j->controle<QWidget>("edArqRisco")->setFocus();
            const QStringList visitados = paraTras ? visitaComTeclas(8, Qt::Key_Backtab, Qt::ShiftModifier)
                                                   : visitaComTeclas(8, Qt::Key_Tab);
            EXPECT_EQ(visitados.join(' ').toStdString(), cicloEsperado(c.tipo, paraTras).join(' ').toStdString());
        }
}

// Ctrl+Tab leaves the report area too, either way, as in the Windows view.
TEST_F(InicioTest, CtrlTabLeavesTheReportAreaEitherWay) {
    auto j = janela();
    j->show();
    QApplication::setActiveWindow(j.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(j.get()));
    j->controle<QWidget>("edLog")->setFocus();
    EXPECT_EQ(visitaComTeclas(1, Qt::Key_Tab, Qt::ControlModifier).join(' ').toStdString(), "edLog btnExporta");
    j->controle<QWidget>("edLog")->setFocus();
    EXPECT_EQ(visitaComTeclas(1, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier).join(' ').toStdString(),
              "edLog btnFechar");
}

// While a run is under way its disabled inputs and commands are passed over,
// both ways: "&Fechar", the report area and the help are what is left.
TEST_F(InicioTest, DuringARunTabPassesOverTheDisabledControls) {
    // An exit whose notice month is 13 holds the run at a message box.
    sub.escreveSaidas({{"01234", "19500101", "20160305", "20161310", "100", "M"}});
    auto j = janela();
    j->show();
    QApplication::setActiveWindow(j.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(j.get()));
    escolhe(*j, 0, sub.ativos, sub.saidas);
    bool verificado = false;
    j->aoMostrarMensagem = [&](const QString&) {
        ASSERT_TRUE(j->emExecucao());
        j->controle<QWidget>("btnFechar")->setFocus();
        EXPECT_EQ(visitaComTeclas(3, Qt::Key_Tab).join(' ').toStdString(), "btnFechar edLog btnAjuda btnFechar");
        EXPECT_EQ(visitaComTeclas(3, Qt::Key_Backtab, Qt::ShiftModifier).join(' ').toStdString(),
                  "btnFechar btnAjuda edLog btnFechar");
        verificado = true;
    };
    critica(*j);
    EXPECT_TRUE(verificado);
}

// Esc on every control, the report area first among them, after a run: the
// window stays, the report with it; only "&Fechar" (or the frame's close)
// ends the program.
TEST_F(InicioTest, EscOnAnyControlLeavesTheWindowAndItsReport) {
    auto j = janela();
    j->show();
    QApplication::setActiveWindow(j.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(j.get()));
    escolhe(*j, 0, sub.ativos, sub.saidas);
    critica(*j);
    auto* log = j->controle<QPlainTextEdit>("edLog");
    const QString relatorio = log->toPlainText();
    ASSERT_FALSE(relatorio.isEmpty());
    log->setFocus();
    log->selectAll();
    for (std::size_t i = 0; i < app::model::kOrdemTab.size(); ++i) {
        const QString onde = QApplication::focusWidget()->objectName();
        SCOPED_TRACE(onde.toStdString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(j->isVisible()) << "Esc closed the window";
        EXPECT_EQ(QApplication::focusWidget()->objectName(), onde);
        EXPECT_EQ(log->toPlainText(), relatorio);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget(), log) << "once round";
    EXPECT_TRUE(j->mensagens.empty());
}

TEST_F(InicioTest, ResizingGrowsTheReportAndKeepsTheButtonsAtTheRightEdge) {
    auto j = janela();
    // Qt holds back the resize event of a hidden widget until it is shown, so the window is shown
    // before the geometries are read.
    j->show();
    j->resize(652 + 148, 472 + 100);
    // The window grows by 148 by 100 pixels. The report area takes both amounts, the four buttons
    // move right by 148 and keep their size (btnOk goes from x = 527 to 675), and the controls at
    // the left stay where they were.
    EXPECT_EQ(j->controle<QWidget>("edLog")->geometry(), QRect(4, 128, 644 + 148, 340 + 100));
    EXPECT_EQ(j->controle<QWidget>("btnOk")->geometry(), QRect(527 + 148, 4, 90, 25));
    EXPECT_EQ(j->controle<QWidget>("btnAjuda")->geometry(), QRect(623 + 148, 4, 25, 25));
    EXPECT_EQ(j->controle<QWidget>("btnExporta")->geometry(), QRect(527 + 148, 35, 121, 25));
    EXPECT_EQ(j->controle<QWidget>("btnFechar")->geometry(), QRect(527 + 148, 67, 121, 25));
    EXPECT_EQ(j->controle<QWidget>("edArqRisco")->geometry(), QRect(4, 19, 445, 21));
    EXPECT_EQ(j->controle<QWidget>("ProgressBar")->geometry(), QRect(494, 4, 13, 88));
    // Smaller than the drawn width the buttons would run over the progress
    // bar and the edit boxes: the window stops at its minimum size.
    j->resize(300, 200);
    // The request for 300 by 200 is raised to the minimum size. At that width the buttons are back
    // at their drawn places, and the report area keeps a usable height.
    EXPECT_EQ(j->size(), j->minimumSize());
    EXPECT_EQ(j->minimumSize().width(), 652);
    EXPECT_EQ(j->controle<QWidget>("btnOk")->x(), 527);
    EXPECT_GE(j->controle<QWidget>("edLog")->height(), 60);
}

// The controls a window shows side by side, as rectangles in the window.
std::vector<std::pair<QString, QRect>> controlesVisiveis(QWidget& janela) {
    std::vector<std::pair<QString, QRect>> r;
    // Direct children alone, because the radio buttons lie inside their group box and would count
    // as overlapping it. Dialogs may be children of the window too, but they are windows of their
    // own and are left out.
    for (QWidget* w : janela.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible() && !w->isWindow()) r.emplace_back(w->objectName(), w->geometry());
    return r;
}

// Nothing overlaps, at the drawn size, at the minimum size and on a larger
// screen; no radio item's text reaches the next item, and no button's
// caption runs to its edges.
TEST_F(InicioTest, NoTwoControlsOverlapAndEveryTextHasItsRoom) {
    for (double escala : {1.0, 1.25, 1.5}) {
        app::AmbienteJanela amb;
        amb.pastaPrograma = QString::fromStdString(sub.dir.folder());
        // The scale is set by hand, so larger screens are covered whatever screen the test runs
        // on.
        amb.escala = escala;
        JanelaDeTeste j(amb);
        j.show();
        // The drawn size comes first because the same window is then shrunk and not enlarged
        // again.
        for (bool minimo : {false, true}) {
            SCOPED_TRACE(testing::Message() << "scale " << escala << (minimo ? " at the minimum size" : ""));
            // One pixel is below any minimum, so Qt stops the window at its minimum size.
            if (minimo) j.resize(1, 1);
            const auto controles = controlesVisiveis(j);
            // The thirteen controls of the drawn layout. Without this bound, an empty list would
            // let the loops below pass without checking anything.
            ASSERT_GE(controles.size(), 13u);
            for (std::size_t a = 0; a < controles.size(); ++a) {
                EXPECT_TRUE(j.rect().contains(controles[a].second)) << controles[a].first.toStdString();
                // Starting at a + 1 compares each pair once and no control with itself; thirteen
                // controls make 78 pairs.
                for (std::size_t b = a + 1; b < controles.size(); ++b)
                    EXPECT_FALSE(controles[a].second.intersects(controles[b].second))
                        << controles[a].first.toStdString() << " " << testing::PrintToString(controles[a].second)
                        << " and " << controles[b].first.toStdString() << " "
                        << testing::PrintToString(controles[b].second);
            }
            auto* grupo = j.controle<QGroupBox>("rgTipoArquivo");
            for (int i = 0; i < 4; ++i) {
                auto* item = j.controle<QRadioButton>(("rgTipoArquivo_" + std::to_string(i)).c_str());
                EXPECT_GE(item->width(), item->sizeHint().width()) << "item " << i << " shows its whole text";
                EXPECT_LE(item->geometry().right(), grupo->width() - 1);
                if (i < 3) {
                    auto* proximo = j.controle<QRadioButton>(("rgTipoArquivo_" + std::to_string(i + 1)).c_str());
                    // Measured with the width the text asks for, not the width the item was given,
                    // so a generous rectangle cannot hide a caption that reaches its neighbour.
                    EXPECT_LT(item->x() + item->sizeHint().width(), proximo->x()) << "item " << i;
                }
            }
            for (const char* nome : {"btnOk", "btnExporta", "btnFechar"}) {
                auto* b = j.controle<QPushButton>(nome);
                // The size hint includes the caption, the icon and the style's margins, so a
                // button at least that wide keeps its caption off the edges.
                EXPECT_LE(b->sizeHint().width(), b->width()) << nome;
            }
        }
    }
}

TEST_F(InicioTest, TheOpenDialogsCompletionPopupGoesWithTheDialog) {
    auto j = janela();
    j->show();
    TempDir pasta;
    for (const char* nome : {"AT_SOB.DBF", "AT_MOR.DBF"}) std::ofstream(pasta.file(nome)) << "x";
    QFileDialog* d = j->dialogoEntrada();
    // The name edit and its completer are Qt widgets; a native dialog would not have them to find.
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setDirectory(QString::fromStdString(pasta.folder()));
    d->show();
    QApplication::setActiveWindow(d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    auto* nome = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nome, nullptr);
    nome->setFocus();
    QCompleter* completar = nome->completer();
    ASSERT_NE(completar, nullptr);
    // The folder's list is read in the background; type once it is there.
    for (int i = 0; i < 100 && !completar->popup()->isVisible(); ++i) {
        // Clearing and typing again asks for the completion anew, since text typed before the
        // folder was read finds no match. A hundred rounds of 30 ms allow about three seconds.
        nome->clear();
        QTest::keyClicks(nome, QStringLiteral("AT_"));
        QTest::qWait(30);
    }
    ASSERT_TRUE(completar->popup()->isVisible()) << "the popup is up while typing";
    // The name of an existing file, so accepting closes the dialog instead of leaving it open over
    // a file it cannot find.
    nome->setText(QString::fromStdString(pasta.file("AT_SOB.DBF")));
    // QFileDialog makes accept() protected while it is public in QDialog. The cast gets past that,
    // and as the method is virtual the file dialog's own version still runs.
    static_cast<QDialog*>(d)->accept();
    QTest::qWait(50);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(completar->popup()->isVisible());
}

TEST_F(InicioTest, ALargerScreenTextSizeScalesTheLayoutAndItsAnchors) {
    app::AmbienteJanela amb;
    amb.pastaPrograma = QString::fromStdString(sub.dir.folder());
    // Sizes and positions are multiplied by 1.5 and halves go up: the width 652 becomes 978, and
    // an edit of 445 by 21 gives 667.5 by 31.5, so 668 by 32.
    amb.escala = 1.5;  // 144 dpi
    TfrmInicio j(amb);
    j.show();
    EXPECT_EQ(j.size(), QSize(978, 708));
    EXPECT_EQ(j.pos(), QPoint(513, 183));
    EXPECT_EQ(j.findChild<QWidget*>(QStringLiteral("edArqSinistro"))->geometry(), QRect(6, 93, 668, 32));
    EXPECT_EQ(j.findChild<QWidget*>(QStringLiteral("btnFechar"))->geometry(), QRect(791, 101, 182, 38));
    EXPECT_EQ(j.findChild<QWidget*>(QStringLiteral("edLog"))->geometry(), QRect(6, 192, 966, 510));
    // The window grows by 100 pixels each way. Those are real pixels and are not scaled again:
    // btnFechar moves from x = 791 to 891, and the report area goes from 966 by 510 to 1066 by
    // 610.
    j.resize(1078, 808);
    EXPECT_EQ(j.findChild<QWidget*>(QStringLiteral("btnFechar"))->geometry(), QRect(891, 101, 182, 38));
    EXPECT_EQ(j.findChild<QWidget*>(QStringLiteral("edLog"))->geometry(), QRect(6, 192, 1066, 610));
}

TEST_F(InicioTest, ARunFromTheButtonFillsTheReportAsTheRunWritesIt) {
    auto j = janela();
    escolhe(*j, 0, sub.ativos, sub.saidas);
    // Attached before the run starts, so the first step of the bar is recorded too.
    QSignalSpy progresso(j->controle<QProgressBar>("ProgressBar"), &QProgressBar::valueChanged);
    critica(*j);
    const Direto d = direto(0, sub.ativos, sub.saidas);
    ASSERT_FALSE(d.erro.has_value()) << *d.erro;
    std::vector<int> posicoes;
    for (const auto& sinal : progresso) posicoes.push_back(sinal.at(0).toInt());
    // The whole sequence has to agree, not just the final value. valueChanged is silent when a
    // value is set again, so this also needs a run that does not report one position twice in a
    // row.
    EXPECT_EQ(posicoes, d.host.progress);
    // Makes sure there is a real report, since two empty ones would also compare equal.
    ASSERT_GT(d.host.lines.size(), 5u);
    EXPECT_TRUE(j->erros.empty());
    EXPECT_TRUE(j->mensagens.empty());
    EXPECT_EQ(j->linhasRelatorio(), d.host.lines);
    // The text area shows the Windows-1252 lines with their accents.
    const QString texto = j->controle<QPlainTextEdit>("edLog")->toPlainText();
    EXPECT_EQ(texto, comoTexto(d.host.lines));
    // These literals are UTF-8, so they bypass q(), which expects Windows-1252. The first is split
    // because the c after \xAD would be taken as a hex digit. The date has the day first, as the
    // Brazilian formats write it.
    EXPECT_TRUE(texto.startsWith(QString::fromUtf8("In\xC3\xAD" "cio do processamento: 09/03/2017 14:05:07")));
    EXPECT_TRUE(texto.contains(QString::fromUtf8("Seguradora Ex\xC3\xAAmplo")));
    EXPECT_EQ(j->controle<QProgressBar>("ProgressBar")->value(), 0);
    EXPECT_TRUE(j->controle<QPushButton>("btnOk")->isEnabled());

    // A second run replaces the report, line for line in the text area.
    j->controle<QLineEdit>("edArqSinistro")->setText(QStringLiteral("   "));
    // The exits path is now blanks alone, and the direct run below gets the same blanks. Lines
    // left over from the first report would make the text longer than expected.
    critica(*j);
    EXPECT_EQ(j->controle<QPlainTextEdit>("edLog")->toPlainText(), comoTexto(direto(0, sub.ativos, "   ").host.lines));
}

TEST_F(InicioTest, EnterOrAltCStartTheRunAndWithoutAKindOnlyTheMessageShows) {
    auto j = janela();
    j->show();
    QApplication::setActiveWindow(j.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(j.get()));
    escolhe(*j, 0, sub.ativos, "");
    // Return inside an edit box reaches btnOk because it is the window's default button.
    critica(*j, [&] { QTest::keyClick(j->controle<QWidget>("edArqRisco"), Qt::Key_Return); });
    const auto relatorio = j->linhasRelatorio();
    ASSERT_FALSE(relatorio.empty());

    // No kind chosen, both paths filled: the message, and the report stays.
    auto* grupo = j->controle<QButtonGroup>("grupoTipo");
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted for a
    // moment to get back to no choice.
    grupo->setExclusive(false);
    grupo->checkedButton()->setChecked(false);
    grupo->setExclusive(true);
    j->controle<QLineEdit>("edArqSinistro")->setText(q(sub.saidas));
    // Even a run refused for want of a kind has to emit criticaTerminada, or critica would wait
    // out its limit and fail.
    critica(*j, [&] { QTest::keyClick(j->controle<QWidget>("edArqSinistro"), Qt::Key_Enter); });
    // Alt+C comes from the ampersand in the caption "&Criticar".
    critica(*j, [&] { QTest::keyClick(j.get(), Qt::Key_C, Qt::AltModifier); });
    const QString texto = q("\xC9 necess\xE1rio especificar o tipo de arquivo a ser criticado !");
    // One message for each of the two refused attempts, the keypad Enter and Alt+C.
    EXPECT_EQ(j->mensagens, (std::vector<QString>{texto, texto}));
    EXPECT_EQ(j->linhasRelatorio(), relatorio);
    EXPECT_EQ(j->controle<QPlainTextEdit>("edLog")->toPlainText(), comoTexto(relatorio));
    EXPECT_TRUE(j->erros.empty());
}

TEST_F(InicioTest, DuringARunTheInputsAndCommandsTakeNoInputButClosingDoes) {
    // An exit whose notice month is 13 holds the run at a message box.
    sub.escreveSaidas({{"01234", "19500101", "20160305", "20161310", "100", "M"}});
    auto j = janela();
    escolhe(*j, 0, sub.ativos, sub.saidas);
    // Counts the ends over the whole test, beside the spy that critica creates for itself.
    QSignalSpy fins(j.get(), &TfrmInicio::criticaTerminada);
    // The checks in the hook run just when a message appears; this flag shows that they did run.
    bool verificado = false;
    j->aoMostrarMensagem = [&](const QString&) {
        EXPECT_TRUE(j->emExecucao());
        for (const char* nome : {"edArqRisco", "edArqSinistro", "SpeedButton4", "SpeedButton3", "rgTipoArquivo",
                                 "rgTipoArquivo_1", "btnOk", "btnExporta"})
            EXPECT_FALSE(j->controle<QWidget>(nome)->isEnabled()) << nome;
        for (const char* nome : {"btnFechar", "btnAjuda", "edLog"})
            EXPECT_TRUE(j->controle<QWidget>(nome)->isEnabled()) << nome;
        // A click on the disabled button must start nothing. The short wait gives a run started by
        // mistake time to show itself before the count is read.
        QTest::mouseClick(j->controle<QPushButton>("btnOk"), Qt::LeftButton);
        QTest::qWait(50);
        EXPECT_EQ(fins.count(), 0);
        verificado = true;
    };
    critica(*j);
    EXPECT_TRUE(verificado);
    // Exactly one end, so the click made during the run did not queue a second one for later.
    EXPECT_EQ(fins.count(), 1);
    for (const char* nome : {"edArqRisco", "edArqSinistro", "SpeedButton4", "SpeedButton3", "rgTipoArquivo", "btnOk",
                             "btnExporta"})
        EXPECT_TRUE(j->controle<QWidget>(nome)->isEnabled()) << nome;
    // Stopping at the message box and clicking meanwhile must leave no trace in the report.
    EXPECT_EQ(j->linhasRelatorio(), direto(0, sub.ativos, sub.saidas).host.lines);
}

// How far a picture of a button is from showing the picture f anywhere:
// the least mean difference (0 to 255) over f's opaque pixels, which look
// the same on any face.
double encaixe(const QImage& botao, const QImage& f) {
    double melhor = 256;
    for (int y0 = 0; y0 + f.height() <= botao.height(); ++y0)
        for (int x0 = 0; x0 + f.width() <= botao.width(); ++x0) {
            long soma = 0, n = 0;
            for (int y = 0; y < f.height(); ++y)
                for (int x = 0; x < f.width(); ++x) {
                    const QRgb a = botao.pixel(x0 + x, y0 + y), b = f.pixel(x, y);
                    if (qAlpha(b) < 255) continue;
                    soma += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
                    ++n;
                }
            if (n) melhor = std::min(melhor, static_cast<double>(soma) / (3.0 * static_cast<double>(n)));
        }
    return melhor;
}

// The buttons show the pictures the Windows view's resources hold (one set,
// drawn by app/imagens.py): each button its own, "Exporta Resultado" too,
// "Fechar" the cross. While a message box holds the run, the disabled file
// buttons, "Criticar" and "Exporta Resultado" show that picture greyed, as
// the Windows view does, never a square of one colour.
TEST_F(InicioTest, TheButtonsShowTheSharedPicturesAndDisabledOnesShowThemGreyed) {
    sub.escreveSaidas({{"01234", "19500101", "20160305", "20161310", "100", "M"}});
    auto j = janela();
    j->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(j.get()));
    const std::pair<const char*, const char*> botoes[] = {{"SpeedButton4", "pasta"}, {"SpeedButton3", "pasta"},
                                                          {"btnOk", "criticar"},     {"btnExporta", "exporta"},
                                                          {"btnFechar", "fechar"},   {"btnAjuda", "ajuda"}};
    const auto figura = [&](const char* botao, const char* nome, bool cinza) {
        const int lado = j->controle<QAbstractButton>(botao)->iconSize().width();
        return QImage(QStringLiteral(":/imagens/%1%2-%3.png").arg(QLatin1String(nome), cinza ? "-cinza" : "").arg(lado));
    };
    const auto confere = [&](bool desabilitados) {
        for (const auto& [botao, nome] : botoes) {
            SCOPED_TRACE(botao);
            auto* b = j->controle<QAbstractButton>(botao);
            if (b->isEnabled() == desabilitados) continue;
            const QImage esperada = figura(botao, nome, desabilitados);
            ASSERT_FALSE(esperada.isNull());
            const QImage naTela = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_LT(encaixe(naTela, esperada), 3.0) << (desabilitados ? "no greyed picture" : "not its picture");
        }
    };
    int desabilitados = 0;
    j->aoMostrarMensagem = [&](const QString&) {
        if (desabilitados++) return;
        confere(true);
    };
    escolhe(*j, 0, sub.ativos, sub.saidas);
    critica(*j);
    EXPECT_GT(desabilitados, 0);
    confere(false);
    // The greyed pictures are grey, and keep their shapes: not squares.
    for (const auto& [botao, nome] : botoes) {
        SCOPED_TRACE(botao);
        const QImage normal = figura(botao, nome, false), cinza = figura(botao, nome, true);
        ASSERT_EQ(normal.size(), cinza.size());
        std::set<QRgb> cores;
        for (int y = 0; y < cinza.height(); ++y)
            for (int x = 0; x < cinza.width(); ++x) {
                const QRgb c = cinza.pixel(x, y);
                EXPECT_EQ(qAlpha(c), qAlpha(normal.pixel(x, y)));
                EXPECT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c));
                if (qAlpha(c)) cores.insert(c);
            }
        EXPECT_GE(cores.size(), 3u);
    }
}

TEST_F(InicioTest, TheButtonsReachTheExportTheHelpAndTheFileChoice) {
    auto j = janela();
    escolhe(*j, 0, sub.ativos, sub.saidas);
    critica(*j);
    TempDir saida;
    j->respostasExportacao.push_back(QString::fromStdString(saida.file("r.txt")));
    QTest::mouseClick(j->controle<QPushButton>("btnExporta"), Qt::LeftButton);
    std::string esperado;
    for (const auto& l : j->linhasRelatorio()) esperado += l + "\r\n";
    EXPECT_EQ(readFile(saida.file("r.txt")), esperado);

    j->codigoShell = 2;
    QTest::mouseClick(j->controle<QPushButton>("btnAjuda"), Qt::LeftButton);
    EXPECT_EQ(j->abertos, (std::vector<QString>{QString::fromStdString(saida.file("r.txt")),
                                                QString::fromStdString(sub.dir.folder()) + "QVDLedra.chm"}));
    EXPECT_EQ(j->mensagens, (std::vector<QString>{QStringLiteral("O arquivo de ajuda ") +
                                                  QString::fromStdString(sub.dir.folder()) +
                                                  QString::fromUtf8("QVDLedra.chm não foi encontrado.")}));

    auto* risco = j->controle<QLineEdit>("edArqRisco");
    j->respostasEntrada = {std::nullopt, QStringLiteral("/dados/SA_SOB.DBF")};
    QTest::mouseClick(j->controle<QToolButton>("SpeedButton4"), Qt::LeftButton);
    EXPECT_EQ(risco->text(), q(sub.ativos)) << "cancelled: the text stays";
    QTest::mouseClick(j->controle<QToolButton>("SpeedButton3"), Qt::LeftButton);
    EXPECT_EQ(j->controle<QLineEdit>("edArqSinistro")->text(), QStringLiteral("/dados/SA_SOB.DBF"));
    EXPECT_EQ(j->modelo().caminho(app::model::Entrada::Saidas), "/dados/SA_SOB.DBF");
    // Both buttons share one open dialog.
    EXPECT_EQ(j->dialogoEntrada(), j->dialogoEntrada());
}

// The next file half typed in a box after the run: the exports still refuse
// the files the report on screen was made from.
TEST_F(InicioTest, AfterTheBoxIsEditedTheExportsStillRefuseTheFilesTheReportRead) {
    auto j = janela();
    j->show();
    QApplication::setActiveWindow(j.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(j.get()));
    escolhe(*j, 0, sub.ativos, sub.saidas);
    critica(*j);
    auto* risco = j->controle<QLineEdit>("edArqRisco");
    risco->setFocus();
    QTest::keyClick(risco, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(risco, QStringLiteral("AT_"));
    ASSERT_EQ(j->modelo().caminho(app::model::Entrada::Ativos), "AT_");
    const std::string antes = readFile(sub.ativos);
    const QString recusa = QString::fromUtf8("O arquivo \"") + q(sub.ativos) +
                           QString::fromUtf8("\" é um dos arquivos criticados e não foi substituído. "
                                             "Escolha outro nome para a exportação.");
    j->respostasExportacao.push_back(q(sub.ativos));
    QTest::mouseClick(j->controle<QPushButton>("btnExporta"), Qt::LeftButton);
    j->respostasOcorrencias.push_back(q(sub.ativos));
    {
        std::unique_ptr<QMenu> menu(j->menuRelatorio());
        menu->findChild<QAction*>(QStringLiteral("acaoExportaOcorrencias"))->trigger();
    }
    EXPECT_EQ(j->mensagens, (std::vector<QString>{recusa, recusa}));
    EXPECT_TRUE(readFile(sub.ativos) == antes) << "the file just read was written over";
    EXPECT_TRUE(j->abertos.empty());
}

// "tecle Enter" from an edit box: the controls are disabled during the run,
// which sends the focus on to "&Fechar"; after the run it is back where it
// was, so the next Enter runs again instead of closing the window. With no
// control holding it, it goes to "&Criticar".
TEST_F(InicioTest, AfterARunTheFocusIsBackWhereItWasAndTheNextEnterRunsAgain) {
    auto j = janela();
    j->show();
    QApplication::setActiveWindow(j.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(j.get()));
    escolhe(*j, 0, sub.ativos, sub.saidas);
    auto* risco = j->controle<QLineEdit>("edArqRisco");
    auto* sinistro = j->controle<QLineEdit>("edArqSinistro");
    auto* ok = j->controle<QPushButton>("btnOk");
    const auto enter = [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    for (QWidget* foco : {static_cast<QWidget*>(risco), static_cast<QWidget*>(sinistro), static_cast<QWidget*>(ok)}) {
        SCOPED_TRACE(foco->objectName().toStdString());
        foco->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), foco);
        for (int vez = 0; vez < 2; ++vez) {
            critica(*j, enter);
            EXPECT_EQ(QApplication::focusWidget(), foco);
            EXPECT_TRUE(j->isVisible()) << "Enter closed the window";
        }
    }
    // Alt+C with the focus nowhere.
    QApplication::focusWidget()->clearFocus();
    ASSERT_EQ(j->focusWidget(), nullptr);
    critica(*j, [&] { QTest::keyClick(j.get(), Qt::Key_C, Qt::AltModifier); });
    EXPECT_EQ(QApplication::focusWidget(), ok);
    EXPECT_TRUE(j->isVisible());
    EXPECT_EQ(j->linhasRelatorio(), direto(0, sub.ativos, sub.saidas).host.lines);
    EXPECT_TRUE(j->mensagens.empty());
    EXPECT_TRUE(j->erros.empty());
}

// The layout stays as drawn: the listing's export is an item of the report
// area's context menu, after the text box's own, enabled once a run completed.
TEST_F(InicioTest, TheReportAreasMenuExportsTheRecordListingAfterARun) {
    auto j = janela();
    auto item = [&] {
        std::unique_ptr<QMenu> menu(j->menuRelatorio());
        QAction* acao = menu->findChild<QAction*>(QStringLiteral("acaoExportaOcorrencias"));
        EXPECT_NE(acao, nullptr);
        // After the text box's own items; only the receipt's may follow it.
        const auto acoes = menu->actions();
        const bool comComprovante = acoes.back()->objectName() == QStringLiteral("acaoSalvaComprovante");
        EXPECT_EQ(acoes.at(acoes.size() - (comComprovante ? 2 : 1)), acao);
        EXPECT_GT(menu->actions().size(), 2);
        return std::make_pair(acao->text(), acao->isEnabled());
    };
    EXPECT_EQ(item(), std::make_pair(QString::fromUtf8("Exportar ocorrências por registro (CSV)..."), false));
    escolhe(*j, 0, sub.ativos, sub.saidas);
    critica(*j);
    EXPECT_TRUE(item().second);

    TempDir saida;
    j->respostasOcorrencias.push_back(QString::fromStdString(saida.file("o.csv")));
    {
        std::unique_ptr<QMenu> menu(j->menuRelatorio());
        menu->findChild<QAction*>(QStringLiteral("acaoExportaOcorrencias"))->trigger();
    }
    EXPECT_EQ(readFile(saida.file("o.csv")), *j->modelo().ocorrencias());
    // The spreadsheet form, with the formats' list separator.
    EXPECT_EQ(readFile(saida.file("o.csv")).rfind("\xEF\xBB\xBF" "arquivo;tabela;registro;campo;posicao;", 0), 0u);

    QFileDialog* d = j->dialogoOcorrencias();
    EXPECT_EQ(d->defaultSuffix(), QStringLiteral("csv"));
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
}

// "Salvar comprovante..." follows the listing's item, and is there only when
// the run behind the report reached a verdict; it saves that run's receipt
// through its own dialog and opens nothing.
TEST_F(InicioTest, TheReportAreasMenuSavesTheReceiptOfARunThatReachedAVerdict) {
    auto j = janela();
    const auto acoes = [&] {
        std::unique_ptr<QMenu> menu(j->menuRelatorio());
        std::vector<QString> nomes;
        for (QAction* a : menu->actions()) nomes.push_back(a->objectName());
        return nomes;
    };
    const auto temItem = [&] {
        const auto nomes = acoes();
        const bool tem = !nomes.empty() && nomes.back() == QStringLiteral("acaoSalvaComprovante");
        EXPECT_EQ(nomes.at(nomes.size() - (tem ? 2 : 1)), QStringLiteral("acaoExportaOcorrencias"));
        return tem;
    };
    EXPECT_FALSE(temItem()) << "before any run";
    escolhe(*j, 0, sub.ativos, sub.saidas);
    critica(*j);
    ASSERT_TRUE(temItem());

    TempDir saida;
    const QString destino = QString::fromStdString(saida.file("comprovante.json"));
    j->respostasComprovante.push_back(destino);
    {
        std::unique_ptr<QMenu> menu(j->menuRelatorio());
        QAction* acao = menu->findChild<QAction*>(QStringLiteral("acaoSalvaComprovante"));
        ASSERT_NE(acao, nullptr);
        EXPECT_EQ(acao->text(), QStringLiteral("Salvar comprovante..."));
        EXPECT_TRUE(acao->isEnabled());
        acao->trigger();
    }
    const auto d = direto(0, sub.ativos, sub.saidas);
    EXPECT_EQ(readFile(saida.file("comprovante.json")), listing::receiptJson(d.resultado, formatos));
    EXPECT_TRUE(j->abertos.empty()) << "a receipt is not opened";
    EXPECT_TRUE(j->mensagens.empty());
    EXPECT_TRUE(j->erros.empty());

    // A run an error outside a record ended: no verdict, no item.
    escolhe(*j, 0, sub.dir.file("FALTA.DBF"), sub.saidas);
    critica(*j);
    EXPECT_FALSE(temItem());

    QFileDialog* dialogo = j->dialogoComprovante();
    EXPECT_EQ(dialogo, j->dialogoComprovante());
    EXPECT_EQ(dialogo->windowTitle(), QStringLiteral("Salvar comprovante"));
    EXPECT_EQ(dialogo->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialogo->defaultSuffix(), QStringLiteral("json"));
    EXPECT_EQ(dialogo->nameFilters(),
              (QStringList{QStringLiteral("Comprovantes (*.json)"), QStringLiteral("Todos os arquivos (*.*)")}));
}

TEST_F(InicioTest, TheSaveDialogIsSetUpOnceAndAddsTheDefaultExtension) {
    auto j = janela();
    QFileDialog* d = j->dialogoExportacao();
    EXPECT_EQ(d, j->dialogoExportacao());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Exporta resultado QVD"));
    EXPECT_EQ(d->defaultSuffix(), QStringLiteral("txt"));
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(d->testOption(QFileDialog::DontConfirmOverwrite));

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
    EXPECT_EQ(d->nameFilters(), (QStringList{QStringLiteral("Arquivos de texto (*.txt)"),
                                             QStringLiteral("Todos os arquivos (*.*)")}))
        << "the file types stay";
    nome->setText(QStringLiteral("relatorio"));
    static_cast<QDialog*>(d)->accept();
    ASSERT_EQ(d->selectedFiles().size(), 1);
    EXPECT_EQ(QFileInfo(d->selectedFiles().first()).fileName(), QStringLiteral("relatorio.txt"));
    EXPECT_EQ(QFileInfo(d->selectedFiles().first()).dir().canonicalPath(),
              QDir(QString::fromStdString(pasta.folder())).canonicalPath());
}

// The window's own dialogs, as the buttons and the menu show them: titled
// for their use, with their file types, starting in the folder of the file
// in the box (else the last one chosen), the exports in the last export's
// folder (at first the active file's), their name boxes as set up.
TEST_F(InicioTest, TheDialogsShowTheirTypesAndStartInTheFolderTheModelGives) {
    namespace fs = std::filesystem;
    TempDir base;
    for (const char* p : {"dados", "exportados"}) fs::create_directory(base.path() / p);
    std::ofstream(base.path() / "dados" / "AT.DBF") << "x";
    const QString dados = QString::fromStdString(base.file("dados"));
    const QString at = QString::fromStdString(base.file("dados/AT.DBF"));
    auto j = janela();
    escolhe(*j, 0, sub.ativos, sub.saidas);
    critica(*j);
    j->controle<QLineEdit>("edArqRisco")->setText(at);
    j->dialogosReais = true;
    j->show();

    struct Visto {
        QString titulo;
        QStringList tipos;
        QString tipo, pasta, sufixo, nome;
    };
    std::vector<Visto> vistos;
    // What each dialog is answered: a file typed and accepted, or cancel.
    std::deque<std::optional<QString>> respostas;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        const auto* caixa = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        vistos.push_back({d->windowTitle(), d->nameFilters(), d->selectedNameFilter(),
                          QDir(d->directory()).canonicalPath(), d->defaultSuffix(), caixa ? caixa->text() : QString()});
        const auto r = respostas.empty() ? std::nullopt : respostas.front();
        if (!respostas.empty()) respostas.pop_front();
        if (r && caixa) {
            const_cast<QLineEdit*>(caixa)->setText(*r);
            static_cast<QDialog*>(d)->accept();
        } else {
            d->reject();
        }
    });
    vigia.start(20);
    const auto canonica = [](const QString& p) { return QDir(p).canonicalPath(); };
    const QStringList dbf{QStringLiteral("Arquivos DBF (*.dbf)"), QStringLiteral("Todos os arquivos (*.*)")};

    // The active file's button: its box's folder; the file chosen there.
    respostas.push_back(at);
    QTest::mouseClick(j->controle<QToolButton>("SpeedButton4"), Qt::LeftButton);
    // The first export: the active file's folder; written elsewhere.
    respostas.push_back(QString::fromStdString(base.file("exportados/r")));
    QTest::mouseClick(j->controle<QPushButton>("btnExporta"), Qt::LeftButton);
    // The exits button with its box empty: the last folder chosen, not the
    // export's.
    j->controle<QLineEdit>("edArqSinistro")->clear();
    respostas.push_back(std::nullopt);
    QTest::mouseClick(j->controle<QToolButton>("SpeedButton3"), Qt::LeftButton);
    // Both exports now start in the last export's folder.
    respostas.push_back(std::nullopt);
    {
        std::unique_ptr<QMenu> menu(j->menuRelatorio());
        menu->findChild<QAction*>(QStringLiteral("acaoExportaOcorrencias"))->trigger();
    }
    respostas.push_back(std::nullopt);
    QTest::mouseClick(j->controle<QPushButton>("btnExporta"), Qt::LeftButton);
    vigia.stop();

    ASSERT_EQ(vistos.size(), 5u);
    EXPECT_TRUE(fs::exists(base.path() / "exportados" / "r.txt"));
    EXPECT_EQ(j->controle<QLineEdit>("edArqRisco")->text(), QDir::toNativeSeparators(at));
    EXPECT_EQ(vistos[0].titulo, QStringLiteral("Selecione o arquivo de Ativos"));
    EXPECT_EQ(vistos[2].titulo, QString::fromUtf8("Selecione o arquivo de Saídas"));
    for (const int i : {0, 2}) {
        EXPECT_EQ(vistos[i].tipos, dbf) << i;
        EXPECT_EQ(vistos[i].tipo, dbf.first()) << i;
        EXPECT_EQ(vistos[i].pasta, canonica(dados)) << i;
        EXPECT_EQ(vistos[i].nome, QString()) << i;
    }
    const QStringList txt{QStringLiteral("Arquivos de texto (*.txt)"), QStringLiteral("Todos os arquivos (*.*)")};
    for (const int i : {1, 4}) {
        EXPECT_EQ(vistos[i].titulo, QStringLiteral("Exporta resultado QVD")) << i;
        EXPECT_EQ(vistos[i].tipos, txt) << i;
        EXPECT_EQ(vistos[i].tipo, txt.first()) << i;
        EXPECT_EQ(vistos[i].sufixo, QStringLiteral("txt")) << i;
        EXPECT_EQ(vistos[i].nome, QStringLiteral("*.txt")) << i;
    }
    EXPECT_EQ(vistos[1].pasta, canonica(dados)) << "the first export: the active file's folder";
    EXPECT_EQ(vistos[4].pasta, canonica(QString::fromStdString(base.file("exportados"))));
    EXPECT_EQ(vistos[3].titulo, QString::fromUtf8("Exporta ocorrências por registro"));
    EXPECT_EQ(vistos[3].tipos,
              (QStringList{QStringLiteral("Arquivos CSV (*.csv)"), QStringLiteral("Todos os arquivos (*.*)")}));
    EXPECT_EQ(vistos[3].sufixo, QStringLiteral("csv"));
    EXPECT_EQ(vistos[3].nome, QString::fromUtf8("ocorrências.csv"));
    EXPECT_EQ(vistos[3].pasta, vistos[4].pasta);
}

// "Todos os arquivos (*.*)" lists every file, a name without a dot too, as
// the Windows dialog does; "Arquivos DBF (*.dbf)" the tables whatever the
// case of their extension.
TEST_F(InicioTest, TheOpenDialogsTypesListTheirFiles) {
    TempDir pasta;
    for (const char* nome : {"AT_SOB.DBF", "sa_sob.dbf", "LEIA-ME", "notas.txt"}) std::ofstream(pasta.file(nome)) << "x";
    auto j = janela();
    QFileDialog* d = j->dialogoEntrada();
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setDirectory(QString::fromStdString(pasta.folder()));
    d->show();
    auto* lista = d->findChild<QFileSystemModel*>();
    ASSERT_NE(lista, nullptr);
    auto* tipos = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(tipos, nullptr);
    const auto agora = [&] {
        QStringList nomes;
        const QModelIndex raiz = lista->index(QString::fromStdString(pasta.folder()));
        for (int i = 0; i < lista->rowCount(raiz); ++i) {
            const QModelIndex item = lista->index(i, 0, raiz);
            // Filtered out names stay in the model, disabled.
            if (lista->flags(item) & Qt::ItemIsEnabled) nomes << item.data().toString();
        }
        nomes.sort();
        return nomes;
    };
    // The folder is read, and filtered again after a change, a moment later,
    // longer on a loaded machine: the names are looked at until they are the
    // ones expected, for up to 5 s, and the last seen are compared.
    const auto listados = [&](const QStringList& esperados) {
        QStringList nomes = agora();
        for (int i = 0; i < 500 && nomes != esperados; ++i) {
            QTest::qWait(10);
            nomes = agora();
        }
        return nomes;
    };
    const QStringList tabelas{QStringLiteral("AT_SOB.DBF"), QStringLiteral("sa_sob.dbf")};
    EXPECT_EQ(listados(tabelas), tabelas);
    tipos->setCurrentIndex(1);
    emit tipos->activated(1);
    emit tipos->textActivated(tipos->itemText(1));
    const QStringList todos{QStringLiteral("AT_SOB.DBF"), QStringLiteral("LEIA-ME"), QStringLiteral("notas.txt"),
                            QStringLiteral("sa_sob.dbf")};
    EXPECT_EQ(listados(todos), todos);
    d->reject();
}

TEST_F(InicioTest, AFileDroppedOnAnEditReplacesItsText) {
    auto j = janela();
    auto* risco = j->controle<QLineEdit>("edArqRisco");
    risco->setText(QStringLiteral("antigo"));
    QMimeData dados;
    dados.setUrls({QUrl::fromLocalFile(QString::fromStdString(sub.ativos))});
    // The events are built by hand and sent straight to the edit, so no real drag is needed. The
    // enter event must be accepted first, as a real drag delivers no drop to a widget that refused
    // it.
    QDragEnterEvent entra(QPoint(5, 5), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(risco, &entra);
    EXPECT_TRUE(entra.isAccepted());
    QDropEvent solta(QPointF(5, 5), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(risco, &solta);
    EXPECT_TRUE(solta.isAccepted());
    // The whole text is replaced, nothing of the old value remains, and the file URL has become a
    // local path with the platform's own separators.
    EXPECT_EQ(risco->text(), QDir::toNativeSeparators(QString::fromStdString(sub.ativos)));
}

// The boxes themselves: modal, titled with the application's name, closed
// here by pressing their button.
TEST_F(InicioTest, TheRealBoxesAreModalAndCarryTheApplicationsTitle) {
    app::AmbienteJanela amb;
    amb.pastaPrograma = QString::fromStdString(sub.dir.folder());
    amb.formatos = &formatos;
    amb.relogio = &relogio;
    // The window class itself and not the recording subclass, so real message boxes appear.
    TfrmInicio j(amb);
    j.show();
    struct Caixa {
        QString titulo, texto;
        QMessageBox::Icon icone = QMessageBox::NoIcon;
        bool modal = false;
    };
    std::vector<Caixa> vistas;
    QTimer vigia;
    // A modal box runs its own event loop, in which this timer keeps firing. It looks every 20 ms
    // for an active box, notes what it shows and then presses OK, which lets the run go on. The
    // order matters because the click closes the box.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            vistas.push_back({caixa->windowTitle(), caixa->text(), caixa->icon(), caixa->isModal()});
            caixa->button(QMessageBox::Ok)->click();
        }
    });
    vigia.start(20);

    QSignalSpy fim(&j, &TfrmInicio::criticaTerminada);
    j.findChild<QLineEdit*>(QStringLiteral("edArqRisco"))->setText(q(sub.dir.file("FALTA.DBF")));
    // No kind is chosen yet, so this run ends with the plain message. The second has a kind but
    // names a file that does not exist, so it ends with the error box.
    j.btnOkClick();
    // wait() is used without looking at the count, which relies on the run ending after
    // btnOkClick() has returned.
    ASSERT_TRUE(fim.wait(20000));
    j.findChild<QRadioButton*>(QStringLiteral("rgTipoArquivo_0"))->setChecked(true);
    j.btnOkClick();
    ASSERT_TRUE(fim.wait(20000));
    vigia.stop();

    // One box for each run; the test stops here otherwise, because the entries are read by index
    // below.
    ASSERT_EQ(vistas.size(), 2u);
    EXPECT_EQ(vistas[0].texto, q("\xC9 necess\xE1rio especificar o tipo de arquivo a ser criticado !"));
    EXPECT_EQ(vistas[0].icone, QMessageBox::NoIcon);
    EXPECT_EQ(vistas[1].texto, q(*direto(0, sub.dir.file("FALTA.DBF"), "").erro));
    EXPECT_EQ(vistas[1].icone, QMessageBox::Critical);
    for (const auto& c : vistas) {
        EXPECT_EQ(c.titulo, QStringLiteral("Ledra QVD"));
        EXPECT_TRUE(c.modal);
    }
}

// The real error box of an error a record's checks raised: the text as the
// run words it, the place in the detailed text.
TEST_F(InicioTest, TheErrorBoxOfAnErrorInARecordShowsItsPlaceInTheDetails) {
    sub.escreveSaidas({{"01234", "19500101", "20160305", "20160310", "X00", "M"}});
    app::AmbienteJanela amb;
    amb.pastaPrograma = QString::fromStdString(sub.dir.folder());
    amb.formatos = &formatos;
    amb.relogio = &relogio;
    TfrmInicio j(amb);
    j.show();
    std::vector<std::pair<QString, QString>> vistas;  // text, detailed text
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            vistas.emplace_back(caixa->text(), caixa->detailedText());
            caixa->button(QMessageBox::Ok)->click();
        }
    });
    vigia.start(20);
    QSignalSpy fim(&j, &TfrmInicio::criticaTerminada);
    j.findChild<QRadioButton*>(QStringLiteral("rgTipoArquivo_0"))->setChecked(true);
    j.findChild<QLineEdit*>(QStringLiteral("edArqRisco"))->setText(q(sub.ativos));
    j.findChild<QLineEdit*>(QStringLiteral("edArqSinistro"))->setText(q(sub.saidas));
    j.btnOkClick();
    ASSERT_TRUE(fim.wait(20000));
    vigia.stop();
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].first, QStringLiteral("'X' is not a valid integer value"));
    EXPECT_EQ(vistas[0].second, q("Local: arquivo de sa\xED" "das '" + sub.saidas + "', registro 1, campo MOT_SAIDA, valor \"X00\""));
}

// The real error box of a run whose file is missing and of an export to a
// folder that does not exist: the text as worded, the system's reason once,
// behind "Mostrar detalhes" when the text does not already end with it.
TEST_F(InicioTest, TheErrorBoxGivesTheReasonOnceBehindItsDetails) {
    class ComCaixaReal : public TfrmInicio {
    public:
        using TfrmInicio::TfrmInicio;
        QString destino;

    protected:
        std::optional<QString> escolheArquivoExportacao(const QString&) override { return destino; }
        int abreNoShell(const QString&) override { return 42; }
    };
    app::AmbienteJanela amb;
    amb.pastaPrograma = QString::fromStdString(sub.dir.folder());
    amb.formatos = &formatos;
    amb.relogio = &relogio;
    ComCaixaReal j(amb);
    j.show();
    std::vector<std::pair<QString, QString>> vistas;  // text, detailed text
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            vistas.emplace_back(caixa->text(), caixa->detailedText());
            caixa->button(QMessageBox::Ok)->click();
        }
    });
    vigia.start(20);
    QSignalSpy fim(&j, &TfrmInicio::criticaTerminada);
    const std::string faltando = sub.dir.file("FALTA.DBF");
    j.findChild<QRadioButton*>(QStringLiteral("rgTipoArquivo_0"))->setChecked(true);
    j.findChild<QLineEdit*>(QStringLiteral("edArqRisco"))->setText(q(faltando));
    j.findChild<QLineEdit*>(QStringLiteral("edArqSinistro"))->setText(q(sub.saidas));
    j.btnOkClick();
    ASSERT_TRUE(fim.wait(20000));
    j.destino = q(sub.dir.file("sem-pasta/r.txt"));
    j.btnExportaClick();
    vigia.stop();

    const Direto d = direto(0, faltando, sub.saidas);
    ASSERT_TRUE(d.erro && !d.motivo.empty());
    ASSERT_EQ(vistas.size(), 2u);
    EXPECT_EQ(vistas[0].first.toStdString(), q(*d.erro).toStdString());
    EXPECT_EQ(vistas[0].second.toStdString(), "Motivo: " + q(d.motivo).toStdString());
    const QString inicio = QStringLiteral("Cannot create file \"") + j.destino + QStringLiteral("\". ");
    EXPECT_TRUE(vistas[1].first.startsWith(inicio) && vistas[1].first.size() > inicio.size()) << vistas[1].first.toStdString();
    EXPECT_EQ(vistas[1].second.toStdString(), "") << "the text ends with the reason: no details repeat it";
}

TEST_F(InicioTest, ClosingDuringARunStopsItAndTheWindowGoesAtOnce) {
    sub.escreveSaidas({{"01234", "19500101", "20160305", "20161310", "100", "M"}});
    auto j = janela();
    escolhe(*j, 0, sub.ativos, sub.saidas);
    j->show();
    QSignalSpy fins(j.get(), &TfrmInicio::criticaTerminada);
    bool fechou = false;
    std::size_t linhas = 0;
    j->aoMostrarMensagem = [&](const QString&) {
        // Counted before closing, to show afterwards that the stopped run added no more lines.
        linhas = j->linhasRelatorio().size();
        fechou = j->close();
        // close() has to return with the run already stopped, not merely asked to stop.
        EXPECT_FALSE(j->emExecucao());
    };
    j->btnOkClick();
    // critica is no use here, as it waits for a signal that a stopped run does not send. The loop
    // lets events through for up to 10 seconds and ends as soon as the window has closed.
    for (int i = 0; i < 400 && !fechou; ++i) QTest::qWait(25);
    EXPECT_TRUE(fechou);
    EXPECT_FALSE(j->isVisible());
    // Gives a late signal or line time to arrive before the checks that there was none.
    QTest::qWait(100);
    EXPECT_EQ(fins.count(), 0) << "a stopped run shows nothing";
    EXPECT_EQ(j->linhasRelatorio().size(), linhas);
    EXPECT_TRUE(j->erros.empty());
}

// Start-up names the application "Ledra QVD" for its message boxes without
// making the desktop add that name to the main window's caption, which reads
// "NORAX - Quovadel - 2017" alone. Checked in a fresh process: the other
// tests of this program share one application object set up their own way.
// (Qt appends an explicitly set display name to every window caption; a name
// that is only the application's own is not appended, and the display name
// then follows the application name.)
[[noreturn]] void startUpAndProbe() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qvd";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ledra::app::configuraAplicacao();
    bool ok = QGuiApplication::applicationDisplayName() == QStringLiteral("Ledra QVD");
    ok = ok && !QApplication::windowIcon().isNull();
    // This tells the two ways of naming apart: a display name set explicitly would stay "Ledra
    // QVD" here, while one that follows the application name changes to "probe" with it.
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    ok = ok && QGuiApplication::applicationDisplayName() == QStringLiteral("probe");
    // The exit status is what carries the result to the parent test. _Exit ends the process at
    // once, without running destructors of statics or of the application object.
    std::_Exit(ok ? 0 : 1);
}

// A plain TEST, because the fixture's SetUp would create the shared application in the child as
// well, and startUpAndProbe needs to create its own.
TEST(InicioStartUp, TheApplicationsNameTitlesTheBoxesButStaysOutOfTheCaption) {
    // The threadsafe style starts the test program afresh for the child. The fast style would fork
    // this process and inherit the application object that earlier tests may have created.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startUpAndProbe(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace ledra::test
