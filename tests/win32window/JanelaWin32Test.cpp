// qvd.exe worked from outside, as a user would, through its window messages:
// the window found by its class and caption, the edit texts set, the radio
// item and "&Criticar" clicked, the message boxes read and closed, the report
// area's lines read back and compared with what qvd-critica.exe reports on the
// same files; the export through its save dialog, the help through the shell
// with stand-in openers. Needs a display (under wine, a virtual X server).
#include "app/model/Dialogos.h"
#include "app/model/Disposicao.h"
#include "app/model/ModeloJanela.h"
#include "app/win32/Identificadores.h"
#include "platform/ExecutableFolder.h"
#include "platform/Regional.h"
#include "platform/Sha256.h"
#include "platform/WideText_win.h"
#include "tests/appmodel/Submissao.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace ledra::test {
namespace {

namespace fs = std::filesystem;
using app::model::Controle;
using platform::win::narrow;
using platform::win::widen;
using namespace std::chrono_literals;

const fs::path kPastaBin = utf8Path(platform::executableFolder());

int idDe(Controle c) { return c == Controle::btnOk ? IDOK : QVD_ID_PRIMEIRO_CONTROLE + static_cast<int>(c); }

std::wstring textoDe(HWND h) {
    const LRESULT n = SendMessageW(h, WM_GETTEXTLENGTH, 0, 0);
    std::wstring t(static_cast<std::size_t>(n) + 1, L'\0');
    t.resize(static_cast<std::size_t>(SendMessageW(h, WM_GETTEXT, t.size(), reinterpret_cast<LPARAM>(t.data()))));
    return t;
}

// The child windows of a box, in the order it made them.
std::vector<HWND> filhosDe(HWND caixa) {
    std::vector<HWND> filhos;
    EnumChildWindows(
        caixa,
        [](HWND h, LPARAM l) {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&filhos));
    return filhos;
}

bool daClasse(HWND h, const wchar_t* classe) {
    wchar_t nome[64];
    return GetClassNameW(h, nome, 64) > 0 && _wcsicmp(nome, classe) == 0;
}

// The text a box shows: a message box's static text, or the first visible
// label of a task dialog (under wine, static controls of its own making).
std::wstring textoDaCaixa(HWND caixa) {
    if (HWND estatico = GetDlgItem(caixa, 0xFFFF)) return textoDe(estatico);
    for (HWND h : filhosDe(caixa))
        if (daClasse(h, L"Static") && IsWindowVisible(h) && GetWindowTextLengthW(h) > 0) return textoDe(h);
    return {};
}

std::vector<std::string> linhasDe(const std::wstring& texto) {
    std::vector<std::string> linhas;
    if (texto.empty()) return linhas;
    std::size_t inicio = 0;
    for (std::size_t fim; (fim = texto.find(L"\r\n", inicio)) != std::wstring::npos; inicio = fim + 2)
        linhas.push_back(narrow(texto.substr(inicio, fim - inicio)));
    linhas.push_back(narrow(texto.substr(inicio)));
    return linhas;
}

// The clock lines are the only ones that may differ between two runs.
std::vector<std::string> semRelogio(std::vector<std::string> linhas) {
    for (auto& l : linhas)
        for (const char* prefixo : {"In\xC3\xAD" "cio do processamento: ", "Fim do processamento: "})
            if (l.rfind(prefixo, 0) == 0) l = std::string(prefixo) + "<hora>";
    return linhas;
}

bool espera(const std::function<bool()>& pronto, std::chrono::milliseconds limite = 30s) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fim) {
        if (pronto()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return pronto();
}

// Pixels of the screen or of a drawing, top down, as 0xRRGGBB.
struct Imagem {
    int largura = 0, altura = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t em(int x, int y) const { return px[static_cast<std::size_t>(y * largura + x)]; }
};

int canal(std::uint32_t c, int i) { return static_cast<int>((c >> (8 * i)) & 0xFF); }
int distancia(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(canal(a, i) - canal(b, i)));
    return d;
}
int saturacao(std::uint32_t c) {
    const int r = canal(c, 2), g = canal(c, 1), b = canal(c, 0);
    return std::max({r, g, b}) - std::min({r, g, b});
}

// Draws into a 32-bit DIB of w x h and keeps its pixels.
Imagem desenha(int w, int h, const std::function<void(HDC)>& pinta) {
    HDC tela = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(tela);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(tela, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ antigo = SelectObject(dc, bmp);
    pinta(dc);
    GdiFlush();
    Imagem i{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
    const auto* p = static_cast<const std::uint32_t*>(bits);
    for (std::size_t k = 0; k < i.px.size(); ++k) i.px[k] = p[k] & 0xFFFFFF;
    SelectObject(dc, antigo);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, tela);
    return i;
}

// The whole screen is copied, then cut: under wine a copy of part of the
// screen leaves out the windows' frames.
Imagem captura(const RECT& r) {
    const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const int x0 = GetSystemMetrics(SM_XVIRTUALSCREEN), y0 = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const Imagem tela = desenha(w, h, [&](HDC dc) {
        HDC origem = GetDC(nullptr);
        BitBlt(dc, 0, 0, w, h, origem, x0, y0, SRCCOPY);
        ReleaseDC(nullptr, origem);
    });
    Imagem i{r.right - r.left, r.bottom - r.top, {}};
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const bool dentro = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            i.px.push_back(dentro ? tela.em(x - x0, y - y0) : 0);
        }
    return i;
}

void salvaBmp(const Imagem& i, const fs::path& destino) {
    const DWORD linha = static_cast<DWORD>(((i.largura * 3) + 3) & ~3);
    const DWORD dados = linha * static_cast<DWORD>(i.altura);
    BITMAPINFOHEADER ih{sizeof ih, i.largura, i.altura, 1, 24, BI_RGB, dados, 0, 0, 0, 0};
    BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(sizeof fh + sizeof ih + dados), 0, 0,
                        static_cast<DWORD>(sizeof fh + sizeof ih)};
    std::string bytes;
    for (int y = i.altura - 1; y >= 0; --y) {
        std::string l(linha, '\0');
        for (int x = 0; x < i.largura; ++x)
            for (int c = 0; c < 3; ++c) l[static_cast<std::size_t>(x * 3 + c)] = static_cast<char>(canal(i.em(x, y), c));
        bytes += l;
    }
    std::ofstream f(destino, std::ios::binary);
    f.write(reinterpret_cast<const char*>(&fh), sizeof fh);
    f.write(reinterpret_cast<const char*>(&ih), sizeof ih);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The colour most of the picture has: a button's face.
std::uint32_t maisComum(const Imagem& i) {
    std::map<std::uint32_t, int> n;
    for (std::uint32_t c : i.px) ++n[c];
    return std::max_element(n.begin(), n.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
}

// Where the picture p lies in the picture i: the place of least mean
// difference, and that difference (0 to 255).
std::pair<POINT, double> encaixe(const Imagem& i, const Imagem& p) {
    std::pair<POINT, double> melhor{{0, 0}, 256.0};
    for (int y0 = 0; y0 + p.altura <= i.altura; ++y0)
        for (int x0 = 0; x0 + p.largura <= i.largura; ++x0) {
            long soma = 0;
            for (int y = 0; y < p.altura; ++y)
                for (int x = 0; x < p.largura; ++x)
                    for (int c = 0; c < 3; ++c) soma += std::abs(canal(i.em(x0 + x, y0 + y), c) - canal(p.em(x, y), c));
            const double media = static_cast<double>(soma) / (3.0 * p.largura * p.altura);
            if (media < melhor.second) melhor = {{x0, y0}, media};
        }
    return melhor;
}

Imagem recorte(const Imagem& i, POINT canto, int lado) {
    Imagem r{lado, lado, {}};
    for (int y = 0; y < lado; ++y)
        for (int x = 0; x < lado; ++x) r.px.push_back(i.em(canto.x + x, canto.y + y));
    return r;
}

// A shell program for one file type that only writes down what it was
// asked to open: qvd-winhelper's report, in the test's folder.
class AbridorSubstituto {
public:
    AbridorSubstituto(const std::wstring& extensao, const fs::path& registro) : extensao_(extensao) {
        const std::wstring classe = L"LedraQVD.Teste" + extensao;
        anterior_ = valor(extensao);
        const std::wstring comando = L"\"" + (kPastaBin / L"qvd-winhelper.exe").wstring() + L"\" report \"" +
                                     registro.wstring() + L"\" \"%1\"";
        define(extensao, classe);
        define(classe + L"\\shell\\open\\command", comando);
    }
    // No program for the type: it names a class with nothing to open it.
    explicit AbridorSubstituto(const std::wstring& extensao) : extensao_(extensao) {
        anterior_ = valor(extensao);
        define(extensao, L"LedraQVD.SemPrograma" + extensao);
    }
    ~AbridorSubstituto() {
        if (anterior_) define(extensao_, *anterior_);
        else RegDeleteKeyW(HKEY_CLASSES_ROOT, extensao_.c_str());
    }

private:
    static std::optional<std::wstring> valor(const std::wstring& chave) {
        wchar_t dados[512];
        DWORD tamanho = sizeof dados;
        if (RegGetValueW(HKEY_CLASSES_ROOT, chave.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, dados, &tamanho) != ERROR_SUCCESS)
            return std::nullopt;
        return std::wstring(dados);
    }
    static void define(const std::wstring& chave, const std::wstring& v) {
        HKEY k;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, chave.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                       static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(k);
    }
    std::wstring extensao_;
    std::optional<std::wstring> anterior_;
};

// qvd.exe started from a folder of its own, with the catalogue, the shipped
// examples and a help file beside it (the build's own book when there is one).
class JanelaWin32 : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"qvd.exe", "tabelas.dbf", "anexos.dbf", "DadosOrn.DBF"})
            fs::copy_file(kPastaBin / f, pasta_.path() / f);
        if (fs::exists(kPastaBin / "QVDLedra.chm")) fs::copy_file(kPastaBin / "QVDLedra.chm", pasta_.path() / "QVDLedra.chm");
        else std::ofstream(pasta_.path() / "QVDLedra.chm", std::ios::binary) << "ITSF";
        fs::create_directory(pasta_.path() / "examples");
        for (const auto& e : fs::directory_iterator(kPastaBin / "examples"))
            fs::copy_file(e.path(), pasta_.path() / "examples" / e.path().filename());

        STARTUPINFOW si{};
        si.cb = sizeof si;
        const std::wstring programa = (pasta_.path() / L"qvd.exe").wstring();
        std::wstring linha = L"\"" + programa + L"\"";
        ASSERT_TRUE(CreateProcessW(programa.c_str(), linha.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   pasta_.path().wstring().c_str(), &si, &processo_));
        CloseHandle(processo_.hThread);
        WaitForInputIdle(processo_.hProcess, 30000);
        ASSERT_TRUE(espera([&] {
            janela_ = FindWindowW(QVD_CLASSE_JANELA, widen(app::model::kTituloJanela).c_str());
            return janela_ != nullptr && IsWindowVisible(janela_);
        })) << "no window captioned \"" << app::model::kTituloJanela << "\"";
    }

    void TearDown() override {
        if (processo_.hProcess) {
            if (janela_ && IsWindow(janela_)) PostMessageW(janela_, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(processo_.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(processo_.hProcess, 1);
            CloseHandle(processo_.hProcess);
        }
    }

    HWND controle(Controle c) const { return GetDlgItem(janela_, idDe(c)); }
    HWND item(int i) const { return GetDlgItem(janela_, QVD_ID_ITEM_TIPO + i); }

    // A box or dialog of the window's, with this caption, if one is open.
    HWND caixa(const std::wstring& titulo) const {
        HWND h = nullptr;
        while ((h = FindWindowExW(nullptr, h, L"#32770", titulo.c_str())) != nullptr)
            if (GetWindow(h, GW_OWNER) == janela_ && IsWindowVisible(h)) return h;
        return nullptr;
    }

    // Reads each message box that opens, closes it with OK, and returns once
    // "&Criticar" is enabled again: the run has ended.
    std::vector<std::string> esperaFimDaCritica() {
        std::vector<std::string> mensagens;
        const std::wstring titulo = widen(app::model::kTituloAplicacao);
        EXPECT_TRUE(espera(
            [&] {
                if (HWND c = caixa(titulo)) {
                    mensagens.push_back(narrow(textoDaCaixa(c)));
                    // The run waits for the box: its inputs are frozen meanwhile.
                    EXPECT_FALSE(IsWindowEnabled(controle(Controle::edArqRisco)));
                    EXPECT_FALSE(IsWindowEnabled(item(0)));
                    EXPECT_FALSE(IsWindowEnabled(controle(Controle::btnOk)));
                    SendMessageW(c, WM_COMMAND, IDOK, 0);
                    espera([&] { return !IsWindow(c); }, 5s);
                    return false;
                }
                return IsWindowEnabled(controle(Controle::btnOk)) != FALSE;
            },
            120s));
        return mensagens;
    }

    // The user's actions: the two paths typed, the kind chosen, "&Criticar".
    std::vector<std::string> critica(const std::string& ativos, const std::string& saidas, int tipo, bool enter = false) {
        SendMessageW(controle(Controle::edArqRisco), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(widen(ativos).c_str()));
        SendMessageW(controle(Controle::edArqSinistro), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(widen(saidas).c_str()));
        if (tipo >= 0) SendMessageW(item(tipo), BM_CLICK, 0, 0);
        if (enter) {
            // Enter in an edit box, through the window's own message loop.
            PostMessageW(controle(Controle::edArqRisco), WM_KEYDOWN, VK_RETURN, 0x001C0001);
            PostMessageW(controle(Controle::edArqRisco), WM_KEYUP, VK_RETURN, 0xC01C0001);
            EXPECT_TRUE(espera([&] { return caixa(widen(app::model::kTituloAplicacao)) != nullptr; }, 10s));
        } else {
            SendMessageW(controle(Controle::btnOk), BM_CLICK, 0, 0);
        }
        return esperaFimDaCritica();
    }

    std::vector<std::string> relatorio() const { return linhasDe(textoDe(controle(Controle::edLog))); }

    // The control that has the keyboard focus in qvd.exe.
    HWND foco() const {
        GUITHREADINFO g{};
        g.cbSize = sizeof g;
        return GetGUIThreadInfo(GetWindowThreadProcessId(janela_, nullptr), &g) ? g.hwndFocus : nullptr;
    }

    // A key pressed where the focus is, through the window's message loop.
    void tecla(UINT vk) const {
        HWND f = foco();
        PostMessageW(f, WM_KEYDOWN, vk, 0x001C0001);
        PostMessageW(f, WM_KEYUP, vk, 0xC01C0001);
    }

    // A key struck on the keyboard, with a modifier held down around it:
    // input to the window in the foreground, taken by its message loop as
    // the user's keys are, in their order and with the modifier's state.
    void teclado(WORD vk, WORD modificador = 0) const {
        std::vector<INPUT> eventos;
        const auto evento = [&](WORD k, bool solta) {
            INPUT i{};
            i.type = INPUT_KEYBOARD;
            i.ki.wVk = k;
            i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(k, MAPVK_VK_TO_VSC));
            i.ki.dwFlags = solta ? KEYEVENTF_KEYUP : 0;
            eventos.push_back(i);
        };
        if (modificador) evento(modificador, false);
        evento(vk, false);
        evento(vk, true);
        if (modificador) evento(modificador, true);
        SendInput(static_cast<UINT>(eventos.size()), eventos.data(), sizeof(INPUT));
    }

    // A control's name in the layout, for the messages.
    std::string nomeDe(HWND h) const {
        for (const auto& d : app::model::controles())
            if (controle(d.id) == h) return d.nome;
        for (int i = 0; i < 4; ++i)
            if (item(i) == h) return "rgTipoArquivo_" + std::to_string(i);
        if (h == janela_) return "the window";
        return h ? "another window" : "no window";
    }

    // The window brought to the foreground, where the keyboard's input goes.
    bool emPrimeiroPlano() const {
        return espera([&] {
            if (GetForegroundWindow() == janela_) return true;
            SetForegroundWindow(janela_);
            return false;
        }, 10s);
    }

    // The control that is the stop of this entry of the model's Tab order,
    // the kind group's being the item checked (or the first).
    HWND parada(Controle c, int tipoEscolhido) const {
        return c == Controle::rgTipoArquivo ? item(static_cast<int>(app::model::itemComParada(tipoEscolhido)))
                                            : controle(c);
    }

    // The export's save dialog given a file name and accepted.
    void exportaPara(const std::wstring& arquivo) const {
        PostMessageW(controle(Controle::btnExporta), BM_CLICK, 0, 0);
        HWND dialogo = nullptr;
        ASSERT_TRUE(espera([&] { return (dialogo = caixa(widen(app::model::dialogoSaida(app::model::Exportacao::Relatorio).titulo))) != nullptr; }));
        HWND nome = GetDlgItem(dialogo, 0x47C);  // the file name box (cmb13)
        if (!nome) nome = GetDlgItem(dialogo, 0x480);  // edt1
        ASSERT_NE(nome, nullptr);
        SendMessageW(nome, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(arquivo.c_str()));
        PostMessageW(dialogo, WM_COMMAND, IDOK, 0);
    }

    // A file dialog of the window's, by its caption, once it is up.
    HWND esperaDialogo(const std::string& titulo) const {
        HWND d = nullptr;
        EXPECT_TRUE(espera([&] { return (d = caixa(widen(titulo))) != nullptr; })) << "no dialog \"" << titulo << "\"";
        return d;
    }
    static HWND caixaDoNome(HWND dialogo) {
        HWND nome = GetDlgItem(dialogo, 0x47C);  // the file name box (cmb13)
        return nome ? nome : GetDlgItem(dialogo, 0x480);  // edt1
    }
    // The dialog's list of file types (cmb1) as it shows them, the chosen
    // one marked with "> ".
    static std::vector<std::string> tiposDe(HWND dialogo) {
        HWND lista = GetDlgItem(dialogo, 0x470);
        std::vector<std::string> tipos;
        const LRESULT escolhido = SendMessageW(lista, CB_GETCURSEL, 0, 0);
        for (LRESULT i = 0, n = SendMessageW(lista, CB_GETCOUNT, 0, 0); i < n; ++i) {
            std::wstring t(static_cast<std::size_t>(SendMessageW(lista, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
            t.resize(static_cast<std::size_t>(SendMessageW(lista, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t.data()))));
            tipos.push_back((i == escolhido ? "> " : "") + narrow(t));
        }
        return tipos;
    }
    // A name typed in the dialog's name box and accepted.
    static void aceita(HWND dialogo, const std::wstring& nome) {
        SendMessageW(caixaDoNome(dialogo), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(nome.c_str()));
        PostMessageW(dialogo, WM_COMMAND, IDOK, 0);
    }

    std::string exemplo(const char* nome) const { return narrow((pasta_.path() / L"examples" / widen(nome)).wstring()); }
    std::string pasta() const { return narrow(pasta_.path().wstring()) + "\\"; }

    // The window as it stands on the screen (with the box of its own that is
    // open, if any), saved as a 24-bit BMP.
    void fotografa(const fs::path& destino, HWND caixaAberta = nullptr) const {
        RECT r;
        GetWindowRect(janela_, &r);
        if (caixaAberta) {
            RECT c;
            GetWindowRect(caixaAberta, &c);
            UnionRect(&r, &r, &c);
        }
        SetForegroundWindow(caixaAberta ? caixaAberta : janela_);
        salvaBmp(naTela(r), destino);
    }

    // The screen's pixels over r, once every window is drawn and the pointer
    // is away (no hint, no hot button over the picture).
    Imagem naTela(const RECT& r) const {
        SetCursorPos(r.right + 50, r.bottom + 50);
        RedrawWindow(janela_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
        std::this_thread::sleep_for(300ms);
        return captura(r);
    }

    Imagem naTela(Controle c) const {
        RECT r;
        GetWindowRect(controle(c), &r);
        return naTela(r);
    }

    TempDir pasta_;
    PROCESS_INFORMATION processo_{};
    HWND janela_ = nullptr;
};

// Each shipped example, as in the window: the report area ends up holding
// exactly the lines qvd-critica.exe prints for the same files (clock lines
// apart), the message boxes say what it writes to stderr, and the progress
// bar is back at its start.
TEST_F(JanelaWin32, EveryShippedExampleGivesTheCommandLinesReport) {
    const char* pares[][2] = {{"AT_SOB.DBF", "SA_SOB.DBF"}, {"AT_MOR.DBF", "SA_MOR.DBF"},
                              {"AT_INV.DBF", "SA_INV.DBF"}, {"BE_REN.DBF", "SB_REN.DBF"}};
    for (int tipo = 0; tipo < 4; ++tipo) {
        SCOPED_TRACE(pares[tipo][0]);
        const std::string ativos = exemplo(pares[tipo][0]), saidas = exemplo(pares[tipo][1]);
        const auto mensagens = critica(ativos, saidas, tipo);
        const ChildResult cli = runChild(narrow((kPastaBin / L"qvd-critica.exe").wstring()),
                                         {"--tipo", std::to_string(tipo), "--ativos", ativos, "--saidas", saidas,
                                          "--catalogo", pasta()});
        ASSERT_EQ(cli.status, 1) << cli.err;
        EXPECT_EQ(semRelogio(relatorio()), semRelogio(cli.outLines()));
        EXPECT_EQ(mensagens, cli.errLines());
        EXPECT_EQ(SendMessageW(controle(Controle::ProgressBar), PBM_GETPOS, 0, 0), 0);
        EXPECT_TRUE(IsWindowEnabled(controle(Controle::edArqRisco)));
        if (tipo == 0) fotografa(kPastaBin.parent_path().parent_path() / "qvd-janela.bmp");  // in the build folder
    }
}

// Every control where the model's table puts it at the screen's dpi, none
// over another, the radio items' texts inside their items, Tab through the
// model's tab order, the hints, the default button and the caption.
TEST_F(JanelaWin32, ControlsStandWhereTheLayoutPutsThemAndTabFollowsItsOrder) {
    HDC tela = GetDC(nullptr);
    const double escala = GetDeviceCaps(tela, LOGPIXELSY) / 96.0;
    ReleaseDC(nullptr, tela);
    RECT cliente;
    GetClientRect(janela_, &cliente);
    EXPECT_EQ(cliente.right, app::model::escalado(app::model::kLarguraCliente, escala));
    EXPECT_EQ(cliente.bottom, app::model::escalado(app::model::kAlturaCliente, escala));
    const auto noCliente = [&](HWND h) {
        RECT r;
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, janela_, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    std::vector<std::pair<std::string, RECT>> todos;
    for (const auto& d : app::model::controles()) {
        HWND h = controle(d.id);
        ASSERT_NE(h, nullptr) << d.nome;
        const RECT r = noCliente(h);
        const auto esperado = app::model::posiciona(d.id, cliente.right, cliente.bottom, escala);
        EXPECT_EQ(r.left, esperado.left) << d.nome;
        EXPECT_EQ(r.top, esperado.top) << d.nome;
        // A label may be wider than drawn, to hold its caption.
        if (d.id == Controle::Label3 || d.id == Controle::Label4) EXPECT_GE(r.right - r.left, esperado.width) << d.nome;
        else EXPECT_EQ(r.right - r.left, esperado.width) << d.nome;
        EXPECT_EQ(r.bottom - r.top, esperado.height) << d.nome;
        if (d.id != Controle::rgTipoArquivo) todos.emplace_back(d.nome, r);
        if (*d.legenda) {
            EXPECT_EQ(narrow(textoDe(h)), d.legenda) << d.nome;
        }
    }
    // The items lie inside the group's frame, each short of the next, and
    // their texts fit them.
    const RECT grupo = noCliente(controle(Controle::rgTipoArquivo));
    HDC dc = GetDC(janela_);
    HFONT fonte = CreateFontW(-MulDiv(8, static_cast<int>(escala * 96 + 0.5), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                              FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
    HGDIOBJ antiga = SelectObject(dc, fonte);
    for (int i = 0; i < 4; ++i) {
        const RECT r = noCliente(item(i));
        EXPECT_GE(r.left, grupo.left);
        EXPECT_LE(r.right, grupo.right);
        EXPECT_GE(r.top, grupo.top);
        EXPECT_LE(r.bottom, grupo.bottom);
        const std::wstring t = textoDe(item(i));
        SIZE s;
        GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &s);
        // The round button and its gap take about 18 pixels at 96 dpi.
        EXPECT_LE(s.cx + app::model::escalado(18, escala), r.right - r.left) << narrow(t);
        todos.emplace_back(narrow(t), r);
    }
    SelectObject(dc, antiga);
    DeleteObject(fonte);
    ReleaseDC(janela_, dc);
    for (std::size_t a = 0; a < todos.size(); ++a)
        for (std::size_t b = a + 1; b < todos.size(); ++b) {
            RECT x;
            EXPECT_FALSE(IntersectRect(&x, &todos[a].second, &todos[b].second))
                << todos[a].first << " over " << todos[b].first;
        }

    std::vector<HWND> ordem;
    for (Controle c : app::model::kOrdemTab) ordem.push_back(c == Controle::rgTipoArquivo ? item(0) : controle(c));
    for (std::size_t i = 0; i < ordem.size(); ++i)
        EXPECT_EQ(GetNextDlgTabItem(janela_, ordem[i], FALSE), ordem[(i + 1) % ordem.size()]) << i;
    EXPECT_EQ(GetWindowLongW(controle(Controle::btnOk), GWL_STYLE) & BS_DEFPUSHBUTTON, BS_DEFPUSHBUTTON);
    const LONG estiloLog = GetWindowLongW(controle(Controle::edLog), GWL_STYLE);
    EXPECT_TRUE(estiloLog & ES_READONLY);
    EXPECT_TRUE(estiloLog & WS_HSCROLL);
    EXPECT_TRUE(estiloLog & WS_VSCROLL);
    EXPECT_TRUE(GetWindowLongW(controle(Controle::ProgressBar), GWL_STYLE) & PBS_VERTICAL);

    // Smaller than allowed: the window stops at the least size, where
    // nothing overlaps.
    SetWindowPos(janela_, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(janela_, &cliente);
    const auto minimo = app::model::tamanhoMinimoCliente(escala);
    EXPECT_GE(cliente.right, minimo.largura);
    EXPECT_GE(cliente.bottom, minimo.altura);
    const RECT relatorioMinimo = noCliente(controle(Controle::edLog));
    EXPECT_GT(relatorioMinimo.bottom - relatorioMinimo.top, 0);
    EXPECT_GE(noCliente(controle(Controle::btnOk)).left, noCliente(controle(Controle::SpeedButton4)).right);

    // Larger: the buttons follow the right edge, the report grows.
    RECT janela;
    GetWindowRect(janela_, &janela);
    SetWindowPos(janela_, nullptr, 0, 0, janela.right - janela.left + 100, janela.bottom - janela.top + 50,
                 SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(janela_, &cliente);
    for (Controle c : {Controle::btnOk, Controle::btnFechar, Controle::edLog}) {
        const auto esperado = app::model::posiciona(c, cliente.right, cliente.bottom, escala);
        const RECT r = noCliente(controle(c));
        EXPECT_EQ(r.left, esperado.left) << app::model::descricao(c).nome;
        EXPECT_EQ(r.right - r.left, esperado.width) << app::model::descricao(c).nome;
        EXPECT_EQ(r.bottom - r.top, esperado.height) << app::model::descricao(c).nome;
    }
}

// The buttons' pictures as the screen shows them: each button shows the
// picture the program's resources hold for it ("Exporta Resultado" too,
// smaller beside its long caption), "&Fechar" a cross as in the Qt view (the
// same mirrored either way); while a message box holds the run, the disabled
// file buttons, "&Criticar" and "Exporta Resultado" show that picture greyed:
// no colour left, its transparent part still the button's face, its lines
// still there, never a square of one colour. On the way it saves the pictures
// of the window that CI keeps: at rest, with the box, after the run and at
// its least size.
TEST_F(JanelaWin32, ButtonsShowTheirPicturesAndDisabledOnesShowThemGreyed) {
    const fs::path fotos = kPastaBin.parent_path().parent_path();  // the build folder
    fotografa(fotos / "qvd-janela-repouso.bmp");
    HDC tela = GetDC(nullptr);
    const double escala = GetDeviceCaps(tela, LOGPIXELSY) / 96.0;
    ReleaseDC(nullptr, tela);
    const std::pair<Controle, int> botoes[] = {
        {Controle::SpeedButton4, QVD_ICONE_PASTA}, {Controle::SpeedButton3, QVD_ICONE_PASTA},
        {Controle::btnOk, QVD_ICONE_CRITICAR},     {Controle::btnExporta, QVD_ICONE_EXPORTA},
        {Controle::btnFechar, QVD_ICONE_FECHAR},   {Controle::btnAjuda, QVD_ICONE_AJUDA}};

    // A run whose first box is left open.
    SendMessageW(controle(Controle::edArqRisco), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(widen(exemplo("AT_SOB.DBF")).c_str()));
    SendMessageW(controle(Controle::edArqSinistro), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(widen(exemplo("SA_SOB.DBF")).c_str()));
    SendMessageW(item(0), BM_CLICK, 0, 0);
    SendMessageW(controle(Controle::btnOk), BM_CLICK, 0, 0);
    HWND c = nullptr;
    ASSERT_TRUE(espera([&] { return (c = caixa(widen(app::model::kTituloAplicacao))) != nullptr; }));
    fotografa(fotos / "qvd-janela-mensagem.bmp", c);
    // The box moved down over the report area, off the buttons.
    RECT j, rc;
    GetWindowRect(janela_, &j);
    GetWindowRect(c, &rc);
    SetWindowPos(c, nullptr, j.left + app::model::escalado(20, escala),
                 j.bottom - (rc.bottom - rc.top) - app::model::escalado(20, escala), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    std::map<Controle, Imagem> desabilitados;
    for (const auto& [b, recurso] : botoes)
        if (!IsWindowEnabled(controle(b))) desabilitados[b] = naTela(b);
    EXPECT_EQ(desabilitados.size(), 4u);
    SendMessageW(c, WM_COMMAND, IDOK, 0);
    esperaFimDaCritica();
    fotografa(fotos / "qvd-janela-resultado.bmp");

    HMODULE programa = LoadLibraryExW((pasta_.path() / L"qvd.exe").wstring().c_str(), nullptr,
                                      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(programa, nullptr);
    for (const auto& [b, recurso] : botoes) {
        SCOPED_TRACE(app::model::descricao(b).nome);
        const Imagem habilitado = naTela(b);
        const std::uint32_t face = maisComum(habilitado);
        // The resource's picture drawn on the face, at either size the window
        // uses, found where it matches best.
        std::pair<POINT, double> melhor{{0, 0}, 256.0};
        int lado = 0;
        for (int l : {app::model::escalado(16, escala), app::model::escalado(12, escala)}) {
            HICON icone = static_cast<HICON>(LoadImageW(programa, MAKEINTRESOURCEW(recurso), IMAGE_ICON, l, l, 0));
            ASSERT_NE(icone, nullptr);
            const Imagem figura = desenha(l, l, [&](HDC dc) {
                HBRUSH fundo = CreateSolidBrush(RGB(canal(face, 2), canal(face, 1), canal(face, 0)));
                RECT r{0, 0, l, l};
                FillRect(dc, &r, fundo);
                DeleteObject(fundo);
                DrawIconEx(dc, 0, 0, icone, l, l, 0, nullptr, DI_NORMAL);
            });
            DestroyIcon(icone);
            const auto e = encaixe(habilitado, figura);
            if (e.second < melhor.second) {
                melhor = e;
                lado = l;
            }
        }
        EXPECT_LT(melhor.second, 3.0) << "the button does not show its picture";
        if (melhor.second >= 3.0) continue;
        const Imagem normal = recorte(habilitado, melhor.first, lado);
        if (b == Controle::btnFechar) {
            int pior = 0;
            for (int y = 0; y < lado; ++y)
                for (int x = 0; x < lado; ++x)
                    pior = std::max({pior, distancia(normal.em(x, y), normal.em(lado - 1 - x, y)),
                                     distancia(normal.em(x, y), normal.em(x, lado - 1 - y))});
            EXPECT_LE(pior, 16) << "\"&Fechar\" shows no cross";
        }
        const auto d = desabilitados.find(b);
        if (d == desabilitados.end()) continue;
        const Imagem cinza = recorte(d->second, melhor.first, lado);
        int fundo = 0, fundoMantido = 0, linhas = 0, linhasMantidas = 0, cor = 0;
        std::set<std::uint32_t> cores;
        for (std::size_t k = 0; k < normal.px.size(); ++k) {
            cor = std::max(cor, saturacao(cinza.px[k]));
            cores.insert(cinza.px[k]);
            if (distancia(normal.px[k], face) <= 4) {
                ++fundo;
                fundoMantido += distancia(cinza.px[k], face) <= 4;
            } else if (distancia(normal.px[k], face) > 32) {
                ++linhas;
                linhasMantidas += distancia(cinza.px[k], face) > 8;
            }
        }
        EXPECT_LE(cor, 24) << "the disabled picture keeps its colours";
        EXPECT_GE(cores.size(), 3u) << "the disabled picture is a square of one colour";
        EXPECT_GE(fundoMantido * 10, fundo * 9) << "the disabled picture fills its square";
        EXPECT_GE(linhasMantidas * 2, linhas) << "the disabled picture lost its lines";
    }
    FreeLibrary(programa);

    SetWindowPos(janela_, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
    fotografa(fotos / "qvd-janela-minimo.bmp");
}

// Tab and Shift+Tab struck on the keyboard walk the whole cycle of the
// layout's order, through the report area and on to "Exporta Resultado",
// the help and the kind group, which is one stop: its first item while none
// is checked, then the item checked, by a click or with the arrows.
TEST_F(JanelaWin32, TabAndShiftTabWalkTheWholeCycleBothWays) {
    ASSERT_TRUE(emPrimeiroPlano());
    const auto nome = [&](HWND h) { return nomeDe(h); };
    // None checked; the third item clicked; then the arrow key from it (the
    // focus ends each round where it began), which checks the fourth.
    for (int tipo : {-1, 2, 3}) {
        SCOPED_TRACE(tipo);
        if (tipo == 2) SendMessageW(item(tipo), BM_CLICK, 0, 0);
        if (tipo == 3) {
            ASSERT_EQ(nome(foco()), nome(item(2)));
            teclado(VK_RIGHT);
            ASSERT_TRUE(espera([&] { return foco() == item(3); }, 5s));
            ASSERT_EQ(SendMessageW(item(3), BM_GETCHECK, 0, 0), BST_CHECKED);
        }
        for (bool paraTras : {false, true}) {
            SCOPED_TRACE(paraTras ? "Shift+Tab" : "Tab");
            // From where the focus is (the first box as the window opens,
            // the item just clicked), once round.
            std::vector<HWND> ciclo;
            for (Controle c : app::model::kOrdemTab) ciclo.push_back(parada(c, tipo));
            if (paraTras) std::reverse(ciclo.begin(), ciclo.end());
            const auto inicio = std::find(ciclo.begin(), ciclo.end(), foco());
            ASSERT_NE(inicio, ciclo.end()) << nome(foco());
            std::rotate(ciclo.begin(), inicio, ciclo.end());
            ciclo.push_back(ciclo.front());
            std::vector<std::string> esperados{nome(ciclo.front())}, visitados{nome(foco())};
            for (std::size_t i = 1; i < ciclo.size(); ++i) {
                const HWND antes = foco();
                teclado(VK_TAB, paraTras ? VK_SHIFT : 0);
                espera([&] { return foco() != antes; }, 5s);
                visitados.push_back(nome(foco()));
                esperados.push_back(nome(ciclo[i]));
            }
            EXPECT_EQ(visitados, esperados);
        }
    }
    // Ctrl+Tab leaves the report area too.
    for (HWND h : {controle(Controle::btnAjuda), controle(Controle::btnExporta), controle(Controle::edLog)}) {
        teclado(VK_TAB, VK_SHIFT);
        ASSERT_TRUE(espera([&] { return foco() == h; }, 5s)) << nome(foco());
    }
    teclado(VK_TAB, VK_CONTROL);
    EXPECT_TRUE(espera([&] { return foco() == controle(Controle::btnExporta); }, 5s)) << nome(foco());
}

// Esc struck on every control in turn, the report area among them, after a
// run: the window stays, and so does its report. Each Tab after an Esc shows
// the Esc was taken before it.
TEST_F(JanelaWin32, EscOnAnyControlLeavesTheWindowAndItsReport) {
    critica(exemplo("AT_INV.DBF"), exemplo("SA_INV.DBF"), 2);
    const std::vector<std::string> linhas = relatorio();
    ASSERT_GT(linhas.size(), 5u);
    ASSERT_TRUE(emPrimeiroPlano());
    // From "&Criticar", pressed for the run, once round.
    std::vector<HWND> ciclo;
    for (Controle c : app::model::kOrdemTab) ciclo.push_back(parada(c, 2));
    const auto inicio = std::find(ciclo.begin(), ciclo.end(), foco());
    ASSERT_NE(inicio, ciclo.end()) << nomeDe(foco());
    std::rotate(ciclo.begin(), inicio, ciclo.end());
    for (std::size_t i = 0; i < ciclo.size(); ++i) {
        const HWND aqui = ciclo[i];
        SCOPED_TRACE(nomeDe(aqui));
        ASSERT_EQ(nomeDe(foco()), nomeDe(aqui));
        teclado(VK_ESCAPE);
        teclado(VK_TAB);
        espera([&] { return !IsWindow(janela_) || foco() != aqui; }, 10s);
        ASSERT_TRUE(IsWindow(janela_)) << "Esc closed the window";
        EXPECT_EQ(WaitForSingleObject(processo_.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        EXPECT_EQ(relatorio(), linhas);
    }
    EXPECT_EQ(nomeDe(foco()), nomeDe(ciclo.front())) << "once round";
}

// The export: its save dialog as set up (title, the name box's "*.txt"), a
// name typed without extension gets ".txt", the file holds the bytes of
// --relatorio, and the shell is asked to open it; the listing's export gives
// the bytes of --detalhes in the spreadsheet form; the help asks the shell to open QVDLedra.chm
// beside the program.
TEST_F(JanelaWin32, ExportWritesTheReportFileAndHelpOpensTheBook) {
    const fs::path abertoTxt = pasta_.path() / L"aberto-txt.log", abertoChm = pasta_.path() / L"aberto-chm.log";
    AbridorSubstituto txt(L".txt", abertoTxt), chm(L".chm", abertoChm);
    const std::string ativos = exemplo("AT_SOB.DBF"), saidas = exemplo("SA_SOB.DBF");
    critica(ativos, saidas, 0);

    PostMessageW(controle(Controle::btnExporta), BM_CLICK, 0, 0);
    HWND dialogo = nullptr;
    ASSERT_TRUE(espera([&] { return (dialogo = caixa(widen(app::model::dialogoSaida(app::model::Exportacao::Relatorio).titulo))) != nullptr; }));
    HWND nome = GetDlgItem(dialogo, 0x47C);  // the file name box (cmb13)
    if (!nome) nome = GetDlgItem(dialogo, 0x480);  // edt1
    ASSERT_NE(nome, nullptr);
    EXPECT_EQ(narrow(textoDe(nome)), app::model::dialogoSaida(app::model::Exportacao::Relatorio).nomeInicial);
    const fs::path semExtensao = pasta_.path() / L"resultado";
    SendMessageW(nome, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(semExtensao.wstring().c_str()));
    PostMessageW(dialogo, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(espera([&] { return fs::exists(abertoTxt); }));
    const fs::path exportado = pasta_.path() / L"resultado.txt";
    const auto linhas = ChildResult::lines(readFile(abertoTxt));
    ASSERT_GE(linhas.size(), 2u);
    EXPECT_EQ(linhas[1], narrow(exportado.wstring()));

    const fs::path cliRelatorio = pasta_.path() / L"cli.txt";
    const ChildResult cli = runChild(narrow((kPastaBin / L"qvd-critica.exe").wstring()),
                                     {"--tipo", "0", "--ativos", ativos, "--saidas", saidas, "--catalogo", pasta(),
                                      "--relatorio", narrow(cliRelatorio.wstring())});
    ASSERT_EQ(cli.status, 1) << cli.err;
    const auto semHora = [](std::string bytes) {
        std::vector<std::string> l;
        std::size_t i = 0;
        for (std::size_t f; (f = bytes.find("\r\n", i)) != std::string::npos; i = f + 2) l.push_back(bytes.substr(i, f - i));
        for (auto& x : l)
            for (const char* p : {"In\xED" "cio do processamento: ", "Fim do processamento: "})
                if (x.rfind(p, 0) == 0) x = std::string(p) + "<hora>";
        return std::make_pair(l, i == bytes.size());
    };
    EXPECT_EQ(semHora(readFile(exportado)), semHora(readFile(cliRelatorio)));

    // The report area's menu item: the last run's record-level listing, as
    // the command line's --detalhes writes it in CSV, in the spreadsheet
    // form with the user's list separator: with ";" the bytes of
    // --planilha, with "," a BOM before those of the plain form.
    PostMessageW(janela_, WM_COMMAND, QVD_ID_MENU_OCORRENCIAS, 0);
    ASSERT_TRUE(espera([&] { return (dialogo = caixa(widen(app::model::dialogoSaida(app::model::Exportacao::Ocorrencias).titulo))) != nullptr; }));
    nome = GetDlgItem(dialogo, 0x47C);
    if (!nome) nome = GetDlgItem(dialogo, 0x480);
    ASSERT_NE(nome, nullptr);
    const fs::path listagem = pasta_.path() / L"ocorrencias.csv", cliListagem = pasta_.path() / L"cli.csv";
    SendMessageW(nome, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(listagem.wstring().c_str()));
    PostMessageW(dialogo, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(espera([&] { return caixa(widen(app::model::dialogoSaida(app::model::Exportacao::Ocorrencias).titulo)) == nullptr && fs::exists(listagem); }));
    const char separador = platform::systemFormatSettings().listSeparator;
    ASSERT_TRUE(separador == ';' || separador == ',') << separador;
    std::vector<std::string> args{"--tipo", "0", "--ativos", ativos, "--saidas", saidas, "--catalogo", pasta(),
                                  "--detalhes", narrow(cliListagem.wstring())};
    if (separador == ';') args.push_back("--planilha");
    const ChildResult detalhes = runChild(narrow((kPastaBin / L"qvd-critica.exe").wstring()), args);
    ASSERT_EQ(detalhes.status, 1) << detalhes.err;
    const std::string esperado = (separador == ';' ? "" : "\xEF\xBB\xBF") + readFile(cliListagem);
    ASSERT_EQ(esperado.rfind(std::string("\xEF\xBB\xBF" "arquivo") + separador + "tabela", 0), 0u);
    espera([&] { return readFile(listagem).size() == esperado.size(); }, 5s);
    EXPECT_EQ(readFile(listagem), esperado);

    PostMessageW(controle(Controle::btnAjuda), BM_CLICK, 0, 0);
    ASSERT_TRUE(espera([&] { return fs::exists(abertoChm) && fs::file_size(abertoChm) > 0; }));
    const auto ajuda = ChildResult::lines(readFile(abertoChm));
    ASSERT_GE(ajuda.size(), 2u);
    EXPECT_EQ(ajuda[1], pasta() + app::model::kArquivoAjuda);
}

// The dialogs as the user meets them: each titled for its use, with its
// file types; a file button's dialog starts in the folder of the file in its
// box (else where the last file was chosen), never in the last export's; the
// exports' dialogs start in the active file's folder, then in the last
// export's. Where each starts shows in where a bare name typed in it lands.
// An export of a type no program opens says the file was saved.
TEST_F(JanelaWin32, TheDialogsShowTheirTypesAndStartInTheFolderTheModelGives) {
    using app::model::Exportacao;
    const fs::path abertoTxt = pasta_.path() / L"aberto-txt.log";
    AbridorSubstituto txt(L".txt", abertoTxt), csv(L".csv");
    const std::string ativos = exemplo("AT_SOB.DBF");
    critica(ativos, exemplo("SA_SOB.DBF"), 0);
    const fs::path exemplos = pasta_.path() / L"examples";
    const std::vector<std::string> tiposDbf = {"> Arquivos DBF (*.dbf)", "Todos os arquivos (*.*)"};
    const std::vector<std::string> tiposTxt = {"> Arquivos de texto (*.txt)", "Todos os arquivos (*.*)"};
    const auto relatorio = app::model::dialogoSaida(Exportacao::Relatorio);

    // The first export: the active file's folder, not "c:\".
    PostMessageW(controle(Controle::btnExporta), BM_CLICK, 0, 0);
    HWND d = esperaDialogo(relatorio.titulo);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(tiposDe(d), tiposTxt);
    EXPECT_EQ(narrow(textoDe(caixaDoNome(d))), "*.txt");
    aceita(d, L"primeiro");
    ASSERT_TRUE(espera([&] { return fs::exists(exemplos / L"primeiro.txt"); })) << "not in the active file's folder";
    // The next, elsewhere by its full path.
    PostMessageW(controle(Controle::btnExporta), BM_CLICK, 0, 0);
    aceita(esperaDialogo(relatorio.titulo), (pasta_.path() / L"resultado").wstring());
    ASSERT_TRUE(espera([&] { return fs::exists(pasta_.path() / L"resultado.txt"); }));

    // The active file's button: its box's folder, not the last export's.
    PostMessageW(controle(Controle::SpeedButton4), BM_CLICK, 0, 0);
    d = esperaDialogo("Selecione o arquivo de Ativos");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(tiposDe(d), tiposDbf);
    aceita(d, L"BE_REN.DBF");
    ASSERT_TRUE(espera([&] { return caixa(L"Selecione o arquivo de Ativos") == nullptr; }));
    EXPECT_EQ(narrow(textoDe(controle(Controle::edArqRisco))), exemplo("BE_REN.DBF"));
    // The exits' button with its box empty: where the last file was chosen.
    SendMessageW(controle(Controle::edArqSinistro), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    PostMessageW(controle(Controle::SpeedButton3), BM_CLICK, 0, 0);
    d = esperaDialogo("Selecione o arquivo de Sa\xC3\xAD" "das");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(tiposDe(d), tiposDbf);
    aceita(d, L"SB_REN.DBF");
    ASSERT_TRUE(espera([&] { return !textoDe(controle(Controle::edArqSinistro)).empty(); }));
    EXPECT_EQ(narrow(textoDe(controle(Controle::edArqSinistro))), exemplo("SB_REN.DBF"));

    // The exports now start in the last export's folder, the name box as
    // set up again.
    PostMessageW(controle(Controle::btnExporta), BM_CLICK, 0, 0);
    d = esperaDialogo(relatorio.titulo);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(narrow(textoDe(caixaDoNome(d))), "*.txt");
    aceita(d, L"segundo");
    ASSERT_TRUE(espera([&] { return fs::exists(pasta_.path() / L"segundo.txt"); })) << "not in the last export's folder";
    PostMessageW(janela_, WM_COMMAND, QVD_ID_MENU_OCORRENCIAS, 0);
    d = esperaDialogo(app::model::dialogoSaida(Exportacao::Ocorrencias).titulo);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(tiposDe(d), (std::vector<std::string>{"> Arquivos CSV (*.csv)", "Todos os arquivos (*.*)"}));
    EXPECT_EQ(narrow(textoDe(caixaDoNome(d))), "ocorr\xC3\xAAncias.csv");
    PostMessageW(d, WM_COMMAND, IDOK, 0);
    // No program for .csv: the file is there, and the box says so.
    const fs::path listagem = pasta_.path() / L"ocorr\u00EAncias.csv";
    HWND c = nullptr;
    ASSERT_TRUE(espera([&] { return (c = caixa(widen(app::model::kTituloAplicacao))) != nullptr; }));
    EXPECT_EQ(narrow(textoDe(GetDlgItem(c, 0xFFFF))),
              "O arquivo foi salvo em " + narrow(listagem.wstring()) +
                  ", mas nenhum programa est\xC3\xA1 associado a arquivos .csv.");
    EXPECT_TRUE(fs::exists(listagem));
    SendMessageW(c, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(espera([&] { return !IsWindow(c); }, 5s));
}

// The report area's context menu as the user opens it from the keyboard
// (Shift+F10: no point given), then keys pressed in it: "Salvar
// comprovante...", when there, is its last item, below the listing's.
void usaMenuRelatorio(HWND log, std::initializer_list<UINT> teclas) {
    PostMessageW(log, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(log), static_cast<LPARAM>(-1));
    HWND menu = nullptr;
    ASSERT_TRUE(espera([&] { return (menu = FindWindowW(L"#32768", nullptr)) != nullptr && IsWindowVisible(menu); }, 10s))
        << "no context menu";
    for (UINT vk : teclas) {
        PostMessageW(menu, WM_KEYDOWN, vk, 0x00000001);
        PostMessageW(menu, WM_KEYUP, vk, 0xC0000001);
    }
}

// "Salvar comprovante..." only after a run that reached a verdict: after a
// run an error outside a record ended, the menu's last item is the listing's
// (two steps up from the bottom is "Selecionar tudo"); after a run with
// findings it is the receipt's, which saves through its dialog a receipt
// naming the files' SHA-256.
TEST_F(JanelaWin32, TheReportAreasMenuSavesAReceiptOnlyAfterAVerdict) {
    HWND log = controle(Controle::edLog);
    const std::string ativos = exemplo("AT_SOB.DBF"), saidas = exemplo("SA_SOB.DBF");
    // An exits file that is no table: the run ends at its open, after the
    // active file's block.
    std::ofstream(pasta_.path() / L"ruim.DBF", std::ios::binary) << std::string(200, 'x');
    critica(ativos, narrow((pasta_.path() / L"ruim.DBF").wstring()), 0);
    const LRESULT tamanho = SendMessageW(log, WM_GETTEXTLENGTH, 0, 0);
    ASSERT_GT(tamanho, 0);
    ASSERT_LT(tamanho, 0x10000) << "the selection's ends are read from the reply's two words";
    usaMenuRelatorio(log, {VK_UP, VK_UP, VK_RETURN});
    const bool tudo = espera([&] {
        const auto selecao = static_cast<DWORD>(SendMessageW(log, EM_GETSEL, 0, 0));
        return LOWORD(selecao) == 0 && HIWORD(selecao) == static_cast<DWORD>(tamanho);
    }, 10s);
    if (!tudo) usaMenuRelatorio(log, {VK_ESCAPE});
    ASSERT_TRUE(tudo) << "the menu's items are not the text box's own and the listing's alone";
    EXPECT_EQ(caixa(widen(app::model::dialogoSaida(app::model::Exportacao::Comprovante).titulo)), nullptr);

    critica(ativos, saidas, 0);
    usaMenuRelatorio(log, {VK_UP, VK_RETURN});
    HWND dialogo = nullptr;
    ASSERT_TRUE(espera([&] { return (dialogo = caixa(widen(app::model::dialogoSaida(app::model::Exportacao::Comprovante).titulo))) != nullptr; }));
    HWND nome = GetDlgItem(dialogo, 0x47C);  // the file name box (cmb13)
    if (!nome) nome = GetDlgItem(dialogo, 0x480);  // edt1
    ASSERT_NE(nome, nullptr);
    EXPECT_EQ(narrow(textoDe(nome)), app::model::dialogoSaida(app::model::Exportacao::Comprovante).nomeInicial);
    // A name without extension gets ".json".
    const fs::path semExtensao = pasta_.path() / L"recibo";
    SendMessageW(nome, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(semExtensao.wstring().c_str()));
    PostMessageW(dialogo, WM_COMMAND, IDOK, 0);
    const fs::path comprovante = pasta_.path() / L"recibo.json";
    ASSERT_TRUE(espera([&] {
        return caixa(widen(app::model::dialogoSaida(app::model::Exportacao::Comprovante).titulo)) == nullptr && fs::exists(comprovante);
    }));
    const std::string texto = readFile(comprovante);
    EXPECT_NE(texto.find("\"versaoDoComprovante\""), std::string::npos) << texto;
    for (const std::string& arquivo : {ativos, saidas}) {
        SCOPED_TRACE(arquivo);
        EXPECT_NE(texto.find("\"" + platform::hexText(platform::sha256(readFile(utf8Path(arquivo)))) + "\""),
                  std::string::npos);
    }
    EXPECT_EQ(caixa(widen(app::model::kTituloAplicacao)), nullptr) << "no box after the save";
}

// The next file half typed in the box after the run, then the export onto
// the file just read: refused with the window's box, the file left as it was.
TEST_F(JanelaWin32, AfterTheBoxIsEditedTheExportStillRefusesTheFileTheReportRead) {
    const std::string ativos = exemplo("AT_SOB.DBF");
    critica(ativos, exemplo("SA_SOB.DBF"), 0);
    const fs::path arquivo = pasta_.path() / L"examples" / L"AT_SOB.DBF";
    const std::string antes = readFile(arquivo);
    SendMessageW(controle(Controle::edArqRisco), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"AT_"));
    exportaPara(arquivo.wstring());
    HWND c = nullptr;
    ASSERT_TRUE(espera([&] { return (c = caixa(widen(app::model::kTituloAplicacao))) != nullptr; }));
    EXPECT_EQ(narrow(textoDe(GetDlgItem(c, 0xFFFF))),
              "O arquivo \"" + ativos + "\" \xC3\xA9 um dos arquivos criticados e n\xC3\xA3o foi substitu\xC3\xAD" "do. "
              "Escolha outro nome para a exporta\xC3\xA7\xC3\xA3o.");
    SendMessageW(c, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(espera([&] { return !IsWindow(c); }, 5s));
    EXPECT_TRUE(readFile(arquivo) == antes) << "the file just read was written over";
}

// Enter in an edit box runs; after the run the focus is back in that box
// (never left on "&Fechar"), so the next Enter runs again.
TEST_F(JanelaWin32, AfterARunTheFocusIsBackWhereItWasAndTheNextEnterRunsAgain) {
    HWND risco = controle(Controle::edArqRisco), log = controle(Controle::edLog);
    SendMessageW(risco, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(widen(exemplo("AT_SOB.DBF")).c_str()));
    SendMessageW(controle(Controle::edArqSinistro), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(widen(exemplo("SA_SOB.DBF")).c_str()));
    SendMessageW(item(0), BM_CLICK, 0, 0);
    // A click in the box puts the focus there, as the user's does.
    SendMessageW(risco, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SendMessageW(risco, WM_LBUTTONUP, 0, 0);
    ASSERT_EQ(foco(), risco);
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        SendMessageW(log, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        tecla(VK_RETURN);
        ASSERT_TRUE(espera([&] { return GetWindowTextLengthW(log) > 0 || caixa(widen(app::model::kTituloAplicacao)); }));
        esperaFimDaCritica();
        ASSERT_TRUE(IsWindow(janela_)) << "Enter closed the window";
        EXPECT_GT(relatorio().size(), 5u);
        EXPECT_EQ(foco(), risco);
    }
}

// A run that an error ends: the error box says what qvd-critica.exe's last
// line says, and the report keeps the lines written before it.
TEST_F(JanelaWin32, ARunEndedByAnErrorShowsTheErrorBoxAndKeepsTheReport) {
    const std::string ruim = narrow((pasta_.path() / L"ruim.DBF").wstring());
    std::ofstream(pasta_.path() / L"ruim.DBF", std::ios::binary) << std::string(200, 'x');
    const std::string saidas = exemplo("SA_SOB.DBF");
    const auto mensagens = critica(ruim, saidas, 0);
    const ChildResult cli = runChild(narrow((kPastaBin / L"qvd-critica.exe").wstring()),
                                     {"--tipo", "0", "--ativos", ruim, "--saidas", saidas, "--catalogo", pasta()});
    ASSERT_EQ(cli.status, 3) << cli.err;
    ASSERT_EQ(mensagens.size(), 1u);
    ASSERT_FALSE(cli.errLines().empty());
    EXPECT_EQ(mensagens[0], cli.errLines().back());
    EXPECT_EQ(semRelogio(relatorio()), semRelogio(cli.outLines()));
    EXPECT_TRUE(IsWindowEnabled(controle(Controle::btnOk)));
}

// The error box as the Qt view's: the text, and behind a "Mostrar detalhes"
// toggle the place where a record's checks raised the error and the
// system's reason, each once; an export's text that ends with its reason has
// no toggle.
TEST_F(JanelaWin32, TheErrorBoxShowsTheTextAndBehindItsToggleThePlaceAndTheReasonOnce) {
    struct Vista {
        std::string texto, botao, botaoAberto, detalhes;
        bool detalhesVisiveisAntes = false;
        std::wstring tudo;  // every text of the box, opened
    };
    // Reads the error box that opens, opens its details when it has a
    // toggle, and closes it.
    const auto leCaixa = [&] {
        Vista v;
        HWND c = nullptr;
        EXPECT_TRUE(espera([&] { return (c = caixa(widen(app::model::kTituloAplicacao))) != nullptr; }));
        if (!c) return v;
        v.texto = narrow(textoDaCaixa(c));
        HWND botao = nullptr;
        std::vector<HWND> rotulos;
        for (HWND h : filhosDe(c)) {
            if (daClasse(h, L"Button") && GetDlgCtrlID(h) != IDOK) botao = h;
            if (daClasse(h, L"Static") && GetWindowTextLengthW(h) > 0 && narrow(textoDe(h)) != v.texto)
                rotulos.push_back(h);
        }
        for (HWND h : rotulos) v.detalhesVisiveisAntes |= IsWindowVisible(h) != FALSE;
        if (botao) {
            v.botao = narrow(textoDe(botao));
            SendMessageW(botao, BM_CLICK, 0, 0);
            espera([&] { return narrow(textoDe(botao)) != v.botao; }, 5s);
            v.botaoAberto = narrow(textoDe(botao));
            for (HWND h : rotulos)
                if (IsWindowVisible(h)) v.detalhes = narrow(textoDe(h));
        }
        for (HWND h : filhosDe(c)) v.tudo += textoDe(h) + L"\n";
        SendMessageW(c, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(espera([&] { return !IsWindow(c); }, 5s));
        return v;
    };
    const auto vezes = [](const std::wstring& em, const std::string& parte) {
        int n = 0;
        const std::wstring p = widen(parte);
        for (std::size_t i = em.find(p); i != std::wstring::npos; i = em.find(p, i + p.size())) ++n;
        return n;
    };

    // A missing file: the reason, which the text does not give.
    const std::string faltando = pasta() + "FALTA.DBF", saidas = exemplo("SA_SOB.DBF");
    SendMessageW(controle(Controle::edArqRisco), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(widen(faltando).c_str()));
    SendMessageW(controle(Controle::edArqSinistro), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(widen(saidas).c_str()));
    SendMessageW(item(0), BM_CLICK, 0, 0);
    PostMessageW(controle(Controle::btnOk), BM_CLICK, 0, 0);
    const Vista falta = leCaixa();
    ASSERT_TRUE(espera([&] { return IsWindowEnabled(controle(Controle::btnOk)) != FALSE; }));
    const ChildResult cli = runChild(narrow((kPastaBin / L"qvd-critica.exe").wstring()),
                                     {"--tipo", "0", "--ativos", faltando, "--saidas", saidas, "--catalogo", pasta()});
    ASSERT_EQ(cli.status, 3) << cli.err;
    const auto linhas = cli.errLines();
    ASSERT_EQ(linhas.size(), 2u) << cli.err;
    const std::string prefixoMotivo = "qvd-critica: motivo: ";
    ASSERT_EQ(linhas[0].rfind(prefixoMotivo, 0), 0u) << linhas[0];
    const std::string motivo = linhas[0].substr(prefixoMotivo.size());
    EXPECT_EQ(falta.texto, linhas[1]);
    EXPECT_EQ(falta.botao, app::model::kMostrarDetalhes);
    EXPECT_EQ(falta.botaoAberto, app::model::kOcultarDetalhes);
    EXPECT_FALSE(falta.detalhesVisiveisAntes) << "the details start hidden";
    EXPECT_EQ(falta.detalhes, "Motivo: " + motivo);
    EXPECT_EQ(vezes(falta.tudo, motivo), 1) << narrow(falta.tudo);

    // An error in a record: its place, the command line's words.
    Submissao sub;
    sub.escreveSaidas({{"01234", "19500101", "20160305", "20160310", "X00", "M"}});
    for (const char* f : {"tabelas.dbf", "anexos.dbf", "DadosOrn.DBF"}) {
        fs::remove(pasta_.path() / f);
        fs::copy_file(utf8Path(sub.dir.file(f)), pasta_.path() / f);
    }
    SendMessageW(controle(Controle::edArqRisco), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(widen(sub.ativos).c_str()));
    SendMessageW(controle(Controle::edArqSinistro), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(widen(sub.saidas).c_str()));
    PostMessageW(controle(Controle::btnOk), BM_CLICK, 0, 0);
    const Vista registro = leCaixa();
    ASSERT_TRUE(espera([&] { return IsWindowEnabled(controle(Controle::btnOk)) != FALSE; }));
    const ChildResult cliRegistro = runChild(narrow((kPastaBin / L"qvd-critica.exe").wstring()),
                                             {"--tipo", "0", "--ativos", sub.ativos, "--saidas", sub.saidas,
                                              "--catalogo", pasta()});
    const auto linhasRegistro = cliRegistro.errLines();
    ASSERT_EQ(linhasRegistro.size(), 2u) << cliRegistro.err;
    const std::string prefixoLocal = "qvd-critica: local: ";
    ASSERT_EQ(linhasRegistro[0].rfind(prefixoLocal, 0), 0u) << linhasRegistro[0];
    EXPECT_EQ(registro.texto, "'X' is not a valid integer value");
    EXPECT_EQ(registro.texto, linhasRegistro[1]);
    EXPECT_EQ(registro.botao, app::model::kMostrarDetalhes);
    EXPECT_EQ(registro.detalhes, "Local: " + linhasRegistro[0].substr(prefixoLocal.size()));

    // An export to a folder that does not exist: the text names the file and
    // ends with the reason, and nothing repeats it.
    const fs::path destino = pasta_.path() / L"sem-pasta" / L"r.txt";
    exportaPara(destino.wstring());
    const Vista exportacao = leCaixa();
    // The command line's words for the same file: its reason line, then its
    // error line, which ends with the reason.
    const ChildResult cliExportacao = runChild(narrow((kPastaBin / L"qvd-critica.exe").wstring()),
                                               {"--tipo", "0", "--ativos", sub.ativos, "--saidas", sub.saidas,
                                                "--catalogo", pasta(), "--relatorio", narrow(destino.wstring())});
    const auto linhasExportacao = cliExportacao.errLines();
    ASSERT_GE(linhasExportacao.size(), 2u) << cliExportacao.err;
    ASSERT_EQ(linhasExportacao[0].rfind(prefixoMotivo, 0), 0u) << cliExportacao.err;
    const std::string motivoExportacao = linhasExportacao[0].substr(prefixoMotivo.size());
    EXPECT_EQ(exportacao.texto, linhasExportacao[1]);
    EXPECT_EQ(exportacao.texto, "Cannot create file \"" + narrow(destino.wstring()) + "\". " + motivoExportacao);
    EXPECT_EQ(exportacao.botao, "") << "no details to show";
    EXPECT_EQ(vezes(exportacao.tudo, motivoExportacao), 1) << narrow(exportacao.tudo);
    EXPECT_FALSE(fs::exists(destino));
}

// No kind chosen, and Enter pressed in an edit box (then Alt+C): the
// default button's run, which refuses with its own box and leaves the report
// as it was.
TEST_F(JanelaWin32, EnterOrAltCWithoutAKindGiveTheRunsRefusal) {
    const auto mensagens = critica(exemplo("AT_SOB.DBF"), exemplo("SA_SOB.DBF"), -1, true);
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0], "\xC3\x89 necess\xC3\xA1rio especificar o tipo de arquivo a ser criticado !");
    EXPECT_TRUE(relatorio().empty());
    // Alt+C, the access key of "&Criticar", does the same.
    PostMessageW(controle(Controle::edArqRisco), WM_SYSCHAR, L'c', 0x20000001);
    ASSERT_TRUE(espera([&] { return caixa(widen(app::model::kTituloAplicacao)) != nullptr; }, 10s));
    EXPECT_EQ(esperaFimDaCritica(), mensagens);
    // "&Fechar" ends the program.
    SendMessageW(controle(Controle::btnFechar), BM_CLICK, 0, 0);
    EXPECT_EQ(WaitForSingleObject(processo_.hProcess, 10000), WAIT_OBJECT_0);
}

} // namespace
} // namespace ledra::test
