#pragma once
// The three catalogue files as the tests and the fuzz targets write them:
// the columns of "tabelas.dbf", "anexos.dbf" and "DadosOrn.DBF" in one
// place, their rows given as texts so that a test can write any cell,
// blank or broken ones included.
#include "dbf/DbfWriter.h"

#include <string>
#include <vector>

namespace ledra::test {

// One row of "tabelas.dbf"; numbers as text, "" leaves the cell blank.
// positivo and soma, which no rule uses, are written as 0.
struct RuleRow {
    std::string tabela, campo, tipo, tamanho;
    std::string nulo = "1", zerosesq = "0", data = "0", zeros = "0", dominio = "0";
    std::string depende;
    std::string ordem;
    std::string ramo = "LEDRA";
    bool deleted = false;
};

// One row of "anexos.dbf".
struct DomainRow {
    std::string tabela, campo, valor1, valor2;
    std::string ramo = "LEDRA";
    bool deleted = false;
};

// One row of the company list.
struct Company {
    std::string code, name, inivig = "2025", fimvig = "2025";
    bool deleted = false;
};

// The columns, in the shipped files' order, each wide enough for every
// value a test writes (a longer value would be cut without a word).
// valor1Width lets a test write a catalogue whose values are too narrow.
std::vector<dbf::FieldSpec> tabelasColumns();
std::vector<dbf::FieldSpec> anexosColumns(int valor1Width = 8);
std::vector<dbf::FieldSpec> companyColumns();

// The whole files.
std::string tabelasBytes(const std::vector<RuleRow>& rows);
std::string anexosBytes(const std::vector<DomainRow>& rows, int valor1Width = 8);
std::string companyBytes(const std::vector<Company>& rows);

// The same, written to a path; throw std::runtime_error when they cannot.
void writeTabelas(const std::string& path, const std::vector<RuleRow>& rows);
void writeAnexos(const std::string& path, const std::vector<DomainRow>& rows, int valor1Width = 8);
void writeCompanies(const std::string& path, const std::vector<Company>& rows);

} // namespace ledra::test
