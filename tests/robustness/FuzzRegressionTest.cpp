// Inputs the fuzz targets once stumbled on, kept as code so the ordinary
// build replays them through the same bodies. A body aborts on a finding, so
// a regression shows up as this test crashing.
#include "dbf/DbfWriter.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/Targets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ledra::dbf::DbfWriter;
using ledra::fuzz::joinInput;

using Body = int (*)(const std::uint8_t*, std::size_t);

void replay(Body body, const std::string& input) {
    EXPECT_EQ(body(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), 0);
}

std::string opt(int v) { return std::string(1, static_cast<char>(v)); }

// Inputs too short for what the options ask: every piece comes out empty or
// cut, and each body must still set up and judge its files.
TEST(FuzzRegression, InputsShorterThanTheirOptions) {
    const Body bodies[] = {ledra::fuzz::fuzzTable, ledra::fuzz::fuzzCompanyList,
                           ledra::fuzz::fuzzRunInput, ledra::fuzz::fuzzRunCatalog};
    for (Body body : bodies) {
        replay(body, "");
        for (int o = 0; o < 16; ++o) {
            replay(body, opt(o));
            replay(body, opt(o) + "\xFF\xFF\x03");  // a piece longer than the input
        }
    }
}

} // namespace

namespace {

// Domain values read from numeric columns: a blank one has no text at all.
TEST(FuzzRegression, DomainFileWithNumericValueColumns) {
    DbfWriter w({{"TABELA", 'C', 10}, {"RAMO", 'C', 10}, {"CAMPO", 'C', 10}, {"VALOR1", 'N', 8},
                 {"VALOR2", 'N', 2}});
    w.addRecord({"AT_SOB", "LEDRA", "SEXO", "", ""});
    w.addRecord({"AT_SOB", "LEDRA", "QTD", "1", "2"});
    w.addRecord({"SA_SOB", "LEDRA", "PRODUTO", "x", ""});
    for (int kind = 0; kind < 4; ++kind)
        replay(ledra::fuzz::fuzzRunCatalog, opt(kind | (1 << 2)) + w.bytes());
}

} // namespace
