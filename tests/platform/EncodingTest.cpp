#include "platform/Encoding.h"
#include "platform/FilePath.h"

#include <gtest/gtest.h>

using namespace ledra::platform;

TEST(Encoding, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = cp1252ToUtf8(all);
    EXPECT_EQ(utf8ToCp1252(utf8), all);
    // One byte at a time as well, so that no neighbour can affect how a byte is read back.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(one)), one) << b;
    }
}

TEST(Encoding, CodePoints) {
    const struct {
        unsigned char byte;
        char32_t cp;
        const char* utf8;
    } cases[] = {
        {'A', U'A', "A"},
        {0x80, 0x20AC, "\xE2\x82\xAC"},  // euro sign
        {0x8A, 0x0160, "\xC5\xA0"},
        {0x9F, 0x0178, "\xC5\xB8"},
        {0x81, 0x0081, "\xC2\x81"},      // the five undefined bytes keep their numbers
        {0x8D, 0x008D, "\xC2\x8D"},
        {0x8F, 0x008F, "\xC2\x8F"},
        {0x90, 0x0090, "\xC2\x90"},
        {0x9D, 0x009D, "\xC2\x9D"},
        {0xA0, 0x00A0, "\xC2\xA0"},
        {0xE7, 0x00E7, "\xC3\xA7"},      // c cedilla
        {0xFF, 0x00FF, "\xC3\xBF"},
    };
    for (const auto& c : cases) {
        // The cast makes a failure print the byte's number instead of a raw character.
        EXPECT_EQ(cp1252CodePoint(c.byte), c.cp) << int(c.byte);
        EXPECT_EQ(cp1252ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int(c.byte);
    }
}

// A well-formed character without a Windows-1252 byte becomes one question mark, however many
// bytes it took: the four bytes F0 9F 98 80 give a single '?'. Malformed bytes pass through as
// they are.
TEST(Encoding, Utf8ThatWindows1252CannotHold) {
    const struct {
        std::string utf8;
        std::string bytes;
    } cases[] = {
        {"Sobreviv\xC3\xAAncia", "Sobreviv\xEAncia"},
        {"\xE6\x97\xA5", "?"},                 // outside the code page
        {"\xF0\x9F\x98\x80x", "?x"},           // outside the plane too
        {"\xC2\x80", "?"},                     // a C1 control Windows-1252 has no byte for
        {"a\xC3", "a\xC3"},                    // truncated sequence: the byte itself
        {"\xC0\xAF", "\xC0\xAF"},              // overlong form
        {"\xED\xA0\x80", "\xED\xA0\x80"},      // surrogate
        {"\xE9t\xE9", "\xE9t\xE9"},            // already Windows-1252
    };
    for (const auto& c : cases) EXPECT_EQ(utf8ToCp1252(c.utf8), c.bytes) << c.utf8;
}

// A path's control characters are shown as '?', as a character the code page
// lacks is, so a name can never split a line; the native name keeps them.
TEST(PathText, ControlCharactersAreShownAsAQuestionMark) {
    struct Case {
        std::string utf8, cp1252, shownUtf8;
    };
    const Case cases[] = {
        {"a\nb.dbf", "a?b.dbf", "a?b.dbf"},
        {"a\r\n\tb\x1B[2J", "a???b?[2J", "a???b?[2J"},
        {std::string("a\0b", 3), "a?b", "a?b"},
        {"a\x7F" "b", "a?b", "a?b"},
        {"a\xC2\x85" "b", "a?b", "a?b"},                          // U+0085, a C1 control
        {"a\xC2\x81" "b", "a?b", "a?b"},                          // U+0081: Windows-1252's undefined 0x81
        {"cat\xC3\xA1logo_\xC5\x91", "cat\xE1logo_?", "cat\xC3\xA1logo_\xC5\x91"},  // lacking, not a control
        {"a\x81" "b", "a?b", "a?b"},                               // malformed: the byte 0x81, undefined
        {"plain/AT_SOB.DBF", "plain/AT_SOB.DBF", "plain/AT_SOB.DBF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathTextCp1252(c.utf8), c.cp1252) << c.utf8;
        EXPECT_EQ(pathTextUtf8(c.utf8), c.shownUtf8) << c.utf8;
        const FilePath p = FilePath::fromUtf8(c.utf8);
        EXPECT_EQ(p.text, c.cp1252) << c.utf8;
#ifndef _WIN32
        EXPECT_EQ(p.native.native(), c.utf8) << c.utf8;
#endif
    }
    // From Windows-1252 text, and a folder joined to a name.
    const FilePath fromText(std::string("dir\n/"));
    EXPECT_EQ(fromText.text, "dir?/");
#ifndef _WIN32
    EXPECT_EQ(fromText.native.native(), "dir\n/");
#endif
    EXPECT_EQ((fromText + "AT\tSOB.DBF").text, "dir?/AT?SOB.DBF");
    EXPECT_EQ(pathTextOfCp1252("a\x9D\x80" "b"), "a?\x80" "b");  // the euro sign stays
}
