/*
 * Turns short field lists and text records into catalogue and input files on disk and puts them
 * through one validation run. Tests call addTable, adjust the rows through rule() or the public
 * members, write their inputs, and then call run, which writes the catalogue from the rows as they
 * stand at that moment. Changes to rules, domain or companies made after run reach the disk only
 * with the next writeCatalogue. Nothing here clears rules, host or outcome between runs.
 */
#include "tests/validation/Fixtures.h"

#include <stdexcept>

namespace ledra::test {

using dbf::DbfWriter;
using dbf::FieldSpec;

RunFixture::RunFixture() = default;

// Appends to rules, so a second call for the same table leaves its rows there twice. Order numbers
// restart at 1 with each call.
void RunFixture::addTable(const std::string& tabela, const std::vector<FieldSpec>& fields) {
    int pos = 1;
    for (const auto& f : fields) {
        RuleRow r;
        r.tabela = tabela;
        r.campo = f.name;
        switch (f.type) {
        case 'C': r.tipo = "1"; r.tamanho = std::to_string(f.length); break;
        // Without decimals, a width of 9 gives code 3 and a width of 10 gives 25; any decimals
        // give 6, whatever the width.
        case 'N': r.tipo = f.decimals ? "6" : (f.length <= 9 ? "3" : "25"); r.tamanho = "0"; break;
        case 'D': r.tipo = "9"; r.tamanho = "0"; break;
        case 'L': r.tipo = "5"; r.tamanho = "0"; break;
        default: throw std::logic_error("fixture: unsupported type");
        }
        r.ordem = std::to_string(pos++);
        rules.push_back(r);
    }
}

// Gives the first match, as a reference into the rules vector: a later addTable may move the rows
// and leave it dangling.
RuleRow& RunFixture::rule(const std::string& tabela, const std::string& campo) {
    for (auto& r : rules)
        if (r.tabela == tabela && r.campo == campo) return r;
    throw std::logic_error("fixture: no rule " + tabela + "." + campo);
}

void RunFixture::writeCatalogue() const {
    writeTabelas(dir.file("tabelas.dbf"), rules);
    writeAnexos(dir.file("anexos.dbf"), domain);
    writeCompanies(dir.file("DadosOrn.DBF"), companies);
}

std::string RunFixture::writeInput(const std::string& name, const std::vector<FieldSpec>& fields,
                                   const std::vector<std::vector<std::string>>& records,
                                   const std::vector<bool>& deleted) const {
    DbfWriter w(fields);
    // The deleted list may be shorter than the records; those past its end are written as not
    // deleted.
    for (std::size_t i = 0; i < records.size(); ++i)
        w.addRecord(records[i], i < deleted.size() && deleted[i]);
    const std::string path = dir.file(name);
    w.writeFile(path);
    return path;
}

void RunFixture::run(int kind, const std::string& activePath, const std::string& exitsPath) {
    writeCatalogue();
    validation::RunInput in;
    in.kind = kind;
    in.activePath = activePath;
    in.exitsPath = exitsPath;
    in.activeKnown = activeKnown;
    in.exitsKnown = exitsKnown;
    validation::RunEnvironment env;
    env.catalogFolder = dir.folder();
    env.formats = &formats;
    env.clock = &clock;
    env.observer = observer;
    env.stop = stop;
    env.threads = threads;
    env.hashes = hashes;
    // The outcome is filled in place, so a test that catches an exception can still look at the
    // fixture's outcome and host.
    validation::executaCritica(in, env, host, &outcome);
}

std::vector<FieldSpec> atSobFields() {
    return {{"COD_EMP", 'C', 5}, {"CPF", 'C', 11}, {"DATA_NASC", 'C', 8}, {"DATA_INGR", 'C', 8},
            {"PRODUTO", 'C', 3}, {"SEXO", 'C', 1}};
}
std::vector<FieldSpec> saSobFields() {
    return {{"COD_EMP", 'C', 5}, {"DATA_NASC", 'C', 8}, {"DAT_EVENTO", 'C', 8}, {"DATA_AVISO", 'C', 8},
            {"MOT_SAIDA", 'C', 3}, {"SEXO", 'C', 1}};
}
std::vector<FieldSpec> beRenFields() {
    return {{"COD_EMP", 'C', 5}, {"DATA_NASC", 'C', 8}, {"DAT_INICIO", 'C', 8}};
}
std::vector<FieldSpec> sbRenFields() { return saSobFields(); }

} // namespace ledra::test
