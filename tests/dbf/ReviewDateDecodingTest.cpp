#include "tests/dbf/DbfFixtures.h"

#include <gtest/gtest.h>

using namespace ledra;
using namespace ledra::dbf;
using ledra::test::describe;
using ledra::test::TempDir;

// A stored date with a byte that is no digit among its eight is no date,
// even where the digit arithmetic alone would land on a real calendar day
// (a blank in the year, a colon in the day).
TEST(DbfDateDecoding, NonDigitBytesAmongTheEightGiveNoValue) {
    const struct {
        std::string stored;
        std::string variant;
    } cases[] = {
        {"202 0315", "null"},   // 2020 - 16 would read as 2004
        {" 0240315", "null"},   // leading blank in the year
        {"2024031 ", "null"},   // trailing blank: day 10 - 16 < 0 already
        {"20240/15", "null"},   // '/' in the month
        {"2024031:", "null"},   // ':' would be a tenth digit: day 20
        {"20240:01", "null"},   // month 0 * 10 + 10 = 10
        {"20240315", "date:2024-03-15"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.stored + "'");
        DbfWriter w({{"DT", 'D', 8}});
        w.addRecord({c.stored});
        w.writeFile(dir.file("t.dbf"));
        DbfTable t("tbDados");
        t.SetFileName(dir.file("t.dbf"));
        t.Open();
        const DbfField& f = t.Fields(0);
        EXPECT_FALSE(f.IsNull());
        EXPECT_EQ(describe(f.AsVariant()), c.variant);
        EXPECT_EQ(f.AsString(), c.variant == "null" ? "" : "15/03/2024");
    }
}
