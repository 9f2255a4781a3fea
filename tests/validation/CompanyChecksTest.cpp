// Which company a submission belongs to and that it stays one, seen
// through whole runs.
#include "tests/validation/ReportLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ledra::test {
namespace {

TEST(Run, SecondCompanyStopsTheFileAtThatRecord) {
    RunFixture fx;
    survivalCatalogue(fx);
    std::vector<std::vector<std::string>> recs(6, {"00001", "52998224725", "19800101", "20200101", "VGA", "M"});
    recs[4][0] = "00009";
    const auto at = fx.writeInput("at.dbf", atSobFields(), recs);
    fx.run(0, at, "");
    Lines expected = header();
    append(expected, {"Erro: mais de uma empresa encontrada no arquivo da tabela AT_SOB",
                      kRule, "", kExitsEmpty, "", "", kEndLine});
    expectLines(fx.host.lines, expected);
    EXPECT_EQ(fx.outcome.active.records, 5);
    EXPECT_FALSE(fx.outcome.active.valid);
    EXPECT_FALSE(fx.outcome.active.blockWritten);
}

TEST(Run, CompanyCodeIsComparedAsTypedAndTheFirstListedNameWins) {
    RunFixture fx;
    survivalCatalogue(fx);
    fx.companies = {{"0001 ", "PADDED"}, {"00001", "FIRST"}, {"00001", "SECOND"}};
    const auto sa = fx.writeInput("sa.dbf", saSobFields(), {{"00001", "19500101", "20250101", "", "100", "M"}});
    fx.run(0, "", sa);
    EXPECT_EQ(fx.host.lines.at(2), "Empresa: 00001 - FIRST" + std::string(125, ' '));
    // Only the exits file: its block is the first, and the active notice closes the report.
    EXPECT_EQ(fx.host.lines.at(4), "Arquivo: " + sa);
    EXPECT_EQ(fx.host.progress, (std::vector<int>{50, 75, 90, 0}));
}

TEST(Run, UnknownCompanyShowsTheCodeWithAnEmptyName) {
    RunFixture fx;
    survivalCatalogue(fx);
    const auto sa = fx.writeInput("sa.dbf", saSobFields(), {{"12345", "19500101", "20250101", "", "100", "M"}});
    fx.run(0, "", sa);
    EXPECT_EQ(fx.host.lines.at(2), "Empresa: 12345 - ");
}

} // namespace
} // namespace ledra::test
