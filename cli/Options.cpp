/*
 * Turns the command line into an Options value and builds the --help and --version texts. One
 * table drives both directions: parseOptions looks each argument up in it and calls the entry's
 * function, which checks the value and stores it, while helpText walks the same entries in order.
 * Errors in a single value are thrown from those functions as UsageError; conflicts between
 * options are checked once the whole line has been read, so the order of options does not matter.
 * Apart from the constant table no state is shared, and no file is touched here.
 */
#include "cli/Options.h"

#include "base/Version.h"
#include "rulebook/Kind.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace ledra::cli {
namespace {

// Lower-cases ASCII and folds the accented letters the kinds' names carry, so
// "Sobrevivência", "SOBREVIVÊNCIA" and "sobrevivencia" all read alike.
std::string foldName(std::string_view s) {
    // Works on UTF-8 bytes. The accented letters handled here are two bytes that start with 0xC3,
    // so "Ê" (C3 8A) becomes a plain "e". Any other non-ASCII byte is copied unchanged, so a name
    // with a different accent stays distinct instead of matching by accident.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The length test keeps a 0xC3 at the very end of the text from reading past it; such a
        // byte is copied as it is.
        if (c == 0xC3 && i + 1 < s.size()) {
            const unsigned char d = static_cast<unsigned char>(s[i + 1]);
            // U+00CA/U+00EA (Ê ê) and U+00C9/U+00E9 (É é)
            if (d == 0x8A || d == 0xAA || d == 0x89 || d == 0xA9) {
                out += 'e';
                // Skips the second byte of the pair, which would otherwise be copied after the
                // "e".
                ++i;
                continue;
            }
        }
        // The explicit A to Z range keeps the result independent of the locale and leaves bytes of
        // 0x80 and above alone.
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return out;
}

// Stores the numeric code, so a digit and a name for the same kind give the same Options. The
// field is left at -1 only when the option is absent, since a value that names no kind throws.
void setKind(Options& o, std::string_view v) {
    const auto k = parseKind(v);
    if (!k) throw UsageError("valor inválido para --tipo: '" + std::string(v) +
                             "' (use 0 a 3, sobrevivencia, morte, invalidez ou renda)");
    o.kind = *k;
}

void setLimit(Options& o, std::string_view v) {
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The number must fill the whole value: from_chars stops at the first character it cannot use,
    // so "10x" is caught by the end test, and a number too large for 64 bits by ec. Leading spaces
    // and a plus sign are refused too. "-5" parses, so the sign needs its own test.
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n < 0)
        throw UsageError("valor inválido para --limite-detalhes: '" + std::string(v) +
                         "' (use um número inteiro, 0 para sem limite)");
    o.detailsLimit = n;
}

void setThreads(Options& o, std::string_view v) {
    int n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // Same whole-value rule as setLimit, with the range 1 to kMaxThreads. 0 is refused although
    // Options::threads uses it for the default: that default is had only by leaving the option
    // out.
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n < 1 || n > Options::kMaxThreads)
        throw UsageError("valor inválido para --threads: '" + std::string(v) + "' (use um número de 1 a "
                         + std::to_string(Options::kMaxThreads) + ")");
    o.threads = n;
}

// Refuses "--json=" as well as an empty argument after "--json". Without it the optional would
// hold an empty name and count as given. --ativos and --saidas do not call it: an empty value
// there leaves the path as if the option were absent.
void requireValue(std::string_view name, std::string_view v) {
    if (v.empty()) throw UsageError("a opção " + std::string(name) + " precisa de um valor não vazio");
}

// The order here is the order of --help. The array size must match the number of entries: a
// missing one would leave an entry with a null name, which findOption cannot compare. A null value
// name marks a switch, whose function gets an empty value. Functions copy the value into a
// std::string because the view points into the caller's arguments. Help lines are broken by hand
// to fit beside the option column.
const std::array<OptionSpec, 14> kOptions{{
    {"--tipo", "TIPO",
     "Tipo de arquivo: 0 ou sobrevivencia, 1 ou morte,\n"
     "2 ou invalidez, 3 ou renda (maiúsculas ou\n"
     "minúsculas, com ou sem acento).",
     setKind},
    {"--ativos", "ARQUIVO", "Arquivo de ativos (DBF), usado exatamente como\ndigitado.",
     [](Options& o, std::string_view v) { o.activePath = std::string(v); }},
    {"--saidas", "ARQUIVO", "Arquivo de saídas (DBF), usado exatamente como\ndigitado.",
     [](Options& o, std::string_view v) { o.exitsPath = std::string(v); }},
    {"--catalogo", "PASTA",
     "Pasta de tabelas.dbf, anexos.dbf e DadosOrn.DBF.\nPadrão: a pasta do executável.",
     [](Options& o, std::string_view v) { requireValue("--catalogo", v); o.catalogFolder = std::string(v); }},
    {"--relatorio", "ARQUIVO",
     "Grava também o relatório, como a exportação da\n"
     "janela: Windows-1252, cada linha terminada por\n"
     "CR LF (o arquivo é criado ou substituído). Com -,\n"
     "vai nessa forma para a saída padrão, no lugar do\n"
     "relatório em UTF-8.",
     [](Options& o, std::string_view v) { requireValue("--relatorio", v); o.reportFile = std::string(v); }},
    {"--detalhes", "ARQUIVO",
     "Grava uma linha por ocorrência, na ordem em que\n"
     "a crítica as encontra: CSV (UTF-8) quando o nome\n"
     "termina em .csv, JSON Lines nos demais casos.\n"
     "Com -, a listagem (JSON Lines) vai para a saída\n"
     "padrão no lugar do relatório.",
     [](Options& o, std::string_view v) { requireValue("--detalhes", v); o.detailsFile = std::string(v); }},
    {"--planilha", nullptr,
     "Grava a listagem CSV de --detalhes para uma\n"
     "planilha em português, como a exportação da\n"
     "janela: a marca BOM do UTF-8 no início (para os\n"
     "acentos), campos separados por ; e CR LF. Só com\n"
     "--detalhes ARQUIVO.csv.",
     [](Options& o, std::string_view) { o.spreadsheet = true; }},
    {"--limite-detalhes", "N",
     "Máximo de linhas de --detalhes por campo e regra\n"
     "(padrão 1000, 0 = sem limite; só com --detalhes).\n"
     "As contagens nunca são limitadas; ao final, uma\n"
     "linha por campo e regra limitados informa quantas\n"
     "ocorrências foram omitidas.",
     setLimit},
    {"--threads", "N",
     "Linhas de execução que criticam os registros de\n"
     "cada arquivo (1 a 64). Padrão: conforme o tamanho\n"
     "do arquivo, 1 para arquivos pequenos. O resultado\n"
     "é o mesmo para qualquer número. Com --detalhes e\n"
     "--limite-detalhes 0 ou acima de 10000, usa 1.",
     setThreads},
    {"--json", "ARQUIVO",
     "Grava o resultado completo da crítica em um\n"
     "documento JSON (UTF-8). Com -, o documento vai\n"
     "para a saída padrão no lugar do relatório.",
     [](Options& o, std::string_view v) { requireValue("--json", v); o.jsonFile = std::string(v); }},
    {"--comprovante", "ARQUIVO",
     "Grava o comprovante da crítica (JSON, UTF-8): a\n"
     "versão do programa, a identidade do catálogo, a\n"
     "data e hora, a empresa, o período, o nome, o\n"
     "tamanho e o SHA-256 de cada arquivo, o veredito e\n"
     "os totais. Só quando a crítica chega a um\n"
     "veredito (situação 0, 1 ou 3 por erro num\n"
     "registro). Com -, vai para a saída padrão.",
     [](Options& o, std::string_view v) { requireValue("--comprovante", v); o.receiptFile = std::string(v); }},
    {"--conferir", "COMPROVANTE",
     "Confere um comprovante: critica de novo, com a\n"
     "data do comprovante como relógio, os arquivos que\n"
     "ele nomeia (na pasta do comprovante, ou os dados\n"
     "em --ativos e --saidas) com o catálogo de\n"
     "--catalogo, e diz se os bytes, o catálogo, o\n"
     "veredito e os totais são os mesmos.",
     [](Options& o, std::string_view v) { requireValue("--conferir", v); o.checkedReceipt = std::string(v); }},
    {"--version", nullptr, "Mostra a versão e termina.", [](Options& o, std::string_view) { o.version = true; }},
    {"--help", nullptr, "Mostra esta ajuda e termina.", [](Options& o, std::string_view) { o.help = true; }},
}};

// Matches the full name exactly, with no abbreviations or other letter case. The returned pointer
// is into kOptions and serves as the option's identity, so "-h" and "--help" give the same pointer
// and count as one option given twice.
const OptionSpec* findOption(std::string_view name) {
    if (name == "-h") name = "--help";
    for (const auto& option : kOptions)
        if (name == option.name) return &option;
    return nullptr;
}

} // namespace

std::span<const OptionSpec> optionTable() { return kOptions; }

std::optional<int> parseKind(std::string_view text) {
    // Folding comes first, so the lookup sees "Sobrevivência" as "sobrevivencia"; digits pass
    // through unchanged.
    const validation::Kind* kind = validation::kindByName(foldName(text));
    if (!kind) return std::nullopt;
    return kind->code;
}

// Reads all arguments before the checks between options. --help and --version do not end the loop,
// so a bad argument after them still throws. A missing --tipo is no error here: kind just stays
// -1.
Options parseOptions(std::span<const std::string> args) {
    Options o;
    // Keeps which options appeared, because Options alone cannot tell a default from the same
    // value typed by the user, such as a limit equal to the default.
    std::vector<const OptionSpec*> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string_view name = arg;
        // Empty optional means no "=" was seen; an optional holding an empty view means "--opt="
        // was written. The two are treated differently below.
        std::optional<std::string_view> value;
        if (arg.rfind("--", 0) == 0) {
            // Splits at the first "=", so "--json=a=b.json" gives the value "a=b.json". Only
            // arguments starting with "--" are split.
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                name = std::string_view(arg).substr(0, eq);
                value = std::string_view(arg).substr(eq + 1);
            }
        }
        const OptionSpec* option = findOption(name);
        if (!option) {
            // An argument with no leading dash, or an empty one, is reported as stray text. A lone
            // "-" falls through and is reported as an unknown option.
            if (arg.empty() || arg[0] != '-') throw UsageError("argumento inesperado: '" + arg + "'");
            throw UsageError("opção desconhecida: '" + std::string(name) + "'");
        }
        // A second value would silently win over the first.
        if (std::find(given.begin(), given.end(), option) != given.end())
            throw UsageError("a opção " + std::string(option->name) + " foi dada mais de uma vez");
        given.push_back(option);
        if (!option->valueName) {
            // Tests the optional, not its text, so even "--help=" is refused.
            if (value) throw UsageError("a opção " + std::string(option->name) + " não aceita valor");
            option->apply(o, {});
            continue;
        }
        if (!value) {
            if (i + 1 >= args.size()) throw UsageError("a opção " + std::string(option->name) + " precisa de um valor");
            // Takes the next argument whatever it looks like, which lets "-" be given as an
            // output. The increment keeps the loop from reading it again as an option.
            value = args[++i];
        }
        option->apply(o, *value);
    }
    // Asks the list of given options, since detailsLimit holds a number either way.
    if (!o.detailsFile && std::find(given.begin(), given.end(), findOption("--limite-detalhes")) != given.end())
        throw UsageError("a opção --limite-detalhes só vale com --detalhes");
    // The spreadsheet form is a CSV form: a JSON Lines listing, or none,
    // would silently ignore it.
    if (o.spreadsheet && !(o.detailsFile && listing::listingFormatFor(*o.detailsFile) == listing::ListingFormat::Csv))
        throw UsageError("a opção --planilha só vale com --detalhes ARQUIVO.csv");
    // A check takes the kind from the receipt and writes nothing.
    if (o.checkedReceipt)
        for (const char* name : {"--tipo", "--relatorio", "--detalhes", "--limite-detalhes", "--planilha", "--json", "--comprovante"})
            if (std::find(given.begin(), given.end(), findOption(name)) != given.end())
                throw UsageError(std::string("a opção ") + name + " não vale com --conferir");
    // Two outputs on one stream would run into each other.
    if (Options::toStdout(o.reportFile) + Options::toStdout(o.detailsFile) + Options::toStdout(o.jsonFile)
            + Options::toStdout(o.receiptFile)
        > 1)
        throw UsageError("só uma das opções --relatorio, --detalhes, --json e --comprovante pode ser - (a saída padrão)");
    return o;
}

std::string versionText() { return std::string("qvd-critica ") + programVersion() + "\n"; }

std::string helpText() {
    std::string out =
        "Uso: qvd-critica --tipo TIPO [--ativos ARQUIVO] [--saidas ARQUIVO] [opções]\n"
        "     qvd-critica --conferir COMPROVANTE [--ativos ARQUIVO] [--saidas ARQUIVO]\n"
        "                 [--catalogo PASTA] [--threads N]\n"
        "\n"
        "Critica os arquivos DBF de uma remessa de tábuas biométricas (ativos e\n"
        "saídas) contra o catálogo de regras e escreve o relatório na saída padrão\n"
        "(UTF-8), ao final da crítica. As mensagens da crítica vão para a saída de\n"
        "erros, uma por linha; quando um erro encerra a crítica, as linhas do\n"
        "relatório já escritas saem assim mesmo e o texto do erro é a última linha\n"
        "da saída de erros; quando o erro vem da crítica de um registro, uma linha\n"
        "\"qvd-critica: local: \" antes dele diz o arquivo, o registro, o campo e o\n"
        "valor.\n"
        "\n"
        "Opções:\n";
    // Every table entry needs a non-empty help text: the option's name is written with its first
    // help line, so an entry without one would not be listed.
    for (const auto& option : kOptions) {
        std::string head = "  ";
        head += option.name;
        if (option.valueName) {
            head += ' ';
            head += option.valueName;
        }
        // Shows the alias that findOption accepts; the table itself holds only the long name.
        if (std::string_view(option.name) == "--help") head = "  -h, --help";
        constexpr std::size_t column = 28;
        std::string_view help = option.help;
        bool first = true;
        while (!help.empty()) {
            const auto nl = help.find('\n');
            const std::string_view line = help.substr(0, nl);
            if (first) {
                out += head;
                // Pads the head to column 28 when at least two spaces fit, else puts the help on
                // the next line. "  --tipo TIPO" has 13 characters and gets 15 spaces; a head of
                // 27 or more would wrap. Sizes are in bytes, which works as columns because names
                // and value names are ASCII.
                out += head.size() + 1 < column ? std::string(column - head.size(), ' ') : "\n" + std::string(column, ' ');
            } else {
                out += std::string(column, ' ');
            }
            out += line;
            out += '\n';
            first = false;
            // Without a further line break the remainder becomes empty and ends the loop; a help
            // text ending in a line break adds no blank line.
            help = nl == std::string_view::npos ? std::string_view() : help.substr(nl + 1);
        }
    }
    // Unlike the option list, this part is written by hand. The statuses 0 to 3 must be kept in
    // step with ExitStatus, and those for signals are 128 plus the signal number, as 130 for
    // SIGINT (2).
    out +=
        "\n"
        "Sem --tipo, a crítica recusa-se a começar com a sua própria mensagem.\n"
        "As opções aceitam também a forma --opção=VALOR; cada uma vale uma vez.\n"
        "Um - como ARQUIVO de --relatorio, --detalhes, --json ou --comprovante é a\n"
        "saída padrão (só numa delas); o relatório em UTF-8 então não é escrito ali.\n"
        "Um arquivo gravado só substitui o anterior quando está completo: se a\n"
        "gravação falha (disco cheio, por exemplo), o anterior fica como estava.\n"
        "\n"
        "Situação de saída:\n"
        "  0  crítica concluída sem ocorrências\n"
        "  1  crítica concluída com ocorrências\n"
        "  2  erro de uso, tipo de arquivo não informado, ou um arquivo de saída\n"
        "     que é um dos arquivos criticados, um arquivo do catálogo ou outro\n"
        "     arquivo de saída (nada é criticado nem gravado)\n"
        "  3  um erro encerrou a crítica, ou um arquivo pedido ou a saída padrão\n"
        "     não pôde ser gravado\n"
        "  130  crítica interrompida por SIGINT (Ctrl-C; no Windows, Ctrl+C ou\n"
        "       Ctrl+Break)\n"
        "  143  crítica interrompida por SIGTERM\n"
        "  129  crítica interrompida por SIGHUP (no Windows, o console fechado)\n"
        "       Interrompida, a crítica não deixa arquivo temporário, e cada\n"
        "       arquivo pedido ainda não gravado fica como estava.\n"
        "\n"
        "Com --conferir, sem --ativos e --saidas, os arquivos são procurados pelos\n"
        "nomes do comprovante na pasta do próprio comprovante; um nome com pasta,\n"
        "unidade ou \"..\" é recusado. Situação de saída de --conferir:\n"
        "  0  tudo confere: os mesmos bytes, o mesmo catálogo, o mesmo veredito e\n"
        "     os mesmos totais\n"
        "  1  alguma diferença (cada uma é dita)\n"
        "  2  erro de uso\n"
        "  3  não foi possível conferir (comprovante ilegível ou inválido, um\n"
        "     arquivo que não pôde ser lido, um erro fora da crítica de um registro)\n";
    return out;
}

} // namespace ledra::cli
