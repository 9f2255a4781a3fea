/*
 * Fixed dialog descriptions sit in constants, and the two lookups return references to them, which
 * stay valid for the whole program. The folder rule turns a typed or chosen path into a starting
 * folder, reporting failure as an empty string, so callers can try their next candidate.
 */
#include "app/model/Dialogos.h"

#include <filesystem>
#include <system_error>

namespace ledra::app::model {
namespace {

constexpr TipoArquivo kArquivosDbf = {"Arquivos DBF (*.dbf)", "*.dbf"};

constexpr DescricaoDialogo kAtivos = {"Selecione o arquivo de Ativos", {kArquivosDbf, kTodosOsArquivos}, "", ""};
// The literal is split because a hex escape takes in every hex digit after it: unsplit, the "da"
// of "das" would join \xAD.
constexpr DescricaoDialogo kSaidas = {"Selecione o arquivo de Sa\xC3\xAD" "das", {kArquivosDbf, kTodosOsArquivos}, "",
                                      ""};
constexpr DescricaoDialogo kRelatorio = {
    "Exporta resultado QVD", {TipoArquivo{"Arquivos de texto (*.txt)", "*.txt"}, kTodosOsArquivos}, "txt", "*.txt"};
constexpr DescricaoDialogo kOcorrencias = {"Exporta ocorr\xC3\xAAncias por registro",
                                           {TipoArquivo{"Arquivos CSV (*.csv)", "*.csv"}, kTodosOsArquivos},
                                           "csv",
                                           "ocorr\xC3\xAAncias.csv"};
constexpr DescricaoDialogo kComprovante = {"Salvar comprovante",
                                           {TipoArquivo{"Comprovantes (*.json)", "*.json"}, kTodosOsArquivos},
                                           "json",
                                           "comprovante.json"};

} // namespace

const DescricaoDialogo& dialogoEntrada(Entrada qual) { return qual == Entrada::Ativos ? kAtivos : kSaidas; }

const DescricaoDialogo& dialogoSaida(Exportacao qual) {
    switch (qual) {
    case Exportacao::Relatorio: return kRelatorio;
    case Exportacao::Ocorrencias: return kOcorrencias;
    case Exportacao::Comprovante: return kComprovante;
    }
    // Reached only by a value outside the enumeration.
    return kRelatorio;
}

// The file itself need not exist: " /dados/novo.dbf " is trimmed, is no folder, and gives "/dados"
// if that is one.
std::string pastaExistenteDe(const std::string& caminho) {
    const auto inicio = caminho.find_first_not_of(" \t");
    if (inicio == std::string::npos) return {};
    const auto fim = caminho.find_last_not_of(" \t");
    const std::string aparado = caminho.substr(inicio, fim - inicio + 1);
    namespace fs = std::filesystem;
    std::error_code erro;
    fs::path p = fs::u8path(aparado);
    if (!fs::is_directory(p, erro)) {
        p = p.parent_path();
        // A bare name is no folder of its own; nor is the current one.
        if (p.empty() || !fs::is_directory(p, erro)) return {};
    }
    p = fs::absolute(p, erro);
    // A successful absolute clears erro, so a failure left by is_directory above does not count
    // here.
    if (erro) return {};
    // Works on the text alone: "/dados/x/../y" becomes "/dados/y" without following links.
    p = p.lexically_normal();
    p.make_preferred();
    // In C++20 u8string holds char8_t, which std::string does not accept directly, hence the copy
    // by iterators.
    const std::u8string u8 = p.u8string();
    std::string pasta(u8.begin(), u8.end());
    // "C:\dados\" and "/dados/" name their folder without the closing
    // separator, as the dialogs show it; a drive's or the system's root keeps it.
    while (pasta.size() > 1 && (pasta.back() == '/' || pasta.back() == '\\') && pasta[pasta.size() - 2] != ':')
        pasta.pop_back();
    return pasta;
}

} // namespace ledra::app::model
