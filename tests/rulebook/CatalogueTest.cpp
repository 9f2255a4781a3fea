// Loading the rule catalogue: which rows apply, how they are ordered and found.
#include "base/Error.h"
#include "rulebook/Catalogue.h"
#include "tests/validation/Fixtures.h"

#include <gtest/gtest.h>

namespace ledra::test {
namespace {

using validation::Catalogue;
using validation::Role;
constexpr Role kActive = Role::Active, kExits = Role::Exits;

// Each argument goes into its cell as the exact text given, so a test can pass padded or odd
// values. ramo keeps its default "LEDRA", and a test that needs another value changes the returned
// row before loading it.
RuleRow row(const std::string& tabela, const std::string& campo, const std::string& ordem) {
    RuleRow r;
    r.tabela = tabela;
    r.campo = campo;
    r.tipo = "1";
    r.tamanho = "5";
    r.ordem = ordem;
    return r;
}

class CatalogueTest : public ::testing::Test {
protected:
    TempDir dir;
    // load() hands the catalogue the address of these settings. Declared before cat, they are
    // destroyed after it.
    FormatSettings fs = FormatSettings::brazilian();
    Catalogue cat;

    // Writes both files afresh and loads them with AT_SOB as the active table and SA_SOB as the
    // exits. A test that needs other table names must write the files and call cat.load itself.
    void load(const std::vector<RuleRow>& rules, const std::vector<DomainRow>& domain, int valor1Width = 8) {
        writeTabelas(dir.file("tabelas.dbf"), rules);
        writeAnexos(dir.file("anexos.dbf"), domain, valor1Width);
        cat.load(dir.folder(), "AT_SOB", "SA_SOB", &fs);
    }

    // Keeps the order structureRows gives, so one comparison checks both which rows apply and how
    // they are sorted.
    std::vector<std::string> names(Role role) {
        std::vector<std::string> out;
        for (auto* r : cat.structureRows(role)) out.push_back(r->campoTrim);
        return out;
    }
};

// Blanks around a table name or a ramo are ignored, but case counts: "  AT_SOB  " and " LEDRA "
// apply, "at_sob" and "ledra" do not. AT_MOR is neither of the two tables asked for, so its row
// drops out as well.
TEST_F(CatalogueTest, OnlyTheKindsLedraRowsApply) {
    auto lower = row("AT_SOB", "LOWER", "3");
    lower.ramo = "ledra";
    auto padded = row("  AT_SOB  ", "PADDED", "2");
    auto deleted = row("AT_SOB", "DELETED", "4");
    // The deletion mark does not take a row out of the catalogue: DELETED is still expected below,
    // at position 4.
    deleted.deleted = true;
    auto spacedRamo = row("AT_SOB", "RAMO", "5");
    spacedRamo.ramo = " LEDRA ";
    load({row("AT_SOB", "FIRST", "1"), lower, padded, deleted, row("AT_MOR", "OTHER", "1"),
          row("at_sob", "CASE", "6"), spacedRamo, row("SA_SOB", "EXIT", "1")},
         {});
    EXPECT_EQ(names(kActive), (std::vector<std::string>{"FIRST", "PADDED", "DELETED", "RAMO"}));
    EXPECT_EQ(names(kExits), (std::vector<std::string>{"EXIT"}));
    ASSERT_EQ(cat.tables().size(), 2u);
    EXPECT_EQ(cat.tables()[0].tabela, "AT_SOB");
    EXPECT_EQ(cat.tables()[1].role, Role::Exits);
}

// The active file comes first by its role, not because its name sorts first.
TEST_F(CatalogueTest, TablesComeInTheOrderOfTheirRoles) {
    writeTabelas(dir.file("tabelas.dbf"), {row("ZZ_ATIVO", "A", "1"), row("AA_SAIDA", "S", "1")});
    writeAnexos(dir.file("anexos.dbf"), {});
    cat.load(dir.folder(), "ZZ_ATIVO", "AA_SAIDA", &fs);
    ASSERT_EQ(cat.tables().size(), 2u);
    EXPECT_EQ(cat.tables()[0].role, Role::Active);
    EXPECT_EQ(cat.tables()[0].tabela, "ZZ_ATIVO");
    EXPECT_EQ(cat.tables()[1].role, Role::Exits);
    EXPECT_EQ(cat.tables()[1].tabela, "AA_SAIDA");
    EXPECT_EQ(names(kActive), (std::vector<std::string>{"A"}));
    EXPECT_EQ(names(kExits), (std::vector<std::string>{"S"}));
}

// Rows that share a position keep their file order. B1 and B2 both stand at 2, B1 was written
// first, so it is walked first and is the one a lookup returns.
TEST_F(CatalogueTest, RowsWalkByPositionAndLookupsTakeTheFirstOfARepeatedPosition) {
    load({row("AT_SOB", "C", "3"), row("AT_SOB", "A", "1"), row("AT_SOB", "B1", "2"),
          row("AT_SOB", "B2", "2"), row("SA_SOB", "X", "1")},
         {});
    EXPECT_EQ(names(kActive), (std::vector<std::string>{"A", "B1", "B2", "C"}));
    ASSERT_NE(cat.findStructure(kActive, 2), nullptr);
    EXPECT_EQ(cat.findStructure(kActive, 2)->campoTrim, "B1");
    EXPECT_EQ(cat.findStructure(kExits, 1)->campoTrim, "X");
    EXPECT_EQ(cat.findStructure(kActive, 4), nullptr);
    // Positions belong to a role: 2 exists among the active rows, yet the exits have only 1.
    EXPECT_EQ(cat.findStructure(kExits, 2), nullptr);
    EXPECT_EQ(cat.findStructure(kActive, 0), nullptr);
}

// Stored texts have the full width of their column. LONGFIELDNAME has 13 characters and CAMPO
// holds 10, so LONGFIELDN is left; " SEXO" is filled up to 10 with its leading blank kept, and
// only dependeTrim loses the blanks.
TEST_F(CatalogueTest, TextsAreCutNotTrimmedAndBlankNumbersHaveNoValue) {
    auto r = row("AT_SOB", "LONGFIELDNAME", "1");
    r.tipo = "";
    r.nulo = "";
    r.depende = " SEXO";
    load({r}, {});
    const auto& s = cat.rows().at(0);
    EXPECT_EQ(s.campo, "LONGFIELDN");
    EXPECT_EQ(s.depende, " SEXO     ");
    EXPECT_EQ(s.dependeTrim, "SEXO");
    EXPECT_FALSE(s.tipo.has_value());
    EXPECT_FALSE(s.isText);
    EXPECT_FALSE(s.checkNull);  // a flag without value matches no trigger
    EXPECT_EQ(s.nometab, "AT_SOB              ");
}

// A lookup names the field by role and position, not by name: SEXO is position 6 of the active
// table, MOT_SAIDA position 5 of the exits. Both values take part in the key, so "100" is found
// with "M " and not with a blank second value.
TEST_F(CatalogueTest, DomainValuesAreFoundOnlyByTheirFullStoredKeys) {
    load({row("AT_SOB", "SEXO", "6"), row("SA_SOB", "MOT_SAIDA", "5")},
         {{"AT_SOB", "SEXO", "M", ""}, {"AT_SOB", "SEXO", "f", ""}, {"SA_SOB", "MOT_SAIDA", "100", "M"},
          {"AT_SOB", "NOSUCH", "X", ""}, {" SA_SOB", "MOT_SAIDA", "200", ""}});
    EXPECT_TRUE(cat.findDomain(kActive, 6, "M       ", "  "));
    EXPECT_FALSE(cat.findDomain(kActive, 6, "M", "  "));         // keys are 8 and 2 wide
    EXPECT_FALSE(cat.findDomain(kActive, 6, "F       ", "  "));  // stored in lower case
    EXPECT_FALSE(cat.findDomain(kExits, 6, "M       ", "  "));
    EXPECT_TRUE(cat.findDomain(kExits, 5, "100     ", "M "));
    EXPECT_FALSE(cat.findDomain(kExits, 5, "100     ", "  "));
    EXPECT_TRUE(cat.findDomain(kExits, 5, "200     XYZ", "  "));  // cut to 8
    // Only NOSUCH has no structure row to belong to. The row under " SA_SOB" is matched despite
    // its leading blank, as the lookup of 200 shows.
    EXPECT_EQ(cat.orphanDomainRows(), 1u);
}

// With VALOR1 only 6 wide the stored text is "VGA" and three blanks. Neither the usual key of 8
// nor one of exactly 6 finds it.
TEST_F(CatalogueTest, ANarrowValueColumnIsNeverFound) {
    load({row("AT_SOB", "PRODUTO", "1")}, {{"AT_SOB", "PRODUTO", "VGA", ""}}, 6);
    EXPECT_FALSE(cat.findDomain(kActive, 1, "VGA     ", "  "));
    EXPECT_FALSE(cat.findDomain(kActive, 1, "VGA   ", "  "));
}

TEST_F(CatalogueTest, AMissingColumnEndsTheLoadWithTheReadersText) {
    std::vector<dbf::FieldSpec> columns = tabelasColumns();
    columns.resize(3);  // TABELA, RAMO and CAMPO only
    dbf::DbfWriter w(columns);
    w.addRecord({"AT_SOB", "LEDRA", "COD_EMP"});
    w.writeFile(dir.file("tabelas.dbf"));
    // The second file is whole, so the error can come only from the columns missing in the first.
    writeAnexos(dir.file("anexos.dbf"), {});
    try {
        cat.load(dir.folder(), "AT_SOB", "SA_SOB", &fs);
        // Reached only when load returns normally; without it a load that threw nothing would pass
        // the test.
        ADD_FAILURE();
    } catch (const Error& e) {
        // DEPENDE is the first column cut off, and of all the missing ones it is the one reported.
        EXPECT_STREQ(e.what(), "tbTabelas: Field 'depende' not found");
    }
}

TEST_F(CatalogueTest, AMissingFileEndsTheLoad) {
    // Only the rules are written; the folder holds no "anexos.dbf".
    writeTabelas(dir.file("tabelas.dbf"), {row("AT_SOB", "A", "1")});
    EXPECT_THROW(cat.load(dir.folder(), "AT_SOB", "SA_SOB", &fs), Error);
}

} // namespace
} // namespace ledra::test
