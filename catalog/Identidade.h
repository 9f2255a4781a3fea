#pragma once
// qvd-catalogo --identidade and --rotulo: the catalogue's identity from a
// terminal, and its label written beside the files built.
#include "rulebook/CatalogueIdentity.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ledra::catalogo {

// Statuses of --identidade.
inline constexpr int kIdentidadeOk = 0;
inline constexpr int kIdentidadeUso = 2;
inline constexpr int kIdentidadeIlegivel = 3;

// The identity as the terminal shows it (UTF-8): the folder, the label, the
// digest, and a line per file with its size and its own SHA-256.
std::string textoIdentidade(const validation::CatalogueIdentity& id, const std::string& pastaUtf8);

// True when the arguments (program name left out) ask for the identity:
// "--identidade" or "--identidade=PASTA".
bool pedeIdentidade(const std::vector<std::string>& args);
// Runs it; answers the exit status.
int identidadeCatalogo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Takes "--rotulo X" or "--rotulo=X" out of a build's arguments. Empty when
// none is given; a usage error (UTF-8 text) in *erro when one is given badly.
std::optional<std::string> tiraRotulo(std::vector<std::string>& args, std::string* erro);
// Writes VERSAO.TXT with the label (UTF-8 as typed) into the folder of each
// output given, as a whole or not at all. Throws ledra::Error (Windows-1252).
void gravaRotulo(const std::string& rotuloUtf8, const std::vector<std::string>& saidasUtf8);

} // namespace ledra::catalogo
