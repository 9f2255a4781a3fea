/*
 * Builds the catalogue files in memory from rows of text, for tests that need either the bytes or
 * a file on disk. For each file one function gives the columns and another fills a writer with
 * them; the public functions then take that writer's bytes or have it write to a path, so both
 * forms hold the same content.
 */
#include "tests/support/CatalogueWriter.h"

namespace ledra::test {

using dbf::DbfWriter;
using dbf::FieldSpec;

// The order matters: records are filled by position, so a column added or moved here needs the
// same change in tabelas().
std::vector<FieldSpec> tabelasColumns() {
    return {{"TABELA", 'C', 20}, {"RAMO", 'C', 10},  {"CAMPO", 'C', 10}, {"DEPENDE", 'C', 10},
            {"TIPO", 'N', 3},    {"TAMANHO", 'N', 5}, {"DOMINIO", 'N', 2}, {"NULO", 'N', 2},
            {"DATA", 'N', 2},    {"POSITIVO", 'N', 2}, {"ZEROS", 'N', 2},  {"ORDEM", 'N', 4},
            {"ZEROSESQ", 'N', 2}, {"SOMA", 'N', 2}};
}

std::vector<FieldSpec> anexosColumns(int valor1Width) {
    return {{"TABELA", 'C', 20}, {"RAMO", 'C', 10}, {"CAMPO", 'C', 10}, {"VALOR1", 'C', valor1Width},
            {"VALOR2", 'C', 2}};
}

std::vector<FieldSpec> companyColumns() {
    return {{"COD_SEG", 'C', 5}, {"EMPRESA", 'C', 130}, {"INIVIG", 'C', 4}, {"FIMVIG", 'C', 4}};
}

namespace {

DbfWriter tabelas(const std::vector<RuleRow>& rows) {
    DbfWriter w(tabelasColumns());
    // Cells follow the column order, not the member order of RuleRow. The two fixed "0" cells are
    // POSITIVO, the tenth, and SOMA, the last.
    for (const auto& r : rows)
        w.addRecord({r.tabela, r.ramo, r.campo, r.depende, r.tipo, r.tamanho, r.dominio, r.nulo, r.data, "0",
                     r.zeros, r.ordem, r.zerosesq, "0"},
                    r.deleted);
    return w;
}

DbfWriter anexos(const std::vector<DomainRow>& rows, int valor1Width) {
    // The width must be the one the caller chose, since it decides how the stored values are
    // padded.
    DbfWriter w(anexosColumns(valor1Width));
    for (const auto& r : rows) w.addRecord({r.tabela, r.ramo, r.campo, r.valor1, r.valor2}, r.deleted);
    return w;
}

DbfWriter companies(const std::vector<Company>& rows) {
    DbfWriter w(companyColumns());
    for (const auto& c : rows) w.addRecord({c.code, c.name, c.inivig, c.fimvig}, c.deleted);
    return w;
}

} // namespace

std::string tabelasBytes(const std::vector<RuleRow>& rows) { return tabelas(rows).bytes(); }
std::string anexosBytes(const std::vector<DomainRow>& rows, int valor1Width) {
    return anexos(rows, valor1Width).bytes();
}
std::string companyBytes(const std::vector<Company>& rows) { return companies(rows).bytes(); }

void writeTabelas(const std::string& path, const std::vector<RuleRow>& rows) { tabelas(rows).writeFile(path); }
void writeAnexos(const std::string& path, const std::vector<DomainRow>& rows, int valor1Width) {
    anexos(rows, valor1Width).writeFile(path);
}
void writeCompanies(const std::string& path, const std::vector<Company>& rows) {
    companies(rows).writeFile(path);
}

} // namespace ledra::test
