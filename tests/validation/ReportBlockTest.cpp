// The block of report lines each valid file gets: its columns, and values
// too wide for them.
#include "tests/validation/ReportLines.h"
#include "validation/ReportBlock.h"
#include "validation/RunContext.h"

#include <gtest/gtest.h>

#include <string>

namespace ledra::validation {
namespace {

TEST(ReportNumbers, ColumnsPadAndNeverCut) {
    std::string line;
    appendColumn(line, "AT_SOB", 10);
    appendColumn(line, "ABCDEFGHIJ", 10);
    appendColumn(line, "ABCDEFGHIJKL", 10);
    appendColumn(line, "x", 3);
    appendColumn(line, "", 2);
    EXPECT_EQ(line, "AT_SOB    ABCDEFGHIJ ABCDEFGHIJKL x    ");
}

} // namespace
} // namespace ledra::validation

namespace ledra::test {
namespace {

// The exits file's block written from counters set by hand: counts of a
// million and more cost a file of millions of records otherwise, and the
// names reach widths no DBF field name has.
struct WideBlock {
    std::string table = "SA_SOB", field = "COD_EMP";
    std::int32_t records = 2147483647, erroNulo = 0, erroDom = 0;
    std::int32_t janM = 0, junF = 0, julM = 0, dezF = 0;  // reason 9
};

Lines exitsBlock(const WideBlock& b) {
    RunFixture fx;
    survivalCatalogue(fx);
    fx.writeCatalogue();
    validation::Catalogue catalogue;
    catalogue.load(fx.dir.folder(), "AT_SOB", "SA_SOB", &fx.formats);
    validation::RunContext ctx(fx.host, fx.formats, catalogue, validation::kindOf(0));
    fx.host.lines.assign(validation::kHeaderLines, "");
    ctx.role = validation::Role::Exits;
    ctx.nomeTabela = b.table;
    // The first row of the exits table, named wider than its column can hold.
    const validation::StructureRow& first = *catalogue.structureRows(ctx.role).front();
    const_cast<validation::StructureRow&>(first).campoTrim = b.field;
    validation::FileCounts counts(static_cast<std::size_t>(*first.ordem));
    counts.records = b.records;
    counts.fields[static_cast<std::size_t>(*first.ordem - 1)] = {b.erroNulo, b.erroDom};
    counts.monthly[0][8].qtdM = b.janM;
    counts.monthly[5][8].qtdF = b.junF;
    counts.monthly[6][8].qtdM = b.julM;
    counts.monthly[11][8].qtdF = b.dezF;
    validation::escreveBlocoArquivo(ctx, counts, "sa.dbf");
    return Lines(fx.host.lines.begin() + validation::kHeaderLines, fx.host.lines.end());
}

// A value as wide as its column, or wider, is followed by one blank, so it
// never runs into the next value; every shorter one keeps its place.
TEST(Run, AValueAsWideAsItsColumnIsFollowedByOneBlank) {
    // January's (July's) F, four months, and June's (December's) M.
    std::string zeros;
    for (int i = 0; i < 10; ++i) zeros += "0      ";
    struct Case {
        const char* what;
        WideBlock block;
        std::string fieldRow, firstHalf900, secondHalf900;
    };
    const Case cases[] = {
        {"names and counts one short of their columns",
         {"T23456789012345678", "C23456789012345678", 2147483647, 123456789, 214748364, 999999, 999999, 999999,
          999999},
         "T23456789012345678  C23456789012345678  123456789 5,75%     214748364 10,00%    ",
         "900       999999 " + zeros + "999999 ",
         "900       999999 " + zeros + "999999 "},
        {"names and counts as wide as their columns",
         {"T234567890123456789X", "C234567890123456789X", 2147483647, 1234567890, 2147483647, 1000001, 1000000,
          9999999, 1000000},
         "T234567890123456789X C234567890123456789X 1234567890 57,49%    2147483647 100,00%   ",
         "900       1000001 " + zeros + "1000000 ",
         "900       9999999 " + zeros + "1000000 "},
        {"names and counts one past their columns",
         {"T234567890123456789XY", "C234567890123456789XY", 2147483647, 0, 0, 10000000, 10000000, 10000000,
          10000000},
         "T234567890123456789XY C234567890123456789XY 0         0,00%     0         0,00%     ",
         "900       10000000 " + zeros + "10000000 ",
         "900       10000000 " + zeros + "10000000 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Lines block = exitsBlock(c.block);
        ASSERT_EQ(block.size(), 43u);
        EXPECT_EQ(block[4], kHeading);
        EXPECT_EQ(block[5], c.fieldRow);
        // The other rows keep their names' place whatever the first holds.
        EXPECT_EQ(block[6].substr(block[6].find("DATA_NASC")), "DATA_NASC           0         0,00%     0         0,00%     ");
        EXPECT_EQ(block[26], c.firstHalf900);
        EXPECT_EQ(block[38], c.secondHalf900);
        EXPECT_EQ(block[25], "800       " + kZeroHalf);
    }
}

// The report's header lines stand where their names say.
TEST(ReportHeader, WritesTheLinesItsNamesNumber) {
    RecordingHost host;
    host.lines = {"a line of an earlier report"};
    validation::escreveCabecalho(host, "22/12/2026 10:20:30", "2026");
    ASSERT_EQ(host.lines.size(), static_cast<std::size_t>(validation::kHeaderLines));
    EXPECT_EQ(host.lines[validation::kStartLine], "In\xED""cio do processamento: 22/12/2026 10:20:30");
    EXPECT_EQ(host.lines[validation::kPeriodLine], "Per\xEDodo de an\xE1lise: 01/01/2026 a 31/12/2026");
    // Blank until the first file's block names the company over it.
    EXPECT_EQ(host.lines[validation::kCompanyLine], "");
}

} // namespace
} // namespace ledra::test
