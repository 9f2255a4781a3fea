// qvd.exe: the main window as a native Windows window, a view over the
// window model (app/model). The model holds the state and the commands; this
// file draws the controls of the layout table, passes the user's actions in
// and shows what the model asks for, on the window's thread.
#include "app/model/Disposicao.h"
#include "app/model/ModeloJanela.h"
#include "app/win32/Identificadores.h"
#include "platform/ShellOpener.h"
#include "platform/WideText_win.h"

#include <commctrl.h>
#include <commdlg.h>
#include <vssym32.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace ledra::app::win32 {
namespace {

using model::Controle;
using model::descricao;
using platform::win::narrow;
using platform::win::widen;

constexpr UINT kMsgPendencias = WM_APP + 1;
constexpr std::size_t kQuantosItens = model::kQuantosTipos;

int idDe(Controle c) {
    return c == Controle::btnOk ? IDOK : QVD_ID_PRIMEIRO_CONTROLE + static_cast<int>(c);
}

std::wstring texto(const char* utf8) { return widen(utf8); }

// One selection of the open or save dialog, kept between uses, so the dialog
// starts where the last choice left it.
struct Dialogo {
    OPENFILENAMEW ofn{};
    std::vector<wchar_t> nome = std::vector<wchar_t>(32768, L'\0');
    std::wstring titulo, extensao, pasta, filtro;
};

class Janela final : public model::VisaoJanela {
public:
    explicit Janela(HINSTANCE instancia) : instancia_(instancia), modelo_(*this) {}

    bool cria(int mostrar);
    HWND hwnd() const { return hwnd_; }

    // model::VisaoJanela
    void avisaPendencias() override { PostMessageW(hwnd_, kMsgPendencias, 0, 0); }
    void mostraMensagem(const std::string& t) override {
        MessageBoxW(hwnd_, widen(t).c_str(), texto(model::kTituloAplicacao).c_str(), MB_OK);
    }
    void mostraErro(const std::string& t, const std::string& detalhes) override {
        std::wstring corpo = widen(t);
        if (!detalhes.empty()) corpo += L"\n\n" + widen(detalhes);
        MessageBoxW(hwnd_, corpo.c_str(), texto(model::kTituloAplicacao).c_str(), MB_OK | MB_ICONERROR);
    }
    std::optional<std::string> escolheArquivoEntrada() override;
    std::optional<std::string> escolheArquivoSaida(model::Exportacao qual) override;
    void relatorioLimpo() override {
        SetWindowTextW(controle(Controle::edLog), L"");
        linhasMostradas_ = 0;
    }
    void linhaAcrescentada(const std::string& linha) override;
    void linhaSubstituida(int indice, const std::string& linha) override;
    void progresso(int posicao) override { SendMessageW(controle(Controle::ProgressBar), PBM_SETPOS, posicao, 0); }
    void caminhoDefinido(model::Entrada qual, const std::string& caminho) override {
        definindoTexto_ = true;
        SetWindowTextW(controle(qual == model::Entrada::Ativos ? Controle::edArqRisco : Controle::edArqSinistro),
                       widen(caminho).c_str());
        definindoTexto_ = false;
    }
    void habilita(const model::Habilitacao& h) override;
    int abreNoShell(const std::string& caminho) override { return platform::shellOpen(caminho); }
    bool temProgramaPara(const std::string& caminho) override { return platform::hasProgramFor(caminho); }

    static LRESULT CALLBACK procedimento(HWND, UINT, WPARAM, LPARAM);

private:
    LRESULT mensagem(UINT m, WPARAM w, LPARAM l);
    void criaControles();
    void aplicaEscala();
    void posiciona();
    int larguraTexto(HWND h, HFONT fonte = nullptr) const;
    void comando(int id, int notificacao);
    void menuRelatorio(LPARAM ondeTela);
    HWND controle(Controle c) const { return controles_[static_cast<std::size_t>(c)]; }
    int px(int pixels96) const { return model::escalado(pixels96, escala_); }
    SIZE tamanhoJanelaPara(int larguraCliente, int alturaCliente) const;

    HINSTANCE instancia_;
    HWND hwnd_ = nullptr;
    HWND dicas_ = nullptr;
    std::array<HWND, model::kQuantosControles> controles_{};
    std::array<HWND, kQuantosItens> itens_{};
    double escala_ = 1.0;
    HFONT fonteJanela_ = nullptr;
    HFONT fonteRelatorio_ = nullptr;
    std::vector<HIMAGELIST> imagens_;
    std::vector<HFONT> fontesBotoes_;
    Dialogo entrada_, exportacao_, ocorrencias_, comprovante_;
    int linhasMostradas_ = 0;
    bool definindoTexto_ = false;
    HWND focoAntesDaCritica_ = nullptr;
    model::ModeloJanela modelo_;
};

// ---------------------------------------------------------------------------

bool Janela::cria(int mostrar) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &Janela::procedimento;
    wc.hInstance = instancia_;
    wc.hIcon = LoadIconW(instancia_, MAKEINTRESOURCEW(QVD_ICONE_APLICACAO));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instancia_, MAKEINTRESOURCEW(QVD_ICONE_APLICACAO), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = QVD_CLASSE_JANELA;
    if (!RegisterClassExW(&wc)) return false;

    // The layout is drawn at 96 dpi and follows the screen's.
    HDC tela = GetDC(nullptr);
    escala_ = GetDeviceCaps(tela, LOGPIXELSY) / 96.0;
    ReleaseDC(nullptr, tela);

    const SIZE tamanho = tamanhoJanelaPara(px(model::kLarguraCliente), px(model::kAlturaCliente));
    // At its drawn place, moved in only as far as it takes to stay on the
    // screen's work area (a large dpi on a small screen).
    POINT canto{px(model::kEsquerdaJanela), px(model::kTopoJanela)};
    MONITORINFO monitor{sizeof monitor};
    if (GetMonitorInfoW(MonitorFromPoint(canto, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        const RECT& area = monitor.rcWork;
        canto.x = std::max(area.left, std::min(canto.x, area.right - tamanho.cx));
        canto.y = std::max(area.top, std::min(canto.y, area.bottom - tamanho.cy));
    }
    // No WS_CLIPCHILDREN: a themed group box draws its frame only, over the
    // face the window paints beneath it.
    hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT, QVD_CLASSE_JANELA, texto(model::kTituloJanela).c_str(),
                            WS_OVERLAPPEDWINDOW, canto.x, canto.y, tamanho.cx, tamanho.cy, nullptr, nullptr,
                            instancia_, this);
    if (!hwnd_) return false;
    ShowWindow(hwnd_, mostrar);
    UpdateWindow(hwnd_);
    return true;
}

SIZE Janela::tamanhoJanelaPara(int larguraCliente, int alturaCliente) const {
    RECT r{0, 0, larguraCliente, alturaCliente};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CONTROLPARENT);
    return {r.right - r.left, r.bottom - r.top};
}

void Janela::criaControles() {
    const auto cria = [this](Controle c, const wchar_t* classe, DWORD estilo, DWORD estiloEx = 0) {
        const auto& d = descricao(c);
        HWND h = CreateWindowExW(estiloEx, classe, widen(d.legenda).c_str(), WS_CHILD | WS_VISIBLE | estilo, 0, 0, 0, 0,
                                 hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(idDe(c))), instancia_, nullptr);
        controles_[static_cast<std::size_t>(c)] = h;
        return h;
    };
    // Created in the Tab key's order (the model's kOrdemTab): a child window
    // goes below its older siblings, and the keyboard walks them top down.
    cria(Controle::edArqRisco, WC_EDITW, WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    cria(Controle::edArqSinistro, WC_EDITW, WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    cria(Controle::btnOk, WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON);
    cria(Controle::btnFechar, WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON);
    HWND log = cria(Controle::edLog, WC_EDITW,
                    WS_TABSTOP | WS_GROUP | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL |
                        ES_AUTOVSCROLL | ES_NOHIDESEL,
                    WS_EX_CLIENTEDGE);
    cria(Controle::btnExporta, WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON);
    cria(Controle::btnAjuda, WC_BUTTONW, WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_ICON);
    cria(Controle::rgTipoArquivo, WC_BUTTONW, WS_GROUP | BS_GROUPBOX);
    for (std::size_t i = 0; i < kQuantosItens; ++i) {
        // The group's first item takes the Tab key (with none chosen yet, the
        // group is reached through it); the arrows move inside the group.
        const DWORD estilo = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_TABSTOP | WS_GROUP : 0);
        itens_[i] = CreateWindowExW(0, WC_BUTTONW, widen(model::itemTipo(i)).c_str(), estilo, 0, 0, 0, 0, hwnd_,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(QVD_ID_ITEM_TIPO + i)), instancia_,
                                    nullptr);
    }
    // No focus for these: the labels, the two flat file buttons, the bar.
    cria(Controle::Label3, WC_STATICW, WS_GROUP | SS_NOPREFIX);
    cria(Controle::Label4, WC_STATICW, SS_NOPREFIX);
    cria(Controle::SpeedButton4, WC_BUTTONW, BS_PUSHBUTTON | BS_ICON | BS_FLAT);
    cria(Controle::SpeedButton3, WC_BUTTONW, BS_PUSHBUTTON | BS_ICON | BS_FLAT);
    HWND barra = cria(Controle::ProgressBar, PROGRESS_CLASSW, PBS_VERTICAL | PBS_SMOOTH);
    SendMessageW(barra, PBM_SETRANGE32, 0, 100);
    SendMessageW(barra, PBM_SETPOS, 0, 0);

    // The report area: no size limit, lines never wrap (ES_AUTOHSCROLL).
    SendMessageW(log, EM_SETLIMITTEXT, 0, 0);
    SetWindowSubclass(log, [](HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR dados) -> LRESULT {
        if (m == WM_CONTEXTMENU) {
            reinterpret_cast<Janela*>(dados)->menuRelatorio(l);
            return 0;
        }
        return DefSubclassProc(h, m, w, l);
    }, 1, reinterpret_cast<DWORD_PTR>(this));

    // The hints.
    dicas_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instancia_,
                             nullptr);
    for (const auto& d : model::controles()) {
        if (!*d.dica) continue;
        std::wstring dica = widen(d.dica);
        TOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = hwnd_;
        ti.uId = reinterpret_cast<UINT_PTR>(controle(d.id));
        ti.lpszText = dica.data();  // copied by the control
        SendMessageW(dicas_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }

    // The dialogs, set up once.
    auto prepara = [this](Dialogo& d) {
        d.ofn.lStructSize = sizeof d.ofn;
        d.ofn.hwndOwner = hwnd_;
        d.ofn.lpstrFile = d.nome.data();
        d.ofn.nMaxFile = static_cast<DWORD>(d.nome.size());
        d.ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY;
    };
    prepara(entrada_);
    prepara(exportacao_);
    exportacao_.titulo = texto(model::kTituloExportacao);
    exportacao_.extensao = texto(model::kExtensaoExportacao);
    exportacao_.pasta = texto(model::kPastaInicialExportacao);
    exportacao_.ofn.lpstrTitle = exportacao_.titulo.c_str();
    exportacao_.ofn.lpstrDefExt = exportacao_.extensao.c_str();
    exportacao_.ofn.lpstrInitialDir = exportacao_.pasta.c_str();
    const std::wstring inicial = texto(model::kNomeInicialExportacao);
    std::copy(inicial.begin(), inicial.end(), exportacao_.nome.begin());
    prepara(ocorrencias_);
    ocorrencias_.titulo = texto(model::kTituloOcorrencias);
    ocorrencias_.extensao = texto(model::kExtensaoOcorrencias);
    // A filter is a list of names and patterns, each ended by a zero.
    ocorrencias_.filtro = texto(model::kTipoOcorrencias) + L'\0' + texto(model::kPadraoOcorrencias) + L'\0' + L'\0';
    ocorrencias_.ofn.lpstrTitle = ocorrencias_.titulo.c_str();
    ocorrencias_.ofn.lpstrDefExt = ocorrencias_.extensao.c_str();
    ocorrencias_.ofn.lpstrFilter = ocorrencias_.filtro.c_str();
    const std::wstring nomeOcorrencias = texto(model::kNomeInicialOcorrencias);
    std::copy(nomeOcorrencias.begin(), nomeOcorrencias.end(), ocorrencias_.nome.begin());
    prepara(comprovante_);
    comprovante_.titulo = texto(model::kTituloComprovante);
    comprovante_.extensao = texto(model::kExtensaoComprovante);
    comprovante_.filtro = texto(model::kTipoComprovante) + L'\0' + texto(model::kPadraoComprovante) + L'\0'
                          + texto(model::kTipoTodosArquivos) + L'\0' + texto(model::kPadraoTodosArquivos) + L'\0'
                          + L'\0';
    comprovante_.ofn.lpstrTitle = comprovante_.titulo.c_str();
    comprovante_.ofn.lpstrDefExt = comprovante_.extensao.c_str();
    comprovante_.ofn.lpstrFilter = comprovante_.filtro.c_str();
    const std::wstring nomeComprovante = texto(model::kNomeInicialComprovante);
    std::copy(nomeComprovante.begin(), nomeComprovante.end(), comprovante_.nome.begin());

    aplicaEscala();
    SetFocus(controle(Controle::edArqRisco));
}

// Fonts and pictures at the screen's dpi.
void Janela::aplicaEscala() {
    const int dpi = static_cast<int>(escala_ * 96 + 0.5);
    const auto fonte = [dpi](const wchar_t* familia, DWORD passo, int decimosDePonto = 80) {
        return CreateFontW(-MulDiv(decimosDePonto, dpi, 720), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, passo, familia);
    };
    HFONT janela = fonte(L"MS Sans Serif", DEFAULT_PITCH | FF_SWISS);
    // Fixed pitch whatever stands in for "Courier New" where it is missing:
    // the report's columns line up only then.
    HFONT relatorio = fonte(L"Courier New", FIXED_PITCH | FF_MODERN);
    for (HWND h : controles_) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(janela), FALSE);
    for (HWND h : itens_) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(janela), FALSE);
    SendMessageW(controle(Controle::edLog), WM_SETFONT, reinterpret_cast<WPARAM>(relatorio), FALSE);
    if (fonteJanela_) DeleteObject(fonteJanela_);
    if (fonteRelatorio_) DeleteObject(fonteRelatorio_);
    fonteJanela_ = janela;
    fonteRelatorio_ = relatorio;

    // Each button's picture as an image list of the six states a push
    // button draws (normal, hot, pressed, disabled, default, stylus hot),
    // the disabled one the greyed picture of the resources. With a single
    // icon (BM_SETIMAGE) the button greys it itself, and draws an icon with
    // an alpha channel as a grey square.
    std::vector<HIMAGELIST> antigas;
    antigas.swap(imagens_);
    const auto poe = [&](Controle c, int recurso, int lado, bool comLegenda) {
        BUTTON_IMAGELIST b{};
        if (lado > 0) {
            b.himl = ImageList_Create(lado, lado, ILC_COLOR32, 6, 0);
            const auto carrega = [&](int r) {
                return static_cast<HICON>(LoadImageW(instancia_, MAKEINTRESOURCEW(r), IMAGE_ICON, lado, lado, 0));
            };
            HICON normal = carrega(recurso), cinza = carrega(recurso + QVD_ICONE_CINZA);
            for (int estado = PBS_NORMAL; estado <= PBS_DEFAULTED + 1; ++estado)  // + 1: PBS_STYLUSHOT
                ImageList_AddIcon(b.himl, estado == PBS_DISABLED ? cinza : normal);
            DestroyIcon(normal);
            DestroyIcon(cinza);
            imagens_.push_back(b.himl);
        }
        // Beside a caption the picture sits at the button's left, the
        // caption centred in the rest; alone, in the middle.
        b.margin = comLegenda ? RECT{px(4), 0, px(2), 0} : RECT{};
        b.uAlign = comLegenda ? BUTTON_IMAGELIST_ALIGN_LEFT : BUTTON_IMAGELIST_ALIGN_CENTER;
        SendMessageW(controle(c), BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&b));
        InvalidateRect(controle(c), nullptr, TRUE);
    };
    poe(Controle::SpeedButton4, QVD_ICONE_PASTA, px(16), false);
    poe(Controle::SpeedButton3, QVD_ICONE_PASTA, px(16), false);
    poe(Controle::btnAjuda, QVD_ICONE_AJUDA, px(16), false);
    // A caption keeps its picture only where both fit inside the button with
    // its margins (the picture's, and the frame's 3 pixels each side), never
    // edge to edge, as in the Qt view: the picture is made smaller, then the
    // caption's font, and as a last resort the picture goes.
    std::vector<HFONT> fontesAntigas;
    fontesAntigas.swap(fontesBotoes_);
    for (const auto& [c, recurso] : {std::pair{Controle::btnOk, QVD_ICONE_CRITICAR},
                                     {Controle::btnExporta, QVD_ICONE_EXPORTA}, {Controle::btnFechar, QVD_ICONE_FECHAR}}) {
        HFONT menor = nullptr;
        int lado = 0;
        for (int decimos = 80; decimos >= 65; decimos -= 5) {
            if (decimos < 80) {
                if (menor) DeleteObject(menor);
                menor = fonte(L"MS Sans Serif", DEFAULT_PITCH | FF_SWISS, decimos);
            }
            const int livre = px(descricao(c).desenho.width) - larguraTexto(controle(c), menor) - px(4) - px(2) - 2 * px(3);
            lado = livre >= px(16) && !menor ? px(16) : livre >= px(12) ? px(12) : 0;
            if (lado) break;
        }
        if (lado && menor) {
            SendMessageW(controle(c), WM_SETFONT, reinterpret_cast<WPARAM>(menor), FALSE);
            fontesBotoes_.push_back(menor);
        } else if (menor) {
            DeleteObject(menor);
        }
        poe(c, recurso, lado, true);
    }
    for (HFONT f : fontesAntigas) DeleteObject(f);
    for (HIMAGELIST l : antigas) ImageList_Destroy(l);
}

int Janela::larguraTexto(HWND h, HFONT fonte) const {
    std::wstring t(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
    t.resize(static_cast<std::size_t>(GetWindowTextW(h, t.data(), static_cast<int>(t.size()))));
    HDC dc = GetDC(h);
    HGDIOBJ antiga = SelectObject(dc, fonte ? fonte : fonteJanela_);
    SIZE s{};
    GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &s);
    SelectObject(dc, antiga);
    ReleaseDC(h, dc);
    return s.cx + px(2);
}

void Janela::posiciona() {
    RECT cliente;
    GetClientRect(hwnd_, &cliente);
    HDWP lote = BeginDeferWindowPos(model::kQuantosControles + static_cast<int>(kQuantosItens));
    for (const auto& d : model::controles()) {
        model::Retangulo r = model::posiciona(d.id, cliente.right, cliente.bottom, escala_);
        // A label is never narrower than its caption in the font at hand.
        if (d.id == Controle::Label3 || d.id == Controle::Label4) r.width = std::max(r.width, larguraTexto(controle(d.id)));
        lote = DeferWindowPos(lote, controle(d.id), nullptr, r.left, r.top, r.width, r.height,
                              SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The four items in four columns inside the group's frame, below its
    // caption, each ending short of the next column.
    const model::Retangulo grupo = model::posiciona(Controle::rgTipoArquivo, cliente.right, cliente.bottom, escala_);
    const int coluna = (grupo.width - px(10)) / static_cast<int>(kQuantosItens);
    const int alto = px(17);
    const int topo = grupo.top + px(13) + (grupo.height - px(13) - px(2) - alto) / 2;
    // An item is as wide as its round button and text (a themed button
    // leaves the rest of its rectangle unpainted), within its column.
    for (std::size_t i = 0; i < kQuantosItens; ++i)
        lote = DeferWindowPos(lote, itens_[i], nullptr, grupo.left + px(8) + static_cast<int>(i) * coluna, topo,
                              std::min(coluna - px(6), larguraTexto(itens_[i]) + px(18)), alto,
                              SWP_NOZORDER | SWP_NOACTIVATE);
    EndDeferWindowPos(lote);
}

// ---------------------------------------------------------------------------
// The report area.

void Janela::linhaAcrescentada(const std::string& linha) {
    HWND log = controle(Controle::edLog);
    const LRESULT fim = GetWindowTextLengthW(log);
    SendMessageW(log, EM_SETSEL, fim, fim);
    const std::wstring t = (linhasMostradas_++ > 0 ? L"\r\n" : L"") + widen(linha);
    SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(t.c_str()));
    // The last line written stays in view.
    SendMessageW(log, EM_SCROLLCARET, 0, 0);
}

void Janela::linhaSubstituida(int indice, const std::string& linha) {
    HWND log = controle(Controle::edLog);
    const LRESULT inicio = SendMessageW(log, EM_LINEINDEX, indice, 0);
    if (inicio < 0) return;
    const LRESULT tamanho = SendMessageW(log, EM_LINELENGTH, inicio, 0);
    SendMessageW(log, EM_SETSEL, inicio, inicio + tamanho);
    const std::wstring t = widen(linha);
    SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(t.c_str()));
}

// The report area's context menu: the edit control's own commands that fit
// a read-only text, and the record-level listing's export.
void Janela::menuRelatorio(LPARAM ondeTela) {
    HWND log = controle(Controle::edLog);
    POINT p{GET_X_LPARAM(ondeTela), GET_Y_LPARAM(ondeTela)};
    if (p.x == -1 && p.y == -1) {  // from the keyboard
        RECT r;
        GetWindowRect(log, &r);
        p = {r.left + px(8), r.top + px(8)};
    }
    DWORD inicio = 0, fim = 0;
    SendMessageW(log, EM_GETSEL, reinterpret_cast<WPARAM>(&inicio), reinterpret_cast<LPARAM>(&fim));
    constexpr UINT kCopiar = 1, kSelecionarTudo = 2;
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | (inicio == fim ? MF_GRAYED : 0), kCopiar, L"&Copiar");
    AppendMenuW(menu, MF_STRING, kSelecionarTudo, L"Selecionar &tudo");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | (modelo_.habilitacao().exportarOcorrencias ? 0 : MF_GRAYED),
                QVD_ID_MENU_OCORRENCIAS, texto(model::kMenuExportaOcorrencias).c_str());
    // The receipt is offered only for a run that reached a verdict.
    if (modelo_.habilitacao().salvarComprovante)
        AppendMenuW(menu, MF_STRING, QVD_ID_MENU_COMPROVANTE, texto(model::kMenuSalvaComprovante).c_str());
    const UINT escolha = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, p.x, p.y, 0, hwnd_, nullptr);
    DestroyMenu(menu);
    if (escolha == kCopiar) SendMessageW(log, WM_COPY, 0, 0);
    else if (escolha == kSelecionarTudo) SendMessageW(log, EM_SETSEL, 0, -1);
    else if (escolha == QVD_ID_MENU_OCORRENCIAS || escolha == QVD_ID_MENU_COMPROVANTE)
        comando(static_cast<int>(escolha), 0);
}

// ---------------------------------------------------------------------------
// Dialogs.

namespace {
std::optional<std::string> mostra(Dialogo& d, bool salvar) {
    d.ofn.lpstrFile = d.nome.data();
    const BOOL ok = salvar ? GetSaveFileNameW(&d.ofn) : GetOpenFileNameW(&d.ofn);
    if (!ok) return std::nullopt;
    return narrow(d.nome.data());
}
} // namespace

std::optional<std::string> Janela::escolheArquivoEntrada() { return mostra(entrada_, false); }

std::optional<std::string> Janela::escolheArquivoSaida(model::Exportacao qual) {
    switch (qual) {
    case model::Exportacao::Relatorio: return mostra(exportacao_, true);
    case model::Exportacao::Ocorrencias: return mostra(ocorrencias_, true);
    case model::Exportacao::Comprovante: return mostra(comprovante_, true);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------

void Janela::habilita(const model::Habilitacao& h) {
    // The control about to be disabled may hold the focus: it comes back to
    // it after the run.
    if (!h.criticar) focoAntesDaCritica_ = GetFocus();
    for (Controle c : {Controle::edArqRisco, Controle::edArqSinistro, Controle::SpeedButton4, Controle::SpeedButton3,
                       Controle::rgTipoArquivo})
        EnableWindow(controle(c), h.entradas);
    for (HWND item : itens_) EnableWindow(item, h.entradas);
    EnableWindow(controle(Controle::btnOk), h.criticar);
    EnableWindow(controle(Controle::btnExporta), h.exportar);
    if (h.criticar && focoAntesDaCritica_ && IsWindowEnabled(focoAntesDaCritica_)) {
        SetFocus(focoAntesDaCritica_);
        focoAntesDaCritica_ = nullptr;
    }
}

void Janela::comando(int id, int notificacao) {
    if (id >= QVD_ID_ITEM_TIPO && id < QVD_ID_ITEM_TIPO + static_cast<int>(kQuantosItens)) {
        if (notificacao == BN_CLICKED) modelo_.defineTipo(id - QVD_ID_ITEM_TIPO);
        return;
    }
    if (id == idDe(Controle::edArqRisco) || id == idDe(Controle::edArqSinistro)) {
        if (notificacao != EN_CHANGE || definindoTexto_) return;
        HWND e = GetDlgItem(hwnd_, id);
        std::wstring t(static_cast<std::size_t>(GetWindowTextLengthW(e)) + 1, L'\0');
        t.resize(static_cast<std::size_t>(GetWindowTextW(e, t.data(), static_cast<int>(t.size()))));
        modelo_.defineCaminho(id == idDe(Controle::edArqRisco) ? model::Entrada::Ativos : model::Entrada::Saidas,
                              narrow(t));
        return;
    }
    if (id == QVD_ID_MENU_OCORRENCIAS) {  // the report area's menu
        modelo_.exportaOcorrencias();
        return;
    }
    if (id == QVD_ID_MENU_COMPROVANTE) {
        modelo_.salvaComprovante();
        return;
    }
    if (notificacao != BN_CLICKED) return;
    if (id == idDe(Controle::btnOk)) {
        // Enter reaches here as IDOK also when "&Criticar" is disabled.
        if (IsWindowEnabled(controle(Controle::btnOk))) modelo_.critica();
    } else if (id == idDe(Controle::btnExporta)) {
        modelo_.exporta();
    } else if (id == idDe(Controle::btnAjuda)) {
        modelo_.ajuda();
    } else if (id == idDe(Controle::btnFechar)) {
        PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    } else if (id == idDe(Controle::SpeedButton4)) {
        modelo_.escolheArquivo(model::Entrada::Ativos);
    } else if (id == idDe(Controle::SpeedButton3)) {
        modelo_.escolheArquivo(model::Entrada::Saidas);
    }
}

LRESULT CALLBACK Janela::procedimento(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCCREATE) {
        auto* j = static_cast<Janela*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        j->hwnd_ = h;
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(j));
    }
    auto* j = reinterpret_cast<Janela*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    return j ? j->mensagem(m, w, l) : DefWindowProcW(h, m, w, l);
}

LRESULT Janela::mensagem(UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_CREATE:
        criaControles();
        posiciona();
        return 0;
    case WM_SIZE:
        posiciona();
        return 0;
    case WM_GETMINMAXINFO: {
        // Nothing overlaps down to this size: the right-hand buttons stop at
        // the width drawn, the report keeps room for a few lines.
        const auto minimo = model::tamanhoMinimoCliente(escala_);
        const SIZE s = tamanhoJanelaPara(minimo.largura, minimo.altura);
        auto* mm = reinterpret_cast<MINMAXINFO*>(l);
        mm->ptMinTrackSize = {s.cx, s.cy};
        return 0;
    }
    case WM_DPICHANGED: {
        escala_ = HIWORD(w) / 96.0;
        aplicaEscala();
        const auto* r = reinterpret_cast<const RECT*>(l);
        SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        posiciona();
        return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        // The read-only report keeps the colour of a text; the labels, the
        // radio items and the group the window's face.
        const bool relatorio = reinterpret_cast<HWND>(l) == controle(Controle::edLog);
        const int cor = relatorio ? COLOR_WINDOW : COLOR_BTNFACE;
        SetBkColor(reinterpret_cast<HDC>(w), GetSysColor(cor));
        SetTextColor(reinterpret_cast<HDC>(w), GetSysColor(relatorio ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(cor));
    }
    case WM_PRINTCLIENT: {
        // Themed buttons draw their parent's background through this: the
        // face colour, not an unpainted (black) rectangle.
        RECT r;
        GetClientRect(hwnd_, &r);
        FillRect(reinterpret_cast<HDC>(w), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 0;
    }
    case WM_COMMAND:
        comando(LOWORD(w), HIWORD(w));
        return 0;
    case kMsgPendencias:
        modelo_.processaPendentes();
        return 0;
    case WM_CLOSE:
        // A run under way stops at its next block; the window goes at once.
        modelo_.fecha();
        DestroyWindow(hwnd_);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd_, m, w, l);
}

} // namespace
} // namespace ledra::app::win32

int WINAPI wWinMain(HINSTANCE instancia, HINSTANCE, PWSTR, int mostrar) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    ledra::app::win32::Janela janela(instancia);
    if (!janela.cria(mostrar)) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // The keyboard as in a dialog: Tab, the arrows in the radio group,
        // Enter for the default button, Alt with the access keys.
        if (IsDialogMessageW(janela.hwnd(), &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
