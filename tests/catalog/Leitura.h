#pragma once
// Reads the shipped catalogue back through the project's own DBF reader, the
// way the validator sees it: texts as stored (padded), numbers without value
// left empty.
#include <optional>
#include <string>
#include <vector>

namespace ledra::test {

struct LinhaEstrutura {
    std::string tabela, ramo;   // trimmed
    std::string campo, depende; // as stored
    std::optional<int> tipo, tamanho, dominio, nulo, data, zeros, ordem, zerosesq;
};

struct LinhaAnexo {
    std::string tabela, ramo;   // trimmed
    std::string campo, valor1, valor2;  // as stored
};

std::vector<LinhaEstrutura> leTabelas(const std::string& path);
std::vector<LinhaAnexo> leAnexos(const std::string& path);
std::string apara(const std::string& s);

// The rows of one table that apply (product line "LEDRA"), in file order.
std::vector<LinhaEstrutura> regrasDe(const std::vector<LinhaEstrutura>& todas, const std::string& tabela);

} // namespace ledra::test
