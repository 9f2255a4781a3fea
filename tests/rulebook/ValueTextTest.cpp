// Field values as texts and as integers, the way the checks take them.
#include "base/Error.h"
#include "rulebook/ValueText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace ledra::validation {
namespace {

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while 2.6 simply rounds to 3.
// True is -1, with all bits set. A date becomes its count of days from 30 December 1899, which
// makes 1 January 1900 day 2. Numbers outside 32 bits throw instead of wrapping.
TEST(ValueText, IntegerConversionsOfValues) {
    EXPECT_EQ(valueToInt32(dbf::Value{2.5}), 2);
    EXPECT_EQ(valueToInt32(dbf::Value{3.5}), 4);
    EXPECT_EQ(valueToInt32(dbf::Value{-2.5}), -2);
    EXPECT_EQ(valueToInt32(dbf::Value{2.6}), 3);
    EXPECT_EQ(valueToInt32(dbf::Value{true}), -1);
    EXPECT_EQ(valueToInt32(dbf::Value{false}), 0);
    EXPECT_EQ(valueToInt32(dbf::Value{Date{1900, 1, 1}}), 2);
    EXPECT_EQ(valueToInt32(dbf::Value{std::int64_t{-7}}), -7);
    EXPECT_THROW(valueToInt32(dbf::Value{std::int64_t{1} << 40}), Error);
    EXPECT_THROW(valueToInt32(dbf::Value{3e9}), Error);
    try {
        valueToInt32(dbf::Value{});
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Could not convert variant of type (Null) into type (Integer)");
    }
}

// Texts keep their blanks, while decimals and dates follow the settings passed in. Null has no
// text: it throws and does not turn into an empty string.
TEST(ValueText, TextOfValues) {
    const FormatSettings fs = FormatSettings::brazilian();
    auto text = [&](const dbf::Value& v) {
        // appendValueText adds to what the string already holds, so each value starts with an
        // empty one.
        std::string s;
        appendValueText(s, v, fs);
        return s;
    };
    EXPECT_EQ(text(std::string_view(" ab ")), " ab ");
    EXPECT_EQ(text(std::int32_t{-12}), "-12");
    // The lowest value has no positive counterpart in 64 bits, so it cannot be written by negating
    // it first.
    EXPECT_EQ(text(std::int64_t{INT64_MIN}), "-9223372036854775808");
    EXPECT_EQ(text(12.5), "12,5");
    EXPECT_EQ(text(true), "True");
    EXPECT_EQ(text(Date{2024, 2, 29}), "29/02/2024");
    try {
        text(dbf::Value{});
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Could not convert variant of type (Null) into type (String)");
    }
}

// Leading blanks and one sign are accepted, a trailing blank is not.
TEST(ValueText, StrictIntegerText) {
    struct Case { const char* text; bool ok; std::int32_t v; };
    const Case cases[] = {
        {"12", true, 12}, {"  -3", true, -3}, {"+7", true, 7}, {"07", true, 7},
        {"", false, 0},   {"  ", false, 0},   {"1 ", false, 0}, {"a", false, 0},
        {"-", false, 0},  {"2147483647", true, 2147483647}, {"2147483648", false, 0},
        {"-2147483648", true, INT32_MIN},
    };
    for (const auto& c : cases) {
        std::int32_t v = 0;
        EXPECT_EQ(tryStrToInt(c.text, v), c.ok) << '"' << c.text << '"';
        // For a refused text the number in the table is only a filler and is not compared.
        if (c.ok) { EXPECT_EQ(v, c.v); }
    }
    try {
        strToInt(" x");
        ADD_FAILURE();
    } catch (const Error& e) {
        // The message quotes the text as given, leading blank included.
        EXPECT_STREQ(e.what(), "' x' is not a valid integer value");
    }
}

} // namespace
} // namespace ledra::validation
