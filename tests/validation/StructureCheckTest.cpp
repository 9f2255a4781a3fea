// Whether an input file has exactly its table's catalogue fields, seen
// through whole runs.
#include "tests/validation/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ledra::test {
namespace {

// Each case writes a file with its own fields and runs it against a catalogue of two, COD_EMP and
// VALOR. Number, length and decimals must all agree. Names are less even: lower case passes in the
// file but not in the catalogue, where only surrounding blanks are forgiven.
TEST(Run, StructureCheckCases) {
    struct Case {
        const char* what;
        std::vector<dbf::FieldSpec> file;
        std::string catalogueName;  // name written for the second field
        bool ok;
    };
    const Case cases[] = {
        {"same fields", {{"COD_EMP", 'C', 5}, {"VALOR", 'N', 5}}, "VALOR", true},
        {"extra field", {{"COD_EMP", 'C', 5}, {"VALOR", 'N', 5}, {"X", 'C', 1}}, "VALOR", false},
        {"last field missing", {{"COD_EMP", 'C', 5}}, "VALOR", false},
        {"wider text", {{"COD_EMP", 'C', 6}, {"VALOR", 'N', 5}}, "VALOR", false},
        {"decimals where integer", {{"COD_EMP", 'C', 5}, {"VALOR", 'N', 5, 2}}, "VALOR", false},
        {"catalogue name padded", {{"COD_EMP", 'C', 5}, {"VALOR", 'N', 5}}, " VALOR  ", true},
        {"catalogue name lower case", {{"COD_EMP", 'C', 5}, {"VALOR", 'N', 5}}, "valor", false},
        {"file name lower case", {{"cod_emp", 'C', 5}, {"valor", 'N', 5}}, "VALOR", true},
    };
    for (const auto& c : cases) {
        RunFixture fx;
        fx.addTable("AT_SOB", {{"COD_EMP", 'C', 5}, {"VALOR", 'N', 5}});
        // AT_SOB is added first, so index 1 is its second field. The file's own fields are not
        // touched.
        fx.rules[1].campo = c.catalogueName;
        fx.addTable("SA_SOB", saSobFields());
        // Without records, only the structure can decide the result.
        const auto at = fx.writeInput("at.dbf", c.file, {});
        fx.run(0, at, "");
        EXPECT_EQ(fx.outcome.active.structureOk, c.ok) << c.what;
        const bool line = std::find(fx.host.lines.begin(), fx.host.lines.end(),
                                    "Erro: estrutura incorreta na tabela AT_SOB") != fx.host.lines.end();
        // The report must agree with the outcome both ways: the error line appears on a mismatch
        // and is absent otherwise.
        EXPECT_EQ(line, !c.ok) << c.what;
    }
}

} // namespace
} // namespace ledra::test
