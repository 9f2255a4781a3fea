/*
 * Pins the exact text that the formatting helpers give for floats, dates, times and percentages,
 * and the day numbers and date validity that go with them. Tables of inputs with literal expected
 * strings drive much of it, and the loops stream the input so that a failure names its row.
 * Separators and patterns come from a FormatSettings object handed to the formatting calls, so a
 * case changes a local copy and shares no state.
 */
#include "base/FormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ledra;

// Fifteen significant digits are kept, which is why 0.1 + 0.2 reads 0,3. 999999999999999 and
// 0.0001 are still plain, while 1e15 and 0.00001 already take the exponent form.
TEST(GeneralFloat, FifteenDigitsAndTheExponentForm) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.5, "1,5"},
        {100.0, "100"},
        {-0.5, "-0,5"},
        {12.5, "12,5"},
        {1.0 / 3.0, "0,333333333333333"},
        {2.0 / 3.0, "0,666666666666667"},
        {0.1 + 0.2, "0,3"},
        {123456789.125, "123456789,125"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {9999999999999999.0, "1E16"},
        {999999999999999.9, "1E15"},  // rounds up into the exponent form
        {1.5e20, "1,5E20"},
        {-1.25e300, "-1,25E300"},
        {0.0001, "0,0001"},
        {0.00012345, "0,00012345"},
        {0.00001, "1E-5"},
        {-2.5e-7, "-2,5E-7"},
        {std::numeric_limits<double>::denorm_min(), "4,94065645841247E-324"},
    };
    const FormatSettings br = FormatSettings::brazilian();
    for (const auto& c : cases) EXPECT_EQ(formatGeneralFloat(c.value, br), c.text) << c.value;

    FormatSettings point;
    point.decimalSeparator = '.';
    EXPECT_EQ(formatGeneralFloat(1234.5, point), "1234.5");
    // The append variant must keep what the string already holds, hence the x= in front.
    std::string out = "x=";
    appendGeneralFloat(out, -0.75, point);
    EXPECT_EQ(out, "x=-0.75");
}

TEST(DateTexts, ShortDateAndLongTimeFormats) {
    const Date d{2024, 3, 5};
    const struct {
        const char* format;
        const char* text;
    } cases[] = {
        {"dd/mm/yyyy", "05/03/2024"},
        {"d/m/yy", "5/3/24"},
        {"yyyy-MM-dd", "2024-03-05"},
        {"m.d.yyyy", "3.5.2024"},
    };
    for (const auto& c : cases) {
        FormatSettings fs;
        fs.shortDateFormat = c.format;
        EXPECT_EQ(formatDate(d, fs), c.text) << c.format;
    }
    FormatSettings fs;
    // Date's members run year, month, day, so this is 9 January of year 1, its year padded to four
    // digits.
    EXPECT_EQ(formatDate(Date{1, 1, 9}, fs), "09/01/0001");
    EXPECT_EQ(formatTime(DateTime{d, 7, 4, 9}, fs), "07:04:09");
    fs.longTimeFormat = "h:n:s";
    EXPECT_EQ(formatTime(DateTime{d, 17, 4, 9}, fs), "17:4:9");
}

TEST(DateNumbers, DayNumberAndValidity) {
    // Day 0 is 30 December 1899; earlier dates count negative.
    EXPECT_EQ(dayNumber(Date{1899, 12, 30}), 0);
    EXPECT_EQ(dayNumber(Date{1899, 12, 29}), -1);
    EXPECT_EQ(dayNumber(Date{1900, 1, 1}), 2);
    EXPECT_EQ(dayNumber(Date{2024, 2, 29}), 45351);
    EXPECT_EQ(dayNumber(Date{1, 1, 1}), -693593);
    EXPECT_EQ(dayNumber(Date{9999, 12, 31}), 2958465);

    EXPECT_TRUE(isValidDate(2000, 2, 29));
    EXPECT_FALSE(isValidDate(1900, 2, 29));
    EXPECT_TRUE(isValidDate(2024, 2, 29));
    EXPECT_FALSE(isValidDate(2023, 2, 29));
    EXPECT_FALSE(isValidDate(2023, 4, 31));
    EXPECT_FALSE(isValidDate(0, 1, 1));
    EXPECT_FALSE(isValidDate(10000, 1, 1));
    EXPECT_FALSE(isValidDate(2023, 0, 1));
    EXPECT_FALSE(isValidDate(2023, 1, 0));
}

TEST(Percentages, PercentagesTwoDecimalsGroupedHalvesAwayFromZero) {
    const FormatSettings br = FormatSettings::brazilian();
    FormatSettings us = br;
    us.decimalSeparator = '.';
    us.thousandSeparator = ',';
    struct Case { std::int32_t count, total; const char* br; };
    // 1/32 is 3.125 % and gives 3,13; rounding a half to the even digit would give 3,12.
    const Case cases[] = {
        {0, 5, "0,00%"},    {1, 3, "33,33%"},     {2, 3, "66,67%"}, {3, 3, "100,00%"},
        {1, 32, "3,13%"},   {1, 800, "0,13%"},    {1, 8, "12,50%"}, {10, 1, "1.000,00%"},
        {1, 200000, "0,00%"}, {1, 20000, "0,01%"}, {123456, 1, "12.345.600,00%"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatPercent(c.count, c.total, br), c.br) << c.count << "/" << c.total;
    EXPECT_EQ(formatPercent(10, 1, us), "1,000.00%");
    EXPECT_EQ(formatPercent(1, 3, us), "33.33%");
}
