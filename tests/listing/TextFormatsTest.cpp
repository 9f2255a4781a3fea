/*
 * Pins down the text that the CSV and JSON writers produce. The CSV functions append to a string
 * the caller owns, first by single field and then by whole row, so a string used twice must be
 * cleared in between. JSON is compared with exact text and also read back through the tests' own
 * parser, which catches output that looks right but does not parse to the same values.
 */
#include "listing/TextFormats.h"
#include "tests/support/MiniJson.h"

#include <gtest/gtest.h>

namespace {

using namespace ledra::listing;
using ledra::test::JsonParser;

// Quoted where the field holds the separator in use, a quote or a line end;
// a comma is only text to a spreadsheet that splits on ";".
TEST(Csv, QuotesOnlyWhereNeeded) {
    // A quote inside a field is doubled and the field wrapped, so a lone quote is written as four.
    struct Case {
        char separator;
        const char* field;
        const char* written;
    } cases[] = {
        {',', "plain", "plain"},
        {',', "", ""},
        {',', "  blanks kept  ", "  blanks kept  "},
        {',', "a,b", "\"a,b\""},
        {',', "a;b", "a;b"},
        {',', "say \"hi\"", "\"say \"\"hi\"\"\""},
        {',', "two\nlines", "\"two\nlines\""},
        {',', "cr\r", "\"cr\r\""},
        {',', "Jo\xC3\xA3o", "Jo\xC3\xA3o"},
        {';', "a;b", "\"a;b\""},
        {';', "a,b", "a,b"},
        {';', "1,5", "1,5"},
        {';', "\"", "\"\"\"\""},
        {';', "\r\n", "\"\r\n\""},
        {';', "tab\there", "tab\there"},
        {'\t', "tab\there", "\"tab\there\""},
        {'\t', "a;b,c", "a;b,c"},
    };
    for (const auto& c : cases) {
        std::string out;
        appendCsvField(out, c.field, c.separator);
        EXPECT_EQ(out, c.written) << c.separator << " " << c.field;
    }
    std::string row;
    appendCsvRow(row, {"a", "b,c", ""});
    // The empty last field still gets its separator, hence the comma before the line end.
    EXPECT_EQ(row, "a,\"b,c\",\r\n");
    row.clear();
    appendCsvRow(row, {"a", "b,c", "d;e", ""}, CsvStyle::spreadsheet(';'));
    EXPECT_EQ(row, "a;b,c;\"d;e\";\r\n") << "the byte order mark opens a file, not a row";
}

TEST(Json, StringEscapes) {
    // The zero byte is added separately because a string literal assigned here would end at it.
    std::string text = "q\" b\\ nl\n tab\t nul";
    text += '\0';
    text += "\x01\x1F\x7F \xC2\x81 \xC3\xA9";  // controls, DEL, a C1 code point, an accent
    std::string out;
    appendJsonString(out, text);
    // DEL is escaped like the controls below it, but U+0081 and the accent pass through as UTF-8.
    EXPECT_EQ(out, "\"q\\\" b\\\\ nl\\n tab\\t nul\\u0000\\u0001\\u001f\\u007f \xC2\x81 \xC3\xA9\"");
    EXPECT_EQ(JsonParser::parse(out).text, text);
}

TEST(Json, WriterPutsCommasAndNests) {
    // Exact text is required of the compact form alone; the indented one need only parse to the
    // same values.
    for (const bool pretty : {false, true}) {
        JsonWriter w(pretty);
        w.beginObject();
        w.key("a").number(-5);
        w.key("b").beginArray().string("x").null().boolean(true).rawNumber("33.33").endArray();
        w.key("c").beginObject().endObject();
        w.key("d").beginArray().endArray();
        w.endObject();
        if (!pretty) {
            EXPECT_EQ(w.str(), R"({"a":-5,"b":["x",null,true,33.33],"c":{},"d":[]})");
        }
        const auto doc = JsonParser::parse(w.str());
        EXPECT_EQ(doc["a"].integer(), -5);
        EXPECT_EQ(doc["b"].items.size(), 4u);
        EXPECT_EQ(doc["b"][3].text, "33.33");
    }
}

} // namespace
