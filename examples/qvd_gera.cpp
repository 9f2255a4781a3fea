// qvd-gera: writes synthetic submissions (an active-records file and an
// exits file of one kind) that match the shipped catalogue, with a share of
// realistic faults, and prints what a validation run of them must count.
// Also writes the example submissions the build ships (--exemplos).
#include "examples/Gerador.h"
#include "platform/Encoding.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace ledra::gerador;

struct Opcao {
    const char* nome;
    const char* valor;  // nullptr: a switch
    const char* ajuda;
};

// The one list of options: parsing and --help both come from it.
constexpr Opcao kOpcoes[] = {
    {"--tipo", "KIND", "sobrevivencia, morte, invalidez or renda (or 0 to 3)"},
    {"--registros", "N", "records in each file (default 1000)"},
    {"--registros-saidas", "N", "records in the exits file, when it should differ"},
    {"--semente", "S", "seed; the same seed gives the same files (default 1)"},
    {"--taxa-falhas", "R", "share of records given one fault, 0 to 1 (default 0.01)"},
    {"--empresa", "CODE", "5-character company code (default: the kind's company of the shipped list)"},
    {"--saida", "DIR", "folder to write into, created if missing (default: current folder)"},
    {"--exemplos", nullptr, "write the eight example submissions the build ships into --saida"},
    {"--quieto", nullptr, "print nothing on success"},
    {"--help", nullptr, "show this help"},
};

void ajuda(std::FILE* f) {
    std::fprintf(f,
                 "usage: qvd-gera --tipo KIND --registros N [--semente S] [--taxa-falhas R] "
                 "[--saida DIR]\n"
                 "       qvd-gera --exemplos --saida DIR\n\n"
                 "Writes <DIR>/<active table>.DBF and <DIR>/<exits table>.DBF (e.g. AT_SOB.DBF\n"
                 "and SA_SOB.DBF), streaming, in constant memory, and prints the counts a\n"
                 "validation run of them must report. Every fault is one a run counts: none\n"
                 "ends a run by an error and none raises a message box.\n\n");
    for (const auto& o : kOpcoes) {
        std::string head = std::string(o.nome) + (o.valor ? std::string(" ") + o.valor : "");
        std::fprintf(f, "  %-24s %s\n", head.c_str(), o.ajuda);
    }
}

int tipoDe(std::string_view s) {
    static constexpr std::string_view nomes[4] = {"sobrevivencia", "morte", "invalidez", "renda"};
    for (int i = 0; i < 4; ++i)
        if (s == nomes[i] || (s.size() == 1 && s[0] == '0' + i)) return i;
    throw std::runtime_error("unknown kind '" + std::string(s) + "'");
}

template <class T>
T numero(std::string_view s, const char* opcao) {
    T v{};
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw std::runtime_error(std::string("bad value for ") + opcao + ": '" + std::string(s) + "'");
    return v;
}

std::string utf8(const char* cp1252) { return ledra::platform::cp1252ToUtf8(cp1252); }

void resumo(const Manifesto& m, const std::string& pasta) {
    for (const auto* a : {&m.ativos, &m.saidas}) {
        std::printf("%s/%s.DBF: %lld records (%d read by a run, deleted ones skipped)\n",
                    pasta.c_str(), a->tabela.c_str(), static_cast<long long>(a->escritos), a->registros);
        for (int f = 0; f < kFalhas; ++f)
            if (a->plantadas[static_cast<std::size_t>(f)] > 0)
                std::printf("  %8lld  %s\n", static_cast<long long>(a->plantadas[static_cast<std::size_t>(f)]),
                            utf8(nomeFalha(static_cast<Falha>(f))).c_str());
        std::printf("  expected: ");
        bool any = false;
        for (const auto& c : a->campos) {
            if (c.erroNulo == 0 && c.erroDom == 0) continue;
            std::printf("%s%s %d/%d", any ? ", " : "", c.campo.c_str(), c.erroNulo, c.erroDom);
            any = true;
        }
        std::printf("%s(ErroNulo/ErroDom); without birth date %d; birth date later %d\n",
                    any ? " " : "no field errors ", a->prodSemDataNasc, a->nascMaior);
    }
    if (m.foraDaTabela > 0)
        std::printf("  %d exit(s) outside the monthly table (one message box each)\n", m.foraDaTabela);
}

int executa(int argc, char** argv) {
    Opcoes o;
    bool temTipo = false, exemplos = false, quieto = false, saidasDadas = false;
    std::string pasta = ".";
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const Opcao* op = nullptr;
        for (const auto& c : kOpcoes)
            if (a == c.nome) op = &c;
        if (!op) throw std::runtime_error("unknown option '" + std::string(a) + "' (see --help)");
        std::string_view v;
        if (op->valor) {
            if (i + 1 >= argc) throw std::runtime_error(std::string(op->nome) + " needs " + op->valor);
            v = argv[++i];
        }
        const std::string_view n = op->nome;
        if (n == "--help") {
            ajuda(stdout);
            return 0;
        } else if (n == "--tipo") {
            o.tipo = tipoDe(v);
            temTipo = true;
        } else if (n == "--registros") {
            o.registrosAtivos = numero<std::int64_t>(v, op->nome);
            if (!saidasDadas) o.registrosSaidas = o.registrosAtivos;
        } else if (n == "--registros-saidas") {
            o.registrosSaidas = numero<std::int64_t>(v, op->nome);
            saidasDadas = true;
        } else if (n == "--semente") {
            o.semente = numero<std::uint64_t>(v, op->nome);
        } else if (n == "--taxa-falhas") {
            o.taxaFalhas = numero<double>(v, op->nome);
            if (!(o.taxaFalhas >= 0 && o.taxaFalhas <= 1))
                throw std::runtime_error("--taxa-falhas must lie between 0 and 1");
        } else if (n == "--empresa") {
            o.codEmpresa = ledra::platform::utf8ToCp1252(v);
        } else if (n == "--saida") {
            pasta = std::string(v);
        } else if (n == "--exemplos") {
            exemplos = true;
        } else if (n == "--quieto") {
            quieto = true;
        }
    }
    // A run counts records in signed 32-bit counters.
    constexpr auto limite = std::numeric_limits<std::int32_t>::max();
    if (o.registrosAtivos < 0 || o.registrosSaidas < 0 || o.registrosAtivos > limite
        || o.registrosSaidas > limite)
        throw std::runtime_error("record counts must lie between 0 and 2147483647");
    if (!exemplos && !temTipo) throw std::runtime_error("--tipo is required (see --help)");
    if (pasta.empty()) pasta = ".";
    std::filesystem::create_directories(std::filesystem::path(pasta));

    std::vector<Opcoes> lista;
    if (exemplos) {
        for (int t = 0; t < 4; ++t) lista.push_back(opcoesExemplo(t));
    } else {
        lista.push_back(o);
    }
    for (const auto& x : lista) {
        const auto m = gera(x, pasta);
        if (!quieto) resumo(m, pasta);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return executa(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvd-gera: %s\n", e.what());
        return 2;
    }
}
