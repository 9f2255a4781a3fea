// The catalogue builder: what a reviewer writes in a CSV source is what the
// validator reads, and anything that would not fit is refused, not cut.
#include "catalog/CsvTabela.h"
#include "dbf/DbfTable.h"
#include "base/Error.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ledra;

TEST(CsvTabela, WritesTextsInWindows1252AndNumbersRightAligned) {
    const std::string csv =
        "\xEF\xBB\xBF# a comment line\r\n"
        "nome:C:11,valor:N:8:2,qtd:N:3,ok:L:1\r\n"
        "\r\n"
        "\"S\xC3\xA3o, \"\"Jo\xC3\xA3o\"\"\",12.5,7,T\r\n"
        "  lead,,-3,\n";
    const auto t = catalogo::leCsv(csv, "x.csv");
    ASSERT_EQ(t.linhas.size(), 2u);
    EXPECT_EQ(t.linhasFonte, (std::vector<int>{4, 5}));

    test::TempDir dir;
    catalogo::montaDbf(t).writeFile(dir.file("x.dbf"));
    dbf::DbfTable tb("tb");
    tb.SetFileName(dir.file("x.dbf"));
    tb.Open();
    // The UTF-8 cell is stored with one byte per character, quotes undoubled; its 11 characters
    // fill the column exactly, so no padding follows.
    EXPECT_EQ(tb.FieldByName("nome").AsString(), "S\xE3o, \"Jo\xE3o\"");
    EXPECT_EQ(tb.FieldByName("valor").DataType(), dbf::ftFloat);
    // Byte 0 of a DBF record is the deletion mark and nome takes the next 11, so valor starts at
    // offset 12. 12.5 is written with the column's two decimals and right-aligned in 8.
    EXPECT_EQ(std::string(tb.RecordBytes().substr(12, 8)), "   12.50");
    EXPECT_EQ(tb.FieldByName("qtd").AsString(), "7");
    EXPECT_EQ(tb.FieldByName("ok").AsString(), "True");
    tb.Next();
    // Unquoted cells keep their blanks; an empty numeric cell has no value.
    EXPECT_EQ(tb.FieldByName("nome").AsString(), "  lead     ");
    EXPECT_TRUE(tb.FieldByName("valor").IsNull());
    EXPECT_EQ(tb.FieldByName("qtd").AsString(), "-3");
    EXPECT_TRUE(tb.FieldByName("ok").IsNull());
    tb.Close();
}

TEST(CsvTabela, RefusesWhatWouldNotFitWithItsLine) {
    struct Caso {
        const char* nome;
        const char* csv;
        const char* linha;
    };
    const Caso casos[] = {
        {"text wider than its column", "a:C:3\nabc\nabcd\n", "x.csv:3:"},
        {"accented text counted in bytes", "a:C:3\n\xC3\xA1" "bcd\n", "x.csv:2:"},
        {"not a number", "n:N:4\n12a\n", "x.csv:2:"},
        {"more decimals than the column", "n:N:6:2\n1.234\n", "x.csv:2:"},
        {"number wider than its column", "n:N:3\n1234\n", "x.csv:2:"},
        {"decimals on an integer column", "n:N:4\n1.5\n", "x.csv:2:"},
        {"character Windows-1252 lacks", "a:C:9\n\xC4\x81\n", "x.csv:2:"},
        {"malformed UTF-8", "a:C:9\n\xC3(\n", "x.csv:2:"},
        {"too few cells", "a:C:3,b:C:3\nx\n", "x.csv:2:"},
        {"too many cells", "a:C:3\nx,y\n", "x.csv:2:"},
        {"unterminated quote", "a:C:3\n\"ab\n", "x.csv:2:"},
        {"header cell without a type", "a,b:C:3\n", "x.csv:1:"},
        {"unsupported column type", "d:D:8\n", "x.csv:1:"},
        {"no header at all", "# only a comment\n", "x.csv:1:"},
        {"not a logical", "l:L:1\nS\n", "x.csv:2:"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            catalogo::leCsv(c.csv, "x.csv");
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            // rfind from position 0 equal to 0 means "starts with", so the error text must open
            // with the file name and line.
            EXPECT_EQ(std::string(e.what()).rfind(c.linha, 0), 0u) << e.what();
        }
    }
}

} // namespace
