#include "app/Inicio.h"

#include "app/model/Medidas.h"

#include "app/model/Dialogos.h"
#include "app/model/Disposicao.h"

#include "platform/Encoding.h"
#include "platform/ShellOpener.h"

#include <cmath>

#include <QApplication>
#include <QButtonGroup>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QUrl>


namespace ledra::app {
namespace {

// The layout, the texts and the anchors are the model's (app/model/Disposicao.h),
// shared with the native Windows window.
using model::kAlturaCliente;
using model::kLarguraCliente;
using model::Retangulo;

const Retangulo& desenho(model::Controle c) { return model::descricao(c).desenho; }

const Retangulo kLabel3 = desenho(model::Controle::Label3);
const Retangulo kEdArqRisco = desenho(model::Controle::edArqRisco);
const Retangulo kSpeedButton4 = desenho(model::Controle::SpeedButton4);
const Retangulo kLabel4 = desenho(model::Controle::Label4);
const Retangulo kEdArqSinistro = desenho(model::Controle::edArqSinistro);
const Retangulo kSpeedButton3 = desenho(model::Controle::SpeedButton3);
const Retangulo kRgTipoArquivo = desenho(model::Controle::rgTipoArquivo);
const Retangulo kProgressBar = desenho(model::Controle::ProgressBar);

QString utf8(const char* texto) { return QString::fromUtf8(texto); }

// Whether the font Qt would really draw with has one width for every
// character: a family that is missing is replaced by another, which need
// not be fixed pitch whatever was asked for.
bool larguraFixa(const QFont& fonte) {
    if (!QFontInfo(fonte).fixedPitch()) return false;
    const QFontMetrics m(fonte);
    return m.horizontalAdvance(QStringLiteral("iiiiiiiiii")) == m.horizontalAdvance(QStringLiteral("WWWWWWWWWW"));
}

QFont fonteFixa(const QString& familia) {
    QFont fonte(familia, 8);
    fonte.setStyleHint(QFont::TypeWriter);
    fonte.setFixedPitch(true);
    return fonte;
}

// The report's font: "Courier New" at 8 points where it is installed, else
// the system's fixed font, else the first fixed-pitch family found, so the
// report's columns line up whatever fonts the machine has.
QFont fonteRelatorio() {
    QStringList familias{QStringLiteral("Courier New"), QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
                         QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"),
                         QStringLiteral("Noto Sans Mono"), QStringLiteral("Noto Mono"), QStringLiteral("Cousine"),
                         QStringLiteral("Nimbus Mono PS"), QStringLiteral("FreeMono")};
    for (const QString& f : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(f)) familias << f;
    for (const QString& f : familias) {
        if (f.isEmpty() || (f != familias.front() && !QFontDatabase::hasFamily(f))) continue;
        const QFont fonte = fonteFixa(f);
        if (larguraFixa(fonte)) return fonte;
    }
    return fonteFixa(familias.front());
}

QFont fonteJanela() {
    QFont fonte = QApplication::font();
    fonte.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                       fonte.family()});
    fonte.setPointSize(8);
    return fonte;
}

// A button's picture, from the set the Windows view's resources also hold
// (app/imagens.py), with its greyed form for the disabled button.
QIcon iconeBotao(const char* nome) {
    QIcon icone;
    for (int lado : {12, 16, 18, 20, 24, 32, 48}) {
        icone.addFile(QStringLiteral(":/imagens/%1-%2.png").arg(QLatin1String(nome)).arg(lado), QSize(lado, lado));
        icone.addFile(QStringLiteral(":/imagens/%1-cinza-%2.png").arg(QLatin1String(nome)).arg(lado), QSize(lado, lado),
                      QIcon::Disabled);
    }
    return icone;
}

// The export's save dialog. A name with a wildcard in it is a pattern for
// the list, as in the Windows dialog, not the name of a file to write: Qt's
// own dialog would otherwise accept "*.txt" as it stands.
class DialogoExportacao final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override {
        // The name box as typed: the chosen names would carry the default
        // extension already.
        QString nome;
        if (const auto* caixa = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            nome = caixa->text().trimmed();
        else if (!selectedFiles().isEmpty())
            nome = QFileInfo(selectedFiles().first()).fileName();
        if (nome.contains(QLatin1Char('*')) || nome.contains(QLatin1Char('?'))) {
            // The list only: the file types stay as they are, for the user
            // to pick another.
            if (auto* lista = findChild<QFileSystemModel*>())
                lista->setNameFilters(nome.split(QLatin1Char(' '), Qt::SkipEmptyParts));
            return;
        }
        QFileDialog::accept();
    }
};

// "Todos os arquivos (*.*)" lists every file, as in the Windows dialog: Qt's
// own list takes "*.*" for names with a dot only.
void listaTodosEmTodosOsArquivos(QFileDialog* d) {
    QObject::connect(d, &QFileDialog::filterSelected, d, [d](const QString& tipo) {
        if (tipo != QString::fromUtf8(model::kTodosOsArquivos.nome)) return;
        if (auto* lista = d->findChild<QFileSystemModel*>()) lista->setNameFilters({QStringLiteral("*")});
    });
}

// Qt's own file dialog completes the name being typed in a popup of its own;
// Enter accepts the dialog but leaves that popup standing over the window
// until the next click. It goes with the dialog.
void escondeCompletarAoFechar(QFileDialog* d) {
    QObject::connect(d, &QDialog::finished, d, [d] {
        for (QCompleter* c : d->findChildren<QCompleter*>())
            if (c->popup()) c->popup()->hide();
    });
}

} // namespace

// The model's view: each call reaches the window's own drawing or its
// replaceable dealings with the user and the desktop.
class TfrmInicio::Visao final : public model::VisaoJanela {
public:
    explicit Visao(TfrmInicio& j) : j_(j) {}

    void avisaPendencias() override {
        // From the run's thread: the queued call runs on the window's.
        QMetaObject::invokeMethod(&j_, [j = &j_] { j->modelo_->processaPendentes(); }, Qt::QueuedConnection);
    }
    void mostraMensagem(const std::string& texto) override { j_.mostraMensagem(QString::fromStdString(texto)); }
    void mostraErro(const model::CaixaErro& erro) override {
        j_.mostraErro(QString::fromStdString(erro.texto), QString::fromStdString(erro.detalhes()));
    }
    std::optional<std::string> escolheArquivoEntrada(model::Entrada qual, const std::string& pasta) override {
        return utf8(j_.escolheArquivoEntrada(qual, QString::fromStdString(pasta)));
    }
    std::optional<std::string> escolheArquivoSaida(model::Exportacao qual, const std::string& pasta) override {
        const QString p = QString::fromStdString(pasta);
        switch (qual) {
        case model::Exportacao::Relatorio: return utf8(j_.escolheArquivoExportacao(p));
        case model::Exportacao::Ocorrencias: return utf8(j_.escolheArquivoOcorrencias(p));
        case model::Exportacao::Comprovante: return utf8(j_.escolheArquivoComprovante(p));
        }
        return std::nullopt;
    }
    void relatorioLimpo() override {
        j_.linhasMostradas_ = 0;
        j_.edLog->clear();
    }
    void linhaAcrescentada(const std::string& linha) override { j_.linhaAcrescentada(QString::fromStdString(linha)); }
    void linhaSubstituida(int indice, const std::string& linha) override {
        j_.linhaSubstituida(indice, QString::fromStdString(linha));
    }
    void progresso(int posicao) override { j_.ProgressBar->setValue(posicao); }
    void caminhoDefinido(model::Entrada qual, const std::string& caminho) override {
        (qual == model::Entrada::Ativos ? j_.edArqRisco : j_.edArqSinistro)->setText(QString::fromStdString(caminho));
    }
    void habilita(const model::Habilitacao& h) override { j_.habilita(h); }
    void criticaTerminada() override { emit j_.criticaTerminada(); }
    int abreNoShell(const std::string& caminho) override { return j_.abreNoShell(QString::fromStdString(caminho)); }
    bool temProgramaPara(const std::string& caminho) override { return j_.temPrograma(QString::fromStdString(caminho)); }

private:
    static std::optional<std::string> utf8(const std::optional<QString>& s) {
        if (!s) return std::nullopt;
        return s->toStdString();
    }
    TfrmInicio& j_;
};

// ---------------------------------------------------------------------------

namespace {

// The local file a drag carries first, or nothing.
std::optional<QString> arquivoArrastado(const QMimeData* dados) {
    if (!dados || !dados->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = dados->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return std::nullopt;
    return QDir::toNativeSeparators(urls.first().toLocalFile());
}

} // namespace

void EditArquivo::dragEnterEvent(QDragEnterEvent* e) {
    if (arquivoArrastado(e->mimeData())) e->acceptProposedAction();
    else QLineEdit::dragEnterEvent(e);
}

void EditArquivo::dragMoveEvent(QDragMoveEvent* e) {
    if (arquivoArrastado(e->mimeData())) e->acceptProposedAction();
    else QLineEdit::dragMoveEvent(e);
}

void EditArquivo::dropEvent(QDropEvent* e) {
    if (const auto arquivo = arquivoArrastado(e->mimeData())) {
        // The file replaces the path, as a choice in the open dialog does.
        setText(*arquivo);
        e->acceptProposedAction();
        return;
    }
    QLineEdit::dropEvent(e);
}

// ---------------------------------------------------------------------------

TfrmInicio::TfrmInicio(AmbienteJanela ambiente, QWidget* parent)
    : QWidget(parent), visao_(std::make_unique<Visao>(*this)) {
    pastaPrograma_ = ambiente.pastaPrograma;
    if (pastaPrograma_.isEmpty()) pastaPrograma_ = QCoreApplication::applicationDirPath();
    if (!pastaPrograma_.endsWith(QLatin1Char('/')) && !pastaPrograma_.endsWith(QDir::separator()))
        pastaPrograma_ += QDir::separator();
    pastaPrograma_ = QDir::toNativeSeparators(pastaPrograma_);

    model::AmbienteModelo doModelo;
    doModelo.pastaPrograma = pastaPrograma_.toStdString();
    doModelo.formatos = ambiente.formatos;
    doModelo.relogio = ambiente.relogio;
    modelo_ = std::make_unique<model::ModeloJanela>(*visao_, std::move(doModelo));

    // The layout is drawn at 96 dpi and follows the screen's text size.
    const QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen();
    if (ambiente.escala > 0) escala_ = ambiente.escala;
    else if (tela && tela->logicalDotsPerInchY() > 0) escala_ = tela->logicalDotsPerInchY() / 96.0;

    setObjectName(QStringLiteral("frmInicio"));
    setWindowTitle(utf8(model::kTituloJanela));
    setWindowIcon(iconeAplicacao());
    setFont(fonteJanela());
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    montaControles();
    move(px(342), px(122));
    resize(px(kLarguraCliente), px(kAlturaCliente));
    posicionaControles();
    for (QPushButton* b : {btnOk, btnExporta, btnFechar}) cabeNoBotao(b);
    setMinimumSize(tamanhoMinimo());
}

// A caption with its picture fits inside its button with the style's margins,
// never edge to edge: the picture is made smaller, then the caption's font,
// and as a last resort the picture goes.
void TfrmInicio::cabeNoBotao(QPushButton* b) {
    if (b->sizeHint().width() <= b->width()) return;
    b->setIconSize(QSize(px(12), px(12)));
    QFont fonte = b->font();
    while (b->sizeHint().width() > b->width() && fonte.pointSizeF() > 6.5) {
        fonte.setPointSizeF(fonte.pointSizeF() - 0.5);
        b->setFont(fonte);
    }
    if (b->sizeHint().width() > b->width()) b->setIcon(QIcon());
}

QSize TfrmInicio::tamanhoMinimo() const {
    const int alturaRelatorio = std::max(px(60), edLog->minimumSizeHint().height());
    const auto minimo = model::tamanhoMinimoCliente(escala_, static_cast<int>(std::ceil(alturaRelatorio / escala_)));
    return {minimo.largura, minimo.altura};
}

TfrmInicio::~TfrmInicio() {
    // The controls go before the window's QObject part, and the focus moves
    // as they go.
    disconnect(focoMudou_);
    // A run still under way is stopped before the window goes.
    modelo_->fecha();
}

int TfrmInicio::px(int designPixels) const {
    return qRound(designPixels * escala_);
}

void TfrmInicio::montaControles() {
    using model::Controle;
    using model::descricao;
    auto rotulo = [this](Controle c) {
        auto* l = new QLabel(utf8(descricao(c).legenda), this);
        l->setObjectName(QString::fromLatin1(descricao(c).nome));
        return l;
    };
    auto edit = [this](Controle c) {
        auto* e = new EditArquivo(this);
        e->setObjectName(QString::fromLatin1(descricao(c).nome));
        e->setToolTip(utf8(descricao(c).dica));
        e->setAcceptDrops(true);
        return e;
    };
    auto botaoArquivo = [this](Controle c) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(descricao(c).nome));
        b->setToolTip(utf8(descricao(c).dica));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setIcon(iconeBotao("pasta"));
        return b;
    };
    auto botao = [this](Controle c, const char* imagem) {
        auto* b = new QPushButton(utf8(descricao(c).legenda), this);
        b->setObjectName(QString::fromLatin1(descricao(c).nome));
        b->setToolTip(utf8(descricao(c).dica));
        b->setIcon(iconeBotao(imagem));
        // Enter on a focused button presses it, as everywhere on Windows.
        b->setAutoDefault(true);
        return b;
    };

    Label3 = rotulo(Controle::Label3);
    edArqRisco = edit(Controle::edArqRisco);
    SpeedButton4 = botaoArquivo(Controle::SpeedButton4);
    Label4 = rotulo(Controle::Label4);
    edArqSinistro = edit(Controle::edArqSinistro);
    SpeedButton3 = botaoArquivo(Controle::SpeedButton3);

    rgTipoArquivo = new QGroupBox(utf8(descricao(Controle::rgTipoArquivo).legenda), this);
    rgTipoArquivo->setObjectName(QStringLiteral("rgTipoArquivo"));
    // The caption sits in the frame's top line, as in a Windows radio group:
    // a caption above the frame would leave the items no room at this height.
    const int meioTitulo = rgTipoArquivo->fontMetrics().height() / 2;
    rgTipoArquivo->setStyleSheet(QStringLiteral(
        "QGroupBox#rgTipoArquivo { border: 1px solid palette(mid); border-radius: 2px; margin-top: %1px; }"
        "QGroupBox#rgTipoArquivo::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 6px; padding: 0px 2px; }").arg(meioTitulo));
    grupoTipo_ = new QButtonGroup(rgTipoArquivo);
    grupoTipo_->setObjectName(QStringLiteral("grupoTipo"));
    grupoTipo_->setExclusive(true);
    for (int i = 0; i < 4; ++i) {
        itensTipo_[i] = new QRadioButton(utf8(model::itemTipo(static_cast<std::size_t>(i)).c_str()), rgTipoArquivo);
        itensTipo_[i]->setObjectName(QStringLiteral("rgTipoArquivo_%1").arg(i));
        grupoTipo_->addButton(itensTipo_[i], i);
    }

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setOrientation(Qt::Vertical);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setFocusPolicy(Qt::NoFocus);

    btnOk = botao(Controle::btnOk, "criticar");
    btnOk->setDefault(true);
    btnAjuda = botao(Controle::btnAjuda, "ajuda");
    btnExporta = botao(Controle::btnExporta, "exporta");
    btnFechar = botao(Controle::btnFechar, "fechar");

    edLog = new QPlainTextEdit(this);
    edLog->setObjectName(QStringLiteral("edLog"));
    edLog->setToolTip(utf8(descricao(Controle::edLog).dica));
    edLog->setReadOnly(true);
    edLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    edLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    edLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edLog->setUndoRedoEnabled(false);
    edLog->setTabChangesFocus(true);
    edLog->setFont(fonteRelatorio());
    edLog->setBackgroundVisible(false);
    edLog->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edLog, &QWidget::customContextMenuRequested, this, [this](const QPoint& ponto) {
        std::unique_ptr<QMenu> menu(menuRelatorio());
        menu->exec(edLog->viewport()->mapToGlobal(ponto));
    });

    connect(SpeedButton4, &QToolButton::clicked, this, &TfrmInicio::SpeedButton4Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TfrmInicio::SpeedButton3Click);
    connect(btnOk, &QPushButton::clicked, this, &TfrmInicio::btnOkClick);
    connect(btnAjuda, &QPushButton::clicked, this, &TfrmInicio::btnAjudaClick);
    connect(btnExporta, &QPushButton::clicked, this, &TfrmInicio::btnExportaClick);
    connect(btnFechar, &QPushButton::clicked, this, &QWidget::close);
    // The user's edits reach the model as they are made.
    connect(edArqRisco, &QLineEdit::textChanged, this,
            [this](const QString& t) { modelo_->defineCaminho(model::Entrada::Ativos, t.toStdString()); });
    connect(edArqSinistro, &QLineEdit::textChanged, this,
            [this](const QString& t) { modelo_->defineCaminho(model::Entrada::Saidas, t.toStdString()); });
    connect(grupoTipo_, &QButtonGroup::idToggled, this, [this](int, bool) {
        modelo_->defineTipo(grupoTipo_->checkedId());
        paradaDoGrupoTipo();
    });
    // Qt hands the group's stop to whichever item takes the focus, checked
    // or not (the arrows move the focus without checking while none is), and
    // leaves it where it was when the program checks an item: once the focus
    // is out of the group, the stop goes back where the layout puts it.
    focoMudou_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* agora) {
        if (!agora || agora->parentWidget() != rgTipoArquivo) paradaDoGrupoTipo();
    });

    QWidget::setTabOrder(edArqRisco, edArqSinistro);
    QWidget::setTabOrder(edArqSinistro, btnOk);
    QWidget::setTabOrder(btnOk, btnFechar);
    QWidget::setTabOrder(btnFechar, edLog);
    QWidget::setTabOrder(edLog, btnExporta);
    QWidget::setTabOrder(btnExporta, btnAjuda);
    QWidget::setTabOrder(btnAjuda, itensTipo_[0]);
    for (int i = 1; i < 4; ++i) QWidget::setTabOrder(itensTipo_[i - 1], itensTipo_[i]);
    paradaDoGrupoTipo();
    edArqRisco->setFocus();
}

// The kind group is one Tab stop (model::itemComParada); the other items
// keep the click and the arrows.
void TfrmInicio::paradaDoGrupoTipo() {
    const std::size_t parada = model::itemComParada(grupoTipo_->checkedId());
    for (std::size_t i = 0; i < 4; ++i)
        itensTipo_[i]->setFocusPolicy(i == parada ? Qt::StrongFocus : Qt::ClickFocus);
}

void TfrmInicio::posicionaControles() {
    const int largura = width();
    const int altura = height();
    auto fixo = [this](QWidget* w, const Retangulo& r) {
        w->setGeometry(px(r.left), px(r.top), px(r.width), px(r.height));
    };
    // Anchored to the right edge, or to all four: where the model's anchors
    // put them.
    auto ancorado = [&](QWidget* w, model::Controle c) {
        const Retangulo r = model::posiciona(c, largura, altura, escala_);
        w->setGeometry(r.left, r.top, r.width, r.height);
    };
    // Labels size themselves to their caption, never below the layout's
    // size, and end where their edit box begins.
    auto rotulo = [&](QLabel* l, const Retangulo& r, const Retangulo& abaixo) {
        const QSize texto = l->sizeHint();
        const int alto = std::max(px(r.height), texto.height());
        const int topo = std::max(0, std::min(px(r.top), px(abaixo.top) - alto));
        l->setGeometry(px(r.left), topo, std::max(px(r.width), texto.width()), std::min(alto, px(abaixo.top) - topo));
    };
    rotulo(Label3, kLabel3, kEdArqRisco);
    fixo(edArqRisco, kEdArqRisco);
    fixo(SpeedButton4, kSpeedButton4);
    rotulo(Label4, kLabel4, kEdArqSinistro);
    fixo(edArqSinistro, kEdArqSinistro);
    fixo(SpeedButton3, kSpeedButton3);
    fixo(rgTipoArquivo, kRgTipoArquivo);
    fixo(ProgressBar, kProgressBar);
    ancorado(btnOk, model::Controle::btnOk);
    ancorado(btnAjuda, model::Controle::btnAjuda);
    ancorado(btnExporta, model::Controle::btnExporta);
    ancorado(btnFechar, model::Controle::btnFechar);
    ancorado(edLog, model::Controle::edLog);

    // The four items side by side under the caption, as wide as their
    // measured texts need (model/Medidas.h), centred in the frame's room
    // below the caption.
    const int baseTitulo = rgTipoArquivo->fontMetrics().height();
    const int espaco = rgTipoArquivo->height() - baseTitulo - px(2);
    const int alturaItem = std::max(1, std::min(itensTipo_[0]->sizeHint().height(), espaco));
    const int topoItem = baseTitulo + std::max(0, (espaco - alturaItem) / 2);
    std::array<int, 4> larguras{};
    for (std::size_t i = 0; i < 4; ++i) larguras[i] = itensTipo_[i]->sizeHint().width();
    const auto faixas = model::posicionaItensTipo(larguras, rgTipoArquivo->width(), escala_);
    for (std::size_t i = 0; i < 4; ++i)
        itensTipo_[i]->setGeometry(faixas[i].esquerda, topoItem, faixas[i].largura, alturaItem);
}

void TfrmInicio::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    posicionaControles();
}

void TfrmInicio::keyPressEvent(QKeyEvent* e) {
    // Ctrl+Tab moves on as Tab does, from any control, as the dialog
    // keyboard of the Windows view does.
    if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && (e->modifiers() & Qt::ControlModifier)) {
        focusNextPrevChild(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
        e->accept();
        return;
    }
    // Enter anywhere a control does not use it presses the default button.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (btnOk->isEnabled()) btnOk->click();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TfrmInicio::closeEvent(QCloseEvent* e) {
    // A run under way is stopped; the window goes at once.
    modelo_->fecha();
    QWidget::closeEvent(e);
}

// ---------------------------------------------------------------------------
// Drawing what the model shows.

void TfrmInicio::btnOkClick() { modelo_->critica(); }

void TfrmInicio::habilita(const model::Habilitacao& h) {
    if (!h.criticar && !emCritica_) {
        emCritica_ = true;
        focoAntesDaCritica_ = focusWidget();
    }
    for (QWidget* w : {static_cast<QWidget*>(edArqRisco), static_cast<QWidget*>(edArqSinistro),
                       static_cast<QWidget*>(SpeedButton4), static_cast<QWidget*>(SpeedButton3),
                       static_cast<QWidget*>(rgTipoArquivo)})
        w->setEnabled(h.entradas);
    btnOk->setEnabled(h.criticar);
    btnExporta->setEnabled(h.exportar);
    ocorrenciasHabilitadas_ = h.exportarOcorrencias;
    comprovanteHabilitado_ = h.salvarComprovante;
    if (h.criticar && emCritica_) {
        emCritica_ = false;
        QWidget* foco = focoAntesDaCritica_;
        if (!foco || !foco->isEnabled()) foco = btnOk;
        foco->setFocus(Qt::OtherFocusReason);
        focoAntesDaCritica_ = nullptr;
    }
}

QMenu* TfrmInicio::menuRelatorio() {
    QMenu* menu = edLog->createStandardContextMenu();
    menu->addSeparator();
    QAction* acao = menu->addAction(utf8(model::kMenuExportaOcorrencias));
    acao->setObjectName(QStringLiteral("acaoExportaOcorrencias"));
    acao->setEnabled(ocorrenciasHabilitadas_);
    connect(acao, &QAction::triggered, this, [this] { modelo_->exportaOcorrencias(); });
    if (comprovanteHabilitado_) {
        QAction* comprovante = menu->addAction(utf8(model::kMenuSalvaComprovante));
        comprovante->setObjectName(QStringLiteral("acaoSalvaComprovante"));
        connect(comprovante, &QAction::triggered, this, [this] { modelo_->salvaComprovante(); });
    }
    return menu;
}

void TfrmInicio::linhaAcrescentada(const QString& linha) {
    // An empty document already holds one empty block: the first line goes
    // into it, every later one into a block of its own.
    QTextCursor cursor(edLog->document());
    cursor.movePosition(QTextCursor::End);
    if (linhasMostradas_++ > 0) cursor.insertBlock();
    cursor.insertText(linha);
    // The last line written stays in view.
    edLog->verticalScrollBar()->setValue(edLog->verticalScrollBar()->maximum());
}

void TfrmInicio::linhaSubstituida(int indice, const QString& linha) {
    QTextBlock bloco = edLog->document()->findBlockByNumber(indice);
    QTextCursor cursor(bloco);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(linha);
}

// ---------------------------------------------------------------------------
// Files, export and help.

namespace {

// A dialog as the model describes it, as it opens: its title, its file types
// with the first one chosen, its default extension, its name box.
void configura(QFileDialog* d, const model::DescricaoDialogo& descricao) {
    d->setWindowTitle(utf8(descricao.titulo));
    QStringList tipos;
    for (const model::TipoArquivo& t : descricao.tipos) tipos << utf8(t.nome);
    d->setNameFilters(tipos);
    d->selectNameFilter(tipos.first());
    d->setDefaultSuffix(utf8(descricao.extensao));
    // An empty name clears the box of the name last chosen, which Qt's
    // selectFile leaves.
    if (auto* caixa = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); caixa && !*descricao.nomeInicial)
        caixa->clear();
    else
        d->selectFile(utf8(descricao.nomeInicial));
}

// The dialog set up and started in `pasta` (empty: where it last was), then
// shown; the chosen file, or nothing.
std::optional<QString> mostraDialogo(QFileDialog* d, const model::DescricaoDialogo& descricao, const QString& pasta) {
    if (!pasta.isEmpty()) d->setDirectory(pasta);
    configura(d, descricao);
    if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(d->selectedFiles().first());
}

} // namespace

QFileDialog* TfrmInicio::dialogoEntrada() {
    if (!Openfile) {
        Openfile = new QFileDialog(this);
        Openfile->setObjectName(QStringLiteral("Openfile"));
        Openfile->setAcceptMode(QFileDialog::AcceptOpen);
        Openfile->setFileMode(QFileDialog::AnyFile);
        escondeCompletarAoFechar(Openfile);
        listaTodosEmTodosOsArquivos(Openfile);
        configura(Openfile, model::dialogoEntrada(model::Entrada::Ativos));
    }
    return Openfile;
}

QFileDialog* TfrmInicio::dialogoExportacao() {
    if (!SaveDialog1) {
        SaveDialog1 = new DialogoExportacao(this);
        SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
        SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
        SaveDialog1->setFileMode(QFileDialog::AnyFile);
        QFileDialog::Options opcoes = QFileDialog::DontConfirmOverwrite;
#ifndef Q_OS_WIN
        // Qt's own dialog takes a pattern typed in the name box as a filter,
        // as the Windows one does; native ones elsewhere may not.
        opcoes |= QFileDialog::DontUseNativeDialog;
#endif
        SaveDialog1->setOptions(opcoes);
        escondeCompletarAoFechar(SaveDialog1);
        listaTodosEmTodosOsArquivos(SaveDialog1);
        configura(SaveDialog1, model::dialogoSaida(model::Exportacao::Relatorio));
    }
    return SaveDialog1;
}

QFileDialog* TfrmInicio::dialogoOcorrencias() {
    if (!dialogoOcorrencias_) {
        dialogoOcorrencias_ = new QFileDialog(this);
        dialogoOcorrencias_->setObjectName(QStringLiteral("dialogoOcorrencias"));
        dialogoOcorrencias_->setAcceptMode(QFileDialog::AcceptSave);
        dialogoOcorrencias_->setFileMode(QFileDialog::AnyFile);
        escondeCompletarAoFechar(dialogoOcorrencias_);
        listaTodosEmTodosOsArquivos(dialogoOcorrencias_);
        configura(dialogoOcorrencias_, model::dialogoSaida(model::Exportacao::Ocorrencias));
    }
    return dialogoOcorrencias_;
}

QFileDialog* TfrmInicio::dialogoComprovante() {
    if (!dialogoComprovante_) {
        dialogoComprovante_ = new QFileDialog(this);
        dialogoComprovante_->setObjectName(QStringLiteral("dialogoComprovante"));
        dialogoComprovante_->setAcceptMode(QFileDialog::AcceptSave);
        dialogoComprovante_->setFileMode(QFileDialog::AnyFile);
        escondeCompletarAoFechar(dialogoComprovante_);
        listaTodosEmTodosOsArquivos(dialogoComprovante_);
        configura(dialogoComprovante_, model::dialogoSaida(model::Exportacao::Comprovante));
    }
    return dialogoComprovante_;
}

std::optional<QString> TfrmInicio::escolheArquivoComprovante(const QString& pasta) {
    return mostraDialogo(dialogoComprovante(), model::dialogoSaida(model::Exportacao::Comprovante), pasta);
}

std::optional<QString> TfrmInicio::escolheArquivoEntrada(model::Entrada qual, const QString& pasta) {
    return mostraDialogo(dialogoEntrada(), model::dialogoEntrada(qual), pasta);
}

std::optional<QString> TfrmInicio::escolheArquivoExportacao(const QString& pasta) {
    return mostraDialogo(dialogoExportacao(), model::dialogoSaida(model::Exportacao::Relatorio), pasta);
}

std::optional<QString> TfrmInicio::escolheArquivoOcorrencias(const QString& pasta) {
    return mostraDialogo(dialogoOcorrencias(), model::dialogoSaida(model::Exportacao::Ocorrencias), pasta);
}

void TfrmInicio::SpeedButton4Click() { modelo_->escolheArquivo(model::Entrada::Ativos); }

void TfrmInicio::SpeedButton3Click() { modelo_->escolheArquivo(model::Entrada::Saidas); }

void TfrmInicio::btnExportaClick() { modelo_->exporta(); }

void TfrmInicio::btnAjudaClick() { modelo_->ajuda(); }

int TfrmInicio::abreNoShell(const QString& caminho) {
    return platform::shellOpen(caminho.toStdString());
}

bool TfrmInicio::temPrograma(const QString& caminho) {
    return platform::hasProgramFor(caminho.toStdString());
}

void TfrmInicio::mostraMensagem(const QString& texto) {
    QMessageBox caixa(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), texto,
                      QMessageBox::Ok, this);
    caixa.exec();
}

void TfrmInicio::mostraErro(const QString& texto, const QString& detalhes) {
    // The details start hidden behind Qt's "Mostrar detalhes..." button, as
    // the Windows view's toggle.
    QMessageBox caixa(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), texto,
                      QMessageBox::Ok, this);
    if (!detalhes.isEmpty()) caixa.setDetailedText(detalhes);
    caixa.exec();
}

// ---------------------------------------------------------------------------

void configuraAplicacao() {
    QCoreApplication::setApplicationName(utf8(model::kTituloAplicacao));
    QApplication::setWindowIcon(iconeAplicacao());
}

QIcon iconeAplicacao() {
    QIcon icone;
    for (int lado : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap imagem(lado, lado);
        imagem.fill(Qt::transparent);
        QPainter p(&imagem);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(lado / 64.0, lado / 64.0);
        // A sheet of a table with a round seal that carries a check mark.
        QPainterPath folha;
        folha.moveTo(10, 4);
        folha.lineTo(40, 4);
        folha.lineTo(52, 16);
        folha.lineTo(52, 60);
        folha.lineTo(10, 60);
        folha.closeSubpath();
        p.setPen(QPen(QColor(0x1f, 0x3a, 0x5f), 2.5));
        p.setBrush(QColor(0xf4, 0xf7, 0xfb));
        p.drawPath(folha);
        p.setBrush(QColor(0xc9, 0xd6, 0xe8));
        p.drawPolygon(QPolygonF({QPointF(40, 4), QPointF(40, 16), QPointF(52, 16)}));
        p.setPen(QPen(QColor(0x5b, 0x7a, 0xa6), 3, Qt::SolidLine, Qt::RoundCap));
        for (int y : {24, 32, 40}) p.drawLine(QPointF(17, y), QPointF(44, y));
        p.setPen(QPen(Qt::white, 2.5));
        p.setBrush(QColor(0x2e, 0x8b, 0x57));
        p.drawEllipse(QPointF(45, 47), 15, 15);
        p.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath visto;
        visto.moveTo(38, 47);
        visto.lineTo(43, 53);
        visto.lineTo(53, 41);
        p.drawPath(visto);
        p.end();
        icone.addPixmap(imagem);
    }
    return icone;
}

} // namespace ledra::app
