/*
 * Copies two catalogue tables from DBF files into vectors of plain structs, in file order. Both
 * loaders open the table, walk it to Eof and close it before returning, so callers work on rows
 * and never on the reader. The tabela and ramo cells are trimmed while loading, which regrasDe
 * relies on to select rows by exact comparison.
 */
#include "tests/catalog/Leitura.h"

#include "dbf/DbfTable.h"
#include "rulebook/ValueText.h"

namespace ledra::test {

namespace {

// Accepts either integer width; a cell holding anything else gives nullopt, so a missing number
// stays distinct from a stored 0.
std::optional<int> inteiro(dbf::DbfField& f) {
    const auto v = f.AsVariant();
    if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
    if (const auto* l = std::get_if<std::int64_t>(&v)) return static_cast<int>(*l);
    return std::nullopt;
}

} // namespace

// Trimmed as the run trims the catalogue's cells.
std::string apara(const std::string& s) { return std::string(validation::trimView(s)); }

std::vector<LinhaEstrutura> leTabelas(const std::string& path) {
    dbf::DbfTable t("tbTabelas");
    t.SetFileName(path);
    t.Open();
    std::vector<LinhaEstrutura> out;
    // Eof is tested before the first row is read, so a table without records gives an empty
    // vector.
    for (; !t.Eof(); t.Next()) {
        LinhaEstrutura l;
        l.tabela = apara(t.FieldByName("tabela").AsString());
        l.ramo = apara(t.FieldByName("ramo").AsString());
        l.campo = t.FieldByName("campo").AsString();
        l.depende = t.FieldByName("depende").AsString();
        l.tipo = inteiro(t.FieldByName("tipo"));
        l.tamanho = inteiro(t.FieldByName("tamanho"));
        l.dominio = inteiro(t.FieldByName("dominio"));
        l.nulo = inteiro(t.FieldByName("nulo"));
        l.data = inteiro(t.FieldByName("data"));
        l.zeros = inteiro(t.FieldByName("zeros"));
        l.ordem = inteiro(t.FieldByName("ordem"));
        l.zerosesq = inteiro(t.FieldByName("zerosesq"));
        out.push_back(std::move(l));
    }
    t.Close();
    return out;
}

std::vector<LinhaAnexo> leAnexos(const std::string& path) {
    dbf::DbfTable t("tbAnexos");
    t.SetFileName(path);
    t.Open();
    std::vector<LinhaAnexo> out;
    for (; !t.Eof(); t.Next()) {
        LinhaAnexo l;
        l.tabela = apara(t.FieldByName("tabela").AsString());
        l.ramo = apara(t.FieldByName("ramo").AsString());
        // Kept untrimmed, so compare it with a bare name only after apara.
        l.campo = t.FieldByName("campo").AsString();
        l.valor1 = t.FieldByName("valor1").AsString();
        l.valor2 = t.FieldByName("valor2").AsString();
        out.push_back(std::move(l));
    }
    t.Close();
    return out;
}

// Pass tabela without padding: "AT_SOB" matches, "AT_SOB " selects nothing. The result holds
// copies, independent of todas.
std::vector<LinhaEstrutura> regrasDe(const std::vector<LinhaEstrutura>& todas, const std::string& tabela) {
    std::vector<LinhaEstrutura> out;
    for (const auto& l : todas)
        if (l.tabela == tabela && l.ramo == "LEDRA") out.push_back(l);
    return out;
}

} // namespace ledra::test
