/*
 * Shows the identity of a catalogue folder on the terminal and puts a label beside tables just
 * built. For showing, the arguments are scanned for the option, then parsed into one folder, whose
 * identity is read and laid out as text. For labelling, the option is cut out of the build's
 * arguments and checked, and its value is written later, when the output folders are known. Text
 * is UTF-8 towards the terminal and Windows-1252 in the label file.
 */
#include "catalog/Identidade.h"

#include "base/Error.h"
#include "platform/Encoding.h"
#include "platform/ExecutableFolder.h"
#include "platform/FilePath.h"
#include "platform/OutputFile.h"
#include "platform/Sha256.h"

#include <filesystem>
#include <set>

namespace ledra::catalogo {

namespace {

const char* const kAjuda =
    "uso: qvd-catalogo --identidade [PASTA]   (ou --identidade=PASTA)\n"
    "Mostra o r\xC3\xB3tulo (VERSAO.TXT), o resumo SHA-256 do cat\xC3\xA1logo e cada arquivo da PASTA\n"
    "(padr\xC3\xA3o: a pasta do programa) com o seu tamanho e o seu SHA-256.\n"
    "Status: 0 identidade mostrada, 2 uso, 3 arquivo ileg\xC3\xADvel.\n";

bool ehIdentidade(const std::string& a) { return a == "--identidade" || a.rfind("--identidade=", 0) == 0; }

// Adds at least one blank, so a long text pushes the next column right instead of touching it: at
// width 14, "tabelas.dbf" (11 bytes) gets 3 blanks and a 14-byte name gets 1.
void cell(std::string& line, std::string_view text, std::size_t width) {
    line.append(text);
    line.append(text.size() < width ? width - text.size() : 1, ' ');
}

} // namespace

std::string textoIdentidade(const validation::CatalogueIdentity& id, const std::string& pastaUtf8) {
    std::string out = "Identidade do cat\xC3\xA1logo: " + platform::pathTextUtf8(pastaUtf8) + "\n";
    out += "R\xC3\xB3tulo: "
           + (id.label ? platform::cp1252ToUtf8(*id.label) : std::string("(nenhum: sem VERSAO.TXT)")) + "\n";
    out += "SHA-256: " + platform::hexText(id.digest) + "\n";
    std::string head;
    cell(head, "Arquivo", 14);
    cell(head, "Bytes", 12);
    out += head + "SHA-256\n";
    for (const auto& f : id.files) {
        std::string l;
        cell(l, f.name, 14);
        cell(l, std::to_string(f.size), 12);
        out += l + platform::hexText(f.sha256) + "\n";
    }
    return out;
}

bool pedeIdentidade(const std::vector<std::string>& args) {
    for (const auto& a : args)
        if (ehIdentidade(a)) return true;
    return false;
}

// Stops at the first argument that settles the outcome, so a bad option before -h gives status 2
// and one after it is not looked at. The folder may be the option's value or a separate argument,
// but not both; a lone "-" counts as a folder name.
int identidadeCatalogo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto uso = [&](const std::string& erro) {
        err << "qvd-catalogo: " << erro << "\n" << kAjuda;
        return kIdentidadeUso;
    };
    std::string pasta;
    bool temPasta = false, temIdentidade = false;
    for (const auto& a : args) {
        if (ehIdentidade(a)) {
            if (temIdentidade) return uso("a op\xC3\xA7\xC3\xA3o --identidade foi dada mais de uma vez");
            temIdentidade = true;
            if (a == "--identidade") continue;
            const std::string valor = a.substr(std::string("--identidade=").size());
            if (valor.empty()) return uso("a op\xC3\xA7\xC3\xA3o --identidade= precisa de um valor n\xC3\xA3o vazio");
            if (temPasta) return uso("s\xC3\xB3 uma pasta: " + platform::pathTextUtf8(valor));
            pasta = valor;
            temPasta = true;
        } else if (a == "-h" || a == "--help") {
            out << kAjuda;
            return kIdentidadeOk;
        } else if (a.size() > 1 && a[0] == '-') {
            return uso("op\xC3\xA7\xC3\xA3o desconhecida: " + platform::pathTextUtf8(a));
        } else if (temPasta) {
            return uso("s\xC3\xB3 uma pasta: " + platform::pathTextUtf8(a));
        } else {
            pasta = a;
            temPasta = true;
        }
    }
    // Tests the flag and not the text: an empty argument given as the folder means the current
    // folder, while no folder at all means the program's own.
    if (!temPasta) pasta = platform::executableFolder();
    if (pasta.empty()) pasta = "./";
    try {
        const auto id = validation::catalogueIdentity(
            platform::FilePath::fromUtf8(platform::withTrailingSeparator(pasta)));
        out << textoIdentidade(id, pasta);
        return kIdentidadeOk;
    } catch (const std::exception& e) {
        const std::string motivo = reasonOf(e);
        if (!motivo.empty()) err << "qvd-catalogo: motivo: " << platform::cp1252ToUtf8(motivo) << '\n';
        err << "qvd-catalogo: " << platform::cp1252ToUtf8(e.what()) << '\n';
        return kIdentidadeIlegivel;
    }
}

// Edits args in place and returns the label as typed, in UTF-8. An empty result means either no
// label or an error, so the caller must start *erro empty and look there.
std::optional<std::string> tiraRotulo(std::vector<std::string>& args, std::string* erro) {
    std::optional<std::string> rotulo;
    for (std::size_t i = 0; i < args.size();) {
        std::optional<std::string> valor;
        std::size_t tira = 1;
        if (args[i] == "--rotulo") {
            if (i + 1 >= args.size()) {
                *erro = "a op\xC3\xA7\xC3\xA3o --rotulo precisa de um valor";
                return std::nullopt;
            }
            valor = args[i + 1];
            tira = 2;
        } else if (args[i].rfind("--rotulo=", 0) == 0) {
            valor = args[i].substr(std::string("--rotulo=").size());
        } else {
            ++i;
            continue;
        }
        if (rotulo) {
            *erro = "a op\xC3\xA7\xC3\xA3o --rotulo foi dada mais de uma vez";
            return std::nullopt;
        }
        // The label is compared with its own round trip through Windows-1252: a character that
        // code page lacks comes back changed. The problem texts are Windows-1252 too, hence their
        // conversion for *erro.
        const std::string cp1252 = platform::utf8ToCp1252(*valor);
        std::string problema = validation::catalogueLabelProblem(cp1252);
        if (problema.empty() && platform::cp1252ToUtf8(cp1252) != *valor)
            problema = "o r\xF3tulo tem um caractere fora do Windows-1252";
        if (!problema.empty()) {
            *erro = "--rotulo '" + platform::pathTextUtf8(*valor) + "': " + platform::cp1252ToUtf8(problema);
            return std::nullopt;
        }
        rotulo = *valor;
        // i stays where it is, because the next argument slides into its place. With {a.csv,
        // --rotulo, X, a.dbf}, i is 1 and tira is 2, and a.dbf ends up at 1.
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i + tira));
    }
    return rotulo;
}

void gravaRotulo(const std::string& rotuloUtf8, const std::vector<std::string>& saidasUtf8) {
    // A set, so outputs that share a folder write the label file once: "cat/a.dbf", "cat/b.dbf"
    // and "c.dbf" give "cat" and "", and the empty one is written as "." below.
    std::set<std::string> pastas;
    for (const auto& saida : saidasUtf8) {
        const std::filesystem::path p = platform::FilePath::fromUtf8(saida).native;
        pastas.insert(platform::utf8Text(p.parent_path()));
    }
    const std::string texto = validation::catalogueLabelFileText(platform::utf8ToCp1252(rotuloUtf8));
    for (const auto& pasta : pastas)
        platform::writeWholeFile(platform::withTrailingSeparator(pasta.empty() ? "." : pasta)
                                     + validation::kCatalogueLabelFile,
                                 texto);
}

} // namespace ledra::catalogo
