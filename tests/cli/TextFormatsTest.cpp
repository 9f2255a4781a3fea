/*
 * Checks the text building blocks of the output: CSV fields and rows, JSON strings and documents,
 * and percentages. The append functions add to a string the caller owns, so each case starts from
 * an empty one. JSON is compared as exact text and also read back with the small test parser,
 * which shows that the escapes mean what was put in.
 */
#include "cli/TextFormats.h"
#include "tests/cli/MiniJson.h"

#include <gtest/gtest.h>

namespace {

using namespace ledra::cli;
using ledra::test::JsonParser;

// A comma, a quote, a line feed or a carriage return forces quotes; blanks at the ends and bytes
// above 7F do not.
TEST(Csv, QuotesOnlyWhereNeeded) {
    struct Case {
        const char* field;
        const char* written;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"  blanks kept  ", "  blanks kept  "},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"Jo\xC3\xA3o", "Jo\xC3\xA3o"},
    };
    for (const auto& c : cases) {
        std::string out;
        appendCsvField(out, c.field);
        EXPECT_EQ(out, c.written) << c.field;
    }
    std::string row;
    appendCsvRow(row, {"a", "b,c", ""});
    // The empty last field still gets its comma before the CR LF, so the column count holds.
    EXPECT_EQ(row, "a,\"b,c\",\r\n");
}

TEST(Json, StringEscapes) {
    std::string text = "q\" b\\ nl\n tab\t nul";
    // The zero byte is added as a char because a string built from a literal stops at the first
    // zero.
    text += '\0';
    text += "\x01\x1F\x7F \xC2\x81 \xC3\xA9";  // controls, DEL, a C1 code point, an accent
    std::string out;
    appendJsonString(out, text);
    // DEL is escaped although JSON would allow it raw, while U+0081 passes through as its two
    // UTF-8 bytes.
    EXPECT_EQ(out, "\"q\\\" b\\\\ nl\\n tab\\t nul\\u0000\\u0001\\u001f\\u007f \xC2\x81 \xC3\xA9\"");
    EXPECT_EQ(JsonParser::parse(out).text, text);
}

TEST(Json, WriterPutsCommasAndNests) {
    for (const bool pretty : {false, true}) {
        JsonWriter w(pretty);
        w.beginObject();
        w.key("a").number(-5);
        // rawNumber writes the given text unquoted, so 33.33 keeps its digits without a trip
        // through a double.
        w.key("b").beginArray().string("x").null().boolean(true).rawNumber("33.33").endArray();
        w.key("c").beginObject().endObject();
        w.key("d").beginArray().endArray();
        w.endObject();
        // Exact text is pinned for the compact form only; the pretty form is checked through its
        // parsed content.
        if (!pretty) {
            EXPECT_EQ(w.str(), R"({"a":-5,"b":["x",null,true,33.33],"c":{},"d":[]})");
        }
        const auto doc = JsonParser::parse(w.str());
        EXPECT_EQ(doc["a"].integer(), -5);
        EXPECT_EQ(doc["b"].items.size(), 4u);
        EXPECT_EQ(doc["b"][3].text, "33.33");
    }
}

TEST(Percent, TwoDecimalsHalvesAwayFromZeroGroupedInThousands) {
    const ledra::FormatSettings br = ledra::FormatSettings::brazilian();
    ledra::FormatSettings us;
    us.decimalSeparator = '.';
    us.thousandSeparator = ',';
    // Each case is count * 100 / total. For 1 of 800 that is 0.125, which rounds to 0.13. The
    // largest int times 100 is 214748364700, too big for 32 bits, so the product needs a wider
    // type. percentNumber keeps a point and no grouping whatever the format settings are.
    struct Case {
        int count, total;
        const char* br;
        const char* number;
    } cases[] = {
        {0, 7, "0,00%", "0.00"},
        {1, 3, "33,33%", "33.33"},
        {2, 3, "66,67%", "66.67"},
        {3, 3, "100,00%", "100.00"},
        {1, 800, "0,13%", "0.13"},        // 0.125 exactly: the half goes up
        {3, 800, "0,38%", "0.38"},        // 0.375
        {10, 1, "1.000,00%", "1000.00"},
        {123456, 1, "12.345.600,00%", "12345600.00"},
        {2147483647, 1, "214.748.364.700,00%", "214748364700.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percentText(c.count, c.total, br), c.br) << c.count << "/" << c.total;
        EXPECT_EQ(percentNumber(c.count, c.total), c.number) << c.count << "/" << c.total;
    }
    EXPECT_EQ(percentText(10, 1, us), "1,000.00%");
}

} // namespace
