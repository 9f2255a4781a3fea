/*
 * Parses the server's command line and writes its help from the same table, so an option added to
 * table() appears in both. parseServerOptions() finds the row for each argument, settles whether
 * it takes a value, and calls the row's setter, which stores into ServerOptions or throws
 * UsageError. The last two functions work out defaults from the system: the number of processors
 * and the working folder.
 */
#include "server/Options.h"

#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace ledra::server {
namespace {

// One row of table(). A null value both makes parsing refuse "--help=x" and leaves the placeholder
// out of the help.
struct OptionSpec {
    const char* name;
    const char* value;  // null for a flag
    const char* help;
    std::function<void(ServerOptions&, const std::string&)> set;
};

// Reads a whole number from least to 100000, digits only. --fila passes 0 as least, since a server
// may do without a queue; --trabalhos passes 1.
int positive(const std::string& name, const std::string& v, int least) {
    int n = 0;
    for (const char c : v) {
        // Testing n before it is multiplied keeps it at 1000009 or less, far from int's limit,
        // however many digits follow.
        if (c < '0' || c > '9' || n > 100000) throw UsageError("valor inválido para " + name + ": '" + v + "'");
        n = n * 10 + (c - '0');
    }
    if (v.empty() || n < least || n > 100000) throw UsageError("valor inválido para " + name + ": '" + v + "'");
    return n;
}

// Puts the option's name before a parser's message. Just std::invalid_argument is translated;
// other exceptions pass through unchanged.
template <class F>
auto checked(const std::string& name, const std::string& v, F parse) {
    try {
        return parse(v);
    } catch (const std::invalid_argument& e) {
        throw UsageError(name + ": " + e.what());
    }
}

// Built on first use and kept for the life of the process, so the pointers parseServerOptions()
// takes into it stay valid.
const std::vector<OptionSpec>& table() {
    static const std::vector<OptionSpec> kOptions = {
        {"--endereco", "HOST:PORTA",
         "endereço IPv4 e porta onde ouvir (padrão 127.0.0.1:8080; porta 0: qualquer porta livre)",
         [](ServerOptions& o, const std::string& v) { o.address = checked("--endereco", v, parseAddress); }},
        {"--catalogo", "PASTA", "pasta de tabelas.dbf, anexos.dbf e DadosOrn.DBF (padrão: a do executável)",
         [](ServerOptions& o, const std::string& v) { o.catalogFolder = v; }},
        {"--trabalhos", "N", "críticas ao mesmo tempo (padrão: os processadores que o processo pode usar)",
         [](ServerOptions& o, const std::string& v) { o.workers = positive("--trabalhos", v, 1); }},
        {"--fila", "N", "críticas à espera de vez, além das em andamento (padrão: quatro vezes --trabalhos)",
         [](ServerOptions& o, const std::string& v) { o.queue = positive("--fila", v, 0); }},
        {"--max-envio", "TAMANHO", "maior envio aceito, com K, M ou G (padrão 4G); acima dele, 413",
         [](ServerOptions& o, const std::string& v) {
             o.maxUpload = checked("--max-envio", v, [](const std::string& s) { return parseSize(s); });
         }},
        {"--guardar-por", "DURAÇÃO", "quanto tempo um resultado fica disponível, com s, m, h ou d (padrão 24h)",
         [](ServerOptions& o, const std::string& v) {
             o.keepFor = checked("--guardar-por", v, [](const std::string& s) { return parseDuration(s); });
         }},
        {"--pasta-trabalho", "PASTA",
         "pasta privada dos envios e resultados (padrão: $XDG_RUNTIME_DIR/qvd-servidor, ou /tmp/qvd-servidor-<uid>)",
         [](ServerOptions& o, const std::string& v) { o.workFolder = v; }},
        {"--max-disco", "TAMANHO", "bytes na pasta de trabalho, com K, M ou G (padrão 20G); acima deles, 503",
         [](ServerOptions& o, const std::string& v) {
             o.maxDisk = checked("--max-disco", v, [](const std::string& s) { return parseSize(s); });
         }},
        {"--help", nullptr, "mostra esta ajuda e termina", [](ServerOptions& o, const std::string&) { o.help = true; }},
        {"--version", nullptr, "mostra a versão e termina",
         [](ServerOptions& o, const std::string&) { o.version = true; }},
    };
    return kOptions;
}

} // namespace

ServerOptions parseServerOptions(const std::vector<std::string>& args) {
    ServerOptions o;
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Splits at the first '=' only, so a value may hold others: "--catalogo=/a=b" gives
        // "/a=b". An argument without leading dashes is left whole for the error below.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionSpec* option = nullptr;
        for (const auto& s : table())
            if (name == s.name) option = &s;
        if (!option) {
            if (name.empty() || name[0] != '-') throw UsageError("argumento inesperado: '" + args[i] + "'");
            throw UsageError("opção desconhecida: '" + name + "'");
        }
        // Names are compared after the split, so "--fila=2 --fila 3" is refused as well.
        for (const auto& s : seen)
            if (s == name) throw UsageError("opção repetida: " + name);
        seen.push_back(name);
        // Without '=' the next argument is the value, taken as it stands even if it begins with
        // dashes. "--fila=" has a value, an empty one, and leaves the next argument alone.
        if (option->value && !value) {
            if (i + 1 >= args.size()) throw UsageError("falta o valor de " + name);
            value = args[++i];
        }
        if (!option->value && value) throw UsageError(name + " não leva valor");
        option->set(o, value.value_or(std::string()));
    }
    return o;
}

std::string serverHelpText() {
    std::string t =
        "Uso: qvd-servidor [--endereco HOST:PORTA] [--catalogo PASTA] [opções]\n"
        "\n"
        "Serve a crítica de remessas por HTTP: a página de envio em /, a API em\n"
        "/api/v1/ (descrita em /api/v1/openapi.json), /saude e /metricas. Não tem\n"
        "login próprio nem TLS: ponha-o atrás de um proxy reverso que os dê.\n"
        "\n"
        "Opções:\n";
    // The descriptions start at column 28. "  --fila N" takes 10 columns and gets 18 blanks; a
    // left part of 28 or more would put its description on the next line.
    for (const auto& s : table()) {
        std::string left = std::string("  ") + s.name + (s.value ? std::string(" ") + s.value : std::string());
        // Columns count characters, not the bytes of their UTF-8.
        std::size_t width = 0;
        // Skips UTF-8 continuation bytes: DURAÇÃO is nine bytes but seven columns.
        for (const char c : left) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (width < 28) left.append(28 - width, ' ');
        else left += "\n" + std::string(28, ' ');
        t += left + s.help + "\n";
    }
    t += "\nTermina com SIGTERM ou SIGINT, depois de responder às críticas em andamento.\n";
    return t;
}

int usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts only the processors allowed to this process, which may be fewer
    // than those online. If it cannot be read, the online count serves, and 1 if that fails too.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

std::string defaultWorkFolder() {
    // A relative path is ignored like a missing variable, for it would depend on the current
    // folder.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        return std::string(runtime) + "/qvd-servidor";
    return "/tmp/qvd-servidor-" + std::to_string(getuid());
}

} // namespace ledra::server
