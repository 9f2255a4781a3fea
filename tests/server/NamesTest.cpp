// The names uploads are shown by, and the identifiers results are reached by.
#include "listing/ReceiptCheck.h"
#include "server/Names.h"
#include "server/ResultId.h"

#include <gtest/gtest.h>

#include <set>

namespace ledra::server {
namespace {

TEST(UploadNames, AClientsNameIsMadeAPlainFileName) {
    struct Case {
        std::string given, shown;
    };
    const std::vector<Case> cases = {
        {"AT_SOB.DBF", "AT_SOB.DBF"},
        {"Remessa de março.dbf", "Remessa de março.dbf"},           // UTF-8 kept
        {"C:\\Users\\ana\\AT_SOB.DBF", "AT_SOB.DBF"},               // the base name of a whole path
        {"/etc/passwd", "passwd"},
        {"../../AT_SOB.DBF", "AT_SOB.DBF"},
        {"..", "__"},
        {"...", "__."},
        {"a..b.dbf", "a__b.dbf"},
        {".", "ativos.dbf"},
        {"", "ativos.dbf"},
        {"dir/", "ativos.dbf"},
        {"A:B.DBF", "A_B.DBF"},                                     // a drive
        {std::string("AT\nArquivo: x.DBF"), "AT_Arquivo_ x.DBF"},   // a line break never splits a report line
        {std::string("AT\r\x1b[2J\x7f.DBF"), "AT__[2J_.DBF"},
        {std::string("AT\xC2\x85.DBF"), "AT_.DBF"},                 // a C1 control (NEL)
        {std::string("AT\xFF\xC3.DBF"), "AT__.DBF"},                // bytes that are not UTF-8
        {std::string("AT\xE9.DBF"), "AT_.DBF"},                     // Windows-1252 bytes
        {std::string("\xED\xA0\x80.dbf"), "___.dbf"},               // a surrogate
        {std::string("\xC0\xAF.dbf"), "__.dbf"},                    // an overlong '/'
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const std::string shown = safeUploadName(c.given, "ativos.dbf");
        EXPECT_EQ(shown, c.shown);
        // What the receipt's reader takes as a name.
        EXPECT_TRUE(listing::plainFileName(shown));
    }
}

TEST(UploadNames, ALongNameIsCutOnACharactersBoundary) {
    std::string name;
    while (name.size() < 3 * kMostNameBytes) name += "ç";  // two bytes each
    const std::string shown = safeUploadName("x" + name, "ativos.dbf");
    EXPECT_LE(shown.size(), kMostNameBytes);
    EXPECT_GE(shown.size(), kMostNameBytes - 1);
    EXPECT_EQ(shown.back(), "ç"[1]);  // the last character whole
}

TEST(ResultIds, HundredAndTwentyEightRandomBitsAsHex) {
    std::set<std::string> seen;
    std::array<int, 16> digits{};
    for (int i = 0; i < 2000; ++i) {
        const std::string id = newResultId();
        ASSERT_TRUE(isResultId(id)) << id;
        seen.insert(id);
        for (const char c : id) ++digits[static_cast<std::size_t>(c <= '9' ? c - '0' : c - 'a' + 10)];
    }
    EXPECT_EQ(seen.size(), 2000u);
    // Every digit turns up: the whole of each byte is used, not a part.
    for (const int n : digits) EXPECT_GT(n, 0);
}

TEST(ResultIds, OnlyTheFormNamesAResult) {
    for (const char* text : {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                             "0123456789ABCDEF0123456789abcdef", "../3456789abcdef0123456789abcdef",
                             "0123456789abcdef0123456789abcdeg"})
        EXPECT_FALSE(isResultId(text)) << text;
    EXPECT_TRUE(isResultId("0123456789abcdef0123456789abcdef"));
}

} // namespace
} // namespace ledra::server
