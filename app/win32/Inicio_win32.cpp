// qvd.exe: the main window as a native Windows window, a view over the
// window model (app/model). The model holds the state and the commands; this
// file draws the controls of the layout table, passes the user's actions in
// and shows what the model asks for, on the window's thread.
#include "app/model/Dialogos.h"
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

// The buffer a file dialog writes its file name into.
struct Dialogo {
    std::vector<wchar_t> nome = std::vector<wchar_t>(32768, L'\0');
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
    void mostraErro(const model::CaixaErro& erro) override;
    std::optional<std::string> escolheArquivoEntrada(model::Entrada qual, const std::string& pasta) override;
    std::optional<std::string> escolheArquivoSaida(model::Exportacao qual, const std::string& pasta) override;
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
    void paradaDoGrupoTipo(int tipoEscolhido);
    HWND controle(Controle c) const { return controles_[static_cast<std::size_t>(c)]; }
    int px(int pixels96) const { return model::escalado(pixels96, escala_); }
    std::optional<std::string> mostraDialogo(const model::DescricaoDialogo& d, const std::string& pasta, bool salvar);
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
    Dialogo dialogo_;
    int linhasMostradas_ = 0;
    bool definindoTexto_ = false;
    HWND focoAntesDaCritica_ = nullptr;
    model::ModeloJanela modelo_;
};

// ---------------------------------------------------------------------------

// Wine's task dialog sizes its details toggle to the caption alone and then
// draws the caption after the toggle's arrow, so the caption wraps and its
// second word is cut off. The toggle is widened by what the arrow takes.
// Windows draws its toggle itself, with no such child window: nothing to do.
void alargaAlternador(HWND caixa) {
    for (HWND h = GetWindow(caixa, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        wchar_t classe[16];
        if (!GetClassNameW(h, classe, 16) || lstrcmpiW(classe, L"Button") != 0) continue;
        if ((GetWindowLongW(h, GWL_STYLE) & BS_TYPEMASK) != BS_OWNERDRAW) continue;
        HDC dc = GetDC(h);
        HGDIOBJ antiga = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)));
        int largura = 0;
        SIZE t{}, zero{};
        for (const char* legenda : {model::kMostrarDetalhes, model::kOcultarDetalhes}) {
            const std::wstring l = texto(legenda);
            if (GetTextExtentPoint32W(dc, l.c_str(), static_cast<int>(l.size()), &t)) largura = std::max<int>(largura, t.cx);
        }
        GetTextExtentPoint32W(dc, L"0", 1, &zero);
        SelectObject(dc, antiga);
        ReleaseDC(h, dc);
        RECT r;
        GetWindowRect(h, &r);
        // The arrow is about as wide as the toggle is high; then half a digit.
        const int precisa = largura + (r.bottom - r.top) + zero.cx;
        if (r.right - r.left < precisa)
            SetWindowPos(h, nullptr, 0, 0, precisa, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Over the middle of the window, within the screen's work area: where
// Windows puts the box, and wine only the first of a process's task dialogs.
void centraNaJanela(HWND caixa) {
    HWND dona = GetWindow(caixa, GW_OWNER);
    RECT j, c;
    if (!dona || !GetWindowRect(dona, &j) || !GetWindowRect(caixa, &c)) return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(dona, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const RECT& area = monitor.rcWork;
    const int w = c.right - c.left, h = c.bottom - c.top;
    const int x = std::clamp<int>((j.left + j.right - w) / 2, area.left, std::max<int>(area.left, area.right - w));
    const int y = std::clamp<int>((j.top + j.bottom - h) / 2, area.top, std::max<int>(area.top, area.bottom - h));
    SetWindowPos(caixa, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HRESULT CALLBACK avisoCaixaErro(HWND caixa, UINT aviso, WPARAM, LPARAM, LONG_PTR) {
    if (aviso == TDN_CREATED) centraNaJanela(caixa);
    // Wine lays the box out again when the details first open.
    if (aviso == TDN_CREATED || aviso == TDN_EXPANDO_BUTTON_CLICKED) alargaAlternador(caixa);
    return S_OK;
}

// The error box as the Qt view's: the text, and the details (the place, the
// reason) behind a toggle, hidden until asked for. A task dialog, which the
// common controls 6 of the manifest provide; where it cannot be shown, the
// plain box with the details under the text, so the error still reaches the
// user whole.
void Janela::mostraErro(const model::CaixaErro& erro) {
    const std::wstring titulo = texto(model::kTituloAplicacao), corpo = widen(erro.texto),
                       detalhes = widen(erro.detalhes()), mostrar = texto(model::kMostrarDetalhes),
                       ocultar = texto(model::kOcultarDetalhes);
    TASKDIALOGCONFIG c{};
    c.cbSize = sizeof c;
    c.hwndParent = hwnd_;
    c.hInstance = instancia_;
    // Esc and the caption's close button end it as OK does, as they end the
    // message box.
    c.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW | TDF_SIZE_TO_CONTENT;
    c.dwCommonButtons = TDCBF_OK_BUTTON;
    c.pszWindowTitle = titulo.c_str();
    c.pszMainIcon = TD_ERROR_ICON;
    c.pszContent = corpo.c_str();
    if (!detalhes.empty()) {
        c.pszExpandedInformation = detalhes.c_str();
        c.pszCollapsedControlText = mostrar.c_str();
        c.pszExpandedControlText = ocultar.c_str();
    }
    c.pfCallback = &avisoCaixaErro;
    if (SUCCEEDED(TaskDialogIndirect(&c, nullptr, nullptr, nullptr))) return;
    const std::wstring tudo = detalhes.empty() ? corpo : corpo + L"\n\n" + detalhes;
    MessageBoxW(hwnd_, tudo.c_str(), titulo.c_str(), MB_OK | MB_ICONERROR);
}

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
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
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
        // The group's first item starts it and, while none is chosen, is its
        // Tab stop (paradaDoGrupoTipo); the arrows move inside the group.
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
        if (m == WM_GETDLGCODE) {
            // A multi-line edit asks for every key. Under the window's
            // dialog keyboard it would then keep Tab (handing it to a parent
            // that is no dialog, so the focus stayed here) and turn Esc into
            // a close of its parent, the report gone with it. Tab and Esc go
            // to the window's keyboard instead: Tab moves on, Esc is nothing.
            LRESULT codigo = DefSubclassProc(h, m, w, l);
            const auto* msg = reinterpret_cast<const MSG*>(l);
            if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR)
                && (msg->wParam == VK_TAB || msg->wParam == VK_ESCAPE))
                codigo &= ~(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | DLGC_WANTTAB);
            return codigo;
        }
        // Esc reaching the edit by any other way closes nothing either.
        if ((m == WM_KEYDOWN || m == WM_CHAR) && w == VK_ESCAPE) return 0;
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

// A dialog as the model describes it. The folder it starts in goes in as
// the path of the name it starts with: Windows takes lpstrInitialDir only
// when it differs from the first one the program ever passed, and otherwise
// starts in the last folder used by any of its dialogs (the last export's,
// for the open dialog).
std::optional<std::string> Janela::mostraDialogo(const model::DescricaoDialogo& d, const std::string& pasta,
                                                  bool salvar) {
    const std::wstring titulo = widen(d.titulo), extensao = widen(d.extensao);
    // A list of names and patterns, each ended by a zero, and a zero after all.
    std::wstring tipos;
    for (const model::TipoArquivo& t : d.tipos) tipos += widen(t.nome) + L'\0' + widen(t.padrao) + L'\0';
    tipos += L'\0';
    std::wstring inicial = widen(d.nomeInicial);
    if (!pasta.empty()) {
        std::wstring p = widen(pasta);
        if (p.back() != L'\\' && p.back() != L'/') p += L'\\';
        inicial = p + inicial;
    }
    std::fill(dialogo_.nome.begin(), dialogo_.nome.end(), L'\0');
    std::copy(inicial.begin(), inicial.end(), dialogo_.nome.begin());

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd_;
    ofn.lpstrFilter = tipos.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = dialogo_.nome.data();
    ofn.nMaxFile = static_cast<DWORD>(dialogo_.nome.size());
    ofn.lpstrTitle = titulo.c_str();
    ofn.lpstrDefExt = extensao.empty() ? nullptr : extensao.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY;
    const BOOL ok = salvar ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    if (!ok) return std::nullopt;
    return narrow(dialogo_.nome.data());
}

std::optional<std::string> Janela::escolheArquivoEntrada(model::Entrada qual, const std::string& pasta) {
    return mostraDialogo(model::dialogoEntrada(qual), pasta, false);
}

std::optional<std::string> Janela::escolheArquivoSaida(model::Exportacao qual, const std::string& pasta) {
    return mostraDialogo(model::dialogoSaida(qual), pasta, true);
}

// ---------------------------------------------------------------------------

// The kind group is one Tab stop (model::itemComParada). The group's first
// item starts the group (WS_GROUP), whichever takes the stop.
void Janela::paradaDoGrupoTipo(int tipoEscolhido) {
    const std::size_t parada = model::itemComParada(tipoEscolhido);
    for (std::size_t i = 0; i < kQuantosItens; ++i) {
        const LONG_PTR estilo = GetWindowLongPtrW(itens_[i], GWL_STYLE);
        SetWindowLongPtrW(itens_[i], GWL_STYLE, i == parada ? estilo | WS_TABSTOP : estilo & ~WS_TABSTOP);
    }
}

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
    // Esc: the dialog keyboard's cancel. The window has nothing to cancel,
    // and only "&Fechar" or the frame's close end it.
    if (id == IDCANCEL) return;
    if (id >= QVD_ID_ITEM_TIPO && id < QVD_ID_ITEM_TIPO + static_cast<int>(kQuantosItens)) {
        if (notificacao == BN_CLICKED) {
            modelo_.defineTipo(id - QVD_ID_ITEM_TIPO);
            paradaDoGrupoTipo(id - QVD_ID_ITEM_TIPO);
        }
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
