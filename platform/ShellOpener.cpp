#include "platform/ShellOpener.h"

#include "platform/Encoding.h"

#include <array>

namespace ledra::platform {
namespace {

// The shell's failure codes that the user is told about. Each says what
// became of the file: an export stays saved and only the opening failed; the
// help book was not opened. "%1" stands for the file's path, "%2" for its
// type ("arquivos .csv"). Windows-1252.
struct ShellText {
    int code;
    const char* saved;  // after "O arquivo foi salvo em %1, mas "
    const char* help;   // after "O arquivo de ajuda %1 "
};

constexpr std::array<ShellText, 12> kShellTexts = {{
    {2, "o sistema n\xE3o o encontrou ao abri-lo.", "n\xE3o foi encontrado."},
    {3, "o sistema n\xE3o encontrou a pasta dele ao abri-lo.",
     "n\xE3o p\xF4" "de ser aberto: a pasta dele n\xE3o foi encontrada."},
    {5, "o sistema negou o acesso a ele ao abri-lo.", "n\xE3o p\xF4" "de ser aberto: o sistema negou o acesso a ele."},
    {8, "faltou mem\xF3ria para abri-lo.", "n\xE3o p\xF4" "de ser aberto: faltou mem\xF3ria."},
    {11, "o programa associado a %2 n\xE3o \xE9 um programa v\xE1lido.",
     "n\xE3o p\xF4" "de ser aberto: o programa associado a %2 n\xE3o \xE9 um programa v\xE1lido."},
    {26, "ele est\xE1 em uso por outro programa e n\xE3o p\xF4" "de ser aberto.",
     "n\xE3o p\xF4" "de ser aberto: ele est\xE1 em uso por outro programa."},
    {27, "a associa\xE7\xE3o de %2 a um programa est\xE1 incompleta ou inv\xE1lida.",
     "n\xE3o p\xF4" "de ser aberto: a associa\xE7\xE3o de %2 a um programa est\xE1 incompleta ou inv\xE1lida."},
    {28, "o programa associado a %2 n\xE3o respondeu a tempo.",
     "n\xE3o p\xF4" "de ser aberto: o programa associado a %2 n\xE3o respondeu a tempo."},
    {29, "a comunica\xE7\xE3o com o programa associado a %2 falhou.",
     "n\xE3o p\xF4" "de ser aberto: a comunica\xE7\xE3o com o programa associado a %2 falhou."},
    {30, "o programa associado a %2 estava ocupado e n\xE3o o abriu.",
     "n\xE3o p\xF4" "de ser aberto: o programa associado a %2 estava ocupado."},
    {31, "nenhum programa est\xE1 associado a %2.",
     "n\xE3o p\xF4" "de ser aberto: nenhum programa est\xE1 associado a %2."},
    {32, "falta uma biblioteca (DLL) de que o programa associado a %2 precisa.",
     "n\xE3o p\xF4" "de ser aberto: falta uma biblioteca (DLL) de que o programa associado a %2 precisa."},
}};

// "arquivos .csv" for the type of the file at `path` (its extension, in
// lower case), or "arquivos sem extens\xE3o". Windows-1252 in and out.
std::string typeOf(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return "arquivos sem extens\xE3o";
    std::string type = "arquivos ";
    for (char c : name.substr(dot)) type += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return type;
}

std::string filledIn(std::string_view text, const std::string& path, const std::string& type) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            out += text[++i] == '1' ? path : type;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::optional<std::string> shellErrorMessage(int code, std::string_view path, ShellFile file) {
    for (const ShellText& t : kShellTexts) {
        if (t.code != code) continue;
        const std::string shown = utf8ToCp1252(path);
        const std::string text = file == ShellFile::JustSaved ? std::string("O arquivo foi salvo em %1, mas ") + t.saved
                                                              : std::string("O arquivo de ajuda %1 ") + t.help;
        return filledIn(text, shown, typeOf(shown));
    }
    return std::nullopt;
}

} // namespace ledra::platform
