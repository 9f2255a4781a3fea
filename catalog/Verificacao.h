#pragma once
// qvd-catalogo --verificar: the catalogue check from a terminal, as text
// aligned like the report or as JSON (both UTF-8).
#include "rulebook/CatalogueCheck.h"

#include <ostream>
#include <string>
#include <vector>

namespace ledra::catalogo {

// A usage error of the check's command line (the check's own statuses are
// 0 to 3).
inline constexpr int kVerificacaoUso = 4;

// The findings, one line each under a header, then the totals.
std::string textoVerificacao(const validation::CatalogueCheck& c, const std::string& pastaUtf8);
std::string jsonVerificacao(const validation::CatalogueCheck& c, const std::string& pastaUtf8);

// True when the arguments (program name left out) ask for the check:
// "--verificar" or "--verificar=PASTA".
bool pedeVerificacao(const std::vector<std::string>& args);
// The program's usage in Portuguese, both ways of calling it, for a command
// line that is neither.
std::string textoUso();
// Runs the check the arguments ask for; answers the exit status.
int verificaCatalogo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace ledra::catalogo
