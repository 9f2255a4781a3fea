// qvd-gera: writes synthetic submissions (an active-records file and an
// exits file of one kind) that match the shipped catalogue, with a share of
// realistic faults, and prints what a validation run of them must count.
// Also writes the example submissions the build ships (--exemplos).
#include "examples/Gerador.h"
#include "platform/CommandLine.h"
#include "platform/Encoding.h"
#include "rulebook/Kind.h"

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

// valor does double duty: it is the placeholder printed in the help and the sign that the parser
// must take the next argument. "--semente" has "S" and so consumes an argument; "--quieto" has
// nullptr and stands alone.
struct Opcao {
    const char* nome;
    const char* valor;  // nullptr: a switch
    const char* ajuda;
};

// The one list of options: parsing and --help both come from it.
constexpr Opcao kOpcoes[] = {
    {"--tipo", "TIPO", "sobrevivencia, morte, invalidez ou renda (ou 0 a 3)"},
    {"--registros", "N", "registros em cada arquivo (padrão 1000)"},
    {"--registros-saidas", "N", "registros do arquivo de saídas, quando for outro número"},
    {"--semente", "S", "semente; a mesma semente dá os mesmos arquivos (padrão 1)"},
    {"--taxa-falhas", "R", "fração dos registros com uma falha, de 0 a 1 (padrão 0.01)"},
    {"--empresa", "CODIGO", "código de empresa de 5 caracteres (padrão: a do tipo na lista distribuída)"},
    {"--saida", "PASTA", "pasta onde gravar, criada se faltar (padrão: a pasta atual)"},
    {"--exemplos", nullptr, "grava em --saida as oito remessas de exemplo que o build distribui"},
    {"--quieto", nullptr, "não escreve nada quando dá certo"},
    {"--tabelas", nullptr, "escreve os nomes das duas tabelas de --tipo (ativos, saídas) e termina, sem gravar nada"},
    {"--help", nullptr, "mostra esta ajuda e termina"},
};

void ajuda(std::FILE* f) {
    std::fprintf(f,
                 "Uso: qvd-gera --tipo TIPO --registros N [--semente S] [--taxa-falhas R] "
                 "[--saida PASTA]\n"
                 "     qvd-gera --exemplos --saida PASTA\n\n"
                 "Grava <PASTA>/<tabela de ativos>.DBF e <PASTA>/<tabela de saídas>.DBF (por\n"
                 "exemplo AT_SOB.DBF e SA_SOB.DBF), em fluxo, com memória constante, e escreve\n"
                 "as contagens que uma crítica desses arquivos deve dar. Toda falha é uma que a\n"
                 "crítica conta: nenhuma encerra a crítica com erro nem mostra mensagem.\n\n"
                 "Opções:\n");
    for (const auto& o : kOpcoes) {
        // Name and placeholder are joined first so that the width of 24 pads them as one column:
        // "--registros N" is 13 characters and gets 11 blanks. A longer head would push its text
        // to the right, not be cut.
        std::string head = std::string(o.nome) + (o.valor ? std::string(" ") + o.valor : "");
        std::fprintf(f, "  %-24s %s\n", head.c_str(), o.ajuda);
    }
}

int tipoDe(std::string_view s) {
    // kindByName answers null for a name it does not know, which becomes an exception that main
    // prints. The kind's code, not the text typed, is what goes into the options.
    if (const ledra::validation::Kind* k = ledra::validation::kindByName(s)) return k->code;
    throw std::runtime_error("tipo desconhecido: '" + std::string(s) + "'");
}

template <class T>
T numero(std::string_view s, const char* opcao) {
    T v{};
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up: "12x" parses as 12 but stops at the x and is refused. Empty
    // text and a value too large for T come back as an error code. from_chars also ignores the
    // locale, so a fraction is written with a point.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw std::runtime_error(std::string("valor inválido para ") + opcao + ": '" + std::string(s) + "'");
    return v;
}

std::string utf8(const char* cp1252) { return ledra::platform::cp1252ToUtf8(cp1252); }

void resumo(const Manifesto& m, const std::string& pasta) {
    for (const auto* a : {&m.ativos, &m.saidas}) {
        std::printf("%s/%s.DBF: %lld registros (%d lidos por uma crítica, que pula os excluídos)\n",
                    pasta.c_str(), a->tabela.c_str(), static_cast<long long>(a->escritos), a->registros);
        // A fault's number is also its index in plantadas, so the loop can turn f back into a
        // Falha to get its name. Faults that were not planted are left out.
        for (int f = 0; f < kFalhas; ++f)
            if (a->plantadas[static_cast<std::size_t>(f)] > 0)
                std::printf("  %8lld  %s\n", static_cast<long long>(a->plantadas[static_cast<std::size_t>(f)]),
                            utf8(nomeFalha(static_cast<Falha>(f))).c_str());
        std::printf("  esperado: ");
        bool any = false;
        for (const auto& c : a->campos) {
            // Only fields with an expected error are listed. any serves twice: it puts the comma
            // before the second and later fields, and after the loop it picks the wording when
            // none was printed. Counts of 3/0 and 0/2 print as "A 3/0, B 0/2 (ErroNulo/ErroDom)".
            if (c.erroNulo == 0 && c.erroDom == 0) continue;
            std::printf("%s%s %d/%d", any ? ", " : "", c.campo.c_str(), c.erroNulo, c.erroDom);
            any = true;
        }
        std::printf("%s(ErroNulo/ErroDom); sem data de nascimento %d; nascimento maior %d\n",
                    any ? " " : "nenhum erro de campo ", a->prodSemDataNasc, a->nascMaior);
    }
    if (m.foraDaTabela > 0)
        std::printf("  %d saída(s) fora da tabela mensal (uma mensagem cada)\n", m.foraDaTabela);
}

// Reads all options first and checks them together afterwards, so that a bad command line throws
// before a folder or file is created. --help is the exception: it returns at once, and what
// follows it is not looked at.
int executa(int argc, char** argv) {
    Opcoes o;
    bool temTipo = false, exemplos = false, quieto = false, saidasDadas = false, tabelas = false;
    std::string pasta = ".";
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const Opcao* op = nullptr;
        // Only the full name matches; there are no abbreviations and no "--opcao=valor" form.
        for (const auto& c : kOpcoes)
            if (a == c.nome) op = &c;
        if (!op) throw std::runtime_error("opção desconhecida: '" + std::string(a) + "' (veja --help)");
        std::string_view v;
        if (op->valor) {
            if (i + 1 >= argc) throw std::runtime_error("a opção " + std::string(op->nome) + " precisa de " + op->valor);
            // The next argument is taken as it stands, even when it begins with a dash, so
            // "--registros -5" reaches the range check below. Advancing i here keeps the value
            // from being read as an option.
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
            // The exits file follows the active one until it gets a number of its own, whichever
            // option comes first. "--registros-saidas 50 --registros 200" gives 200 and 50;
            // "--registros 200" alone gives 200 and 200.
            if (!saidasDadas) o.registrosSaidas = o.registrosAtivos;
        } else if (n == "--registros-saidas") {
            o.registrosSaidas = numero<std::int64_t>(v, op->nome);
            saidasDadas = true;
        } else if (n == "--semente") {
            o.semente = numero<std::uint64_t>(v, op->nome);
        } else if (n == "--taxa-falhas") {
            o.taxaFalhas = numero<double>(v, op->nome);
            // Written as a negation so that NaN, which from_chars accepts as "nan", is refused
            // too: every comparison with it is false.
            if (!(o.taxaFalhas >= 0 && o.taxaFalhas <= 1))
                throw std::runtime_error("--taxa-falhas deve estar entre 0 e 1");
        } else if (n == "--empresa") {
            o.codEmpresa = ledra::platform::utf8ToCp1252(v);
        } else if (n == "--saida") {
            pasta = std::string(v);
        } else if (n == "--exemplos") {
            exemplos = true;
        } else if (n == "--quieto") {
            quieto = true;
        } else if (n == "--tabelas") {
            tabelas = true;
        }
    }
    // A run counts records in signed 32-bit counters.
    constexpr auto limite = std::numeric_limits<std::int32_t>::max();
    // The counts are parsed as 64-bit numbers so that 3000000000 arrives whole and is refused here
    // with the allowed range, instead of failing earlier as an unreadable number.
    if (o.registrosAtivos < 0 || o.registrosSaidas < 0 || o.registrosAtivos > limite
        || o.registrosSaidas > limite)
        throw std::runtime_error("o número de registros deve estar entre 0 e 2147483647");
    if (!exemplos && !temTipo) throw std::runtime_error("falta --tipo (veja --help)");
    if (tabelas) {
        // For scripts, which then need no table of their own.
        std::printf("%s %s\n", tabelaAtivos(o.tipo), tabelaSaidas(o.tipo));
        return 0;
    }
    // An empty --saida stands for the current folder. Left empty, the paths in the summary would
    // begin with "/" and name the root.
    if (pasta.empty()) pasta = ".";
    std::filesystem::create_directories(std::filesystem::path(pasta));

    std::vector<Opcoes> lista;
    if (exemplos) {
        // One set of options for each of the four kinds; each makes an active and an exits file,
        // which gives the eight submissions. Of the command line only the folder and --quieto
        // still count here, since o is not put in the list.
        for (int t = 0; t < 4; ++t) lista.push_back(opcoesExemplo(t));
    } else {
        lista.push_back(o);
    }
    for (const auto& x : lista) {
        // The summary needs the manifest gera returns, so each pair is written in full before its
        // counts are printed. An exception stops the loop, and the remaining kinds are not
        // generated.
        const auto m = gera(x, pasta);
        if (!quieto) resumo(m, pasta);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before anything is printed, error messages included, because all the texts go out
    // as UTF-8.
    ledra::platform::useUtf8Console();
    try {
        return executa(argc, argv);
    } catch (const std::exception& e) {
        // Bad options, file system errors and generator errors all end here with status 2. The
        // message goes to stderr, so a script reading the table names from stdout does not mistake
        // it for them.
        std::fprintf(stderr, "qvd-gera: %s\n", e.what());
        return 2;
    }
}
