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

namespace {

// A company list that stopped the company-list target once: two records (the
// first deleted) of five columns, its names in mixed case, a two-character
// INIVIG and a 200-character EMPRESA, followed by pieces of other headers.
// The records' bytes and what follows them are the fuzzer's own.
TEST(FuzzRegression, CompanyListWithOddColumnsAndHeaderPiecesAfterItsRecords) {
    const std::string bytes = std::string(
    "*2024  1eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"
    "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeee\x02\x00\x00\x00\xC1\x00\xDA\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00""FIMVIG\x00\x00\x00\x00\x00""C\x00\x00\x00\x00\x04\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00""EXTRA\x00\x00\x00\x00""EMPRESA\x03\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00""empresa\x00\x00\x00\x00""C\x00\x00\x00\x00\xC8\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x03~\x01\x01\x01\x00\x00\x00\x81\x00\x14\x00\x00\x00\x00\x03~\x01\x01"
    "\x02\x00\x00\x00\xC1\x00\xDA\x00\x00INIVIG\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00""FIMV"
    "IG\x00\x00\x00\x00\x00""C\x00\x00\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00INIVIG\x00\x00\x00\x00\x00""C\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00""Cod_Seg\x00\x00\x00\x00""C\x00\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00""EXTRA\x00\x00\x00\x00\x00\x00N\x00\x00\x00\x00\x03\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00""empresa\x00\x00\x00\x00""C\x00\x00\x00\x00\xC8"
    "\x00\x00\x00\x00\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x00INIVIG\x00\x00\x00\x00\x00""C\x00\x00\x00"
    "\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x1BOD                                           `              "
    "                     \xE8                             20                 XTRA\x00\x00\x00\x00\x00\x00"
    "N\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00""empresa\x00\x00\x00"
    "\x00""C\x00\x00\x00\x00\xC8\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00INIVIG\x00\x00"
    "\x00\x00\x00""C\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00""Cod"
    "_Seg\x00\x00\x00\x00""C\x00\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x0D*2024  1eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"
    "eeeeeeeeeeeeeeeeeeeee\x02\x00\x00\x00\xC1\x00\xDA\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00""FIMVIG\x00\x00\x00\x00\x00""C\x00\x00\x00\x00\x04\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00""EXTRA\x00\x00\x00\x00\x00\x00N\x00\x00\x00\x00\x03\x00\x00"
    "\x00\x00\x00\x00N\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00""e"
    "mpresa\x00\x00\x00\x00""C\x00\x00\x00\x00\xC8\x00\x00\x00\x00\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00"
    "\x00INIVIG\x00\x00\x00\x00\x00""C\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00                                                            "
    "  \x1A                                                            251       \x1A",
        1196);
    DbfWriter w({{"FIMVIG", 'C', 4}, {"EXTRA", 'N', 3}, {"empresa", 'C', 200}, {"INIVIG", 'C', 2}, {"Cod_Seg", 'C', 8}});
    const std::size_t record = static_cast<std::size_t>(w.recordLength());
    w.addRawRecord(bytes.substr(0, record));
    w.addRawRecord(bytes.substr(record, record));
    w.trailingBytes = bytes.substr(2 * record);
    w.writeEofMarker = false;
    for (int options = 0; options < 2; ++options) replay(ledra::fuzz::fuzzCompanyList, opt(options) + w.bytes());
}

} // namespace
