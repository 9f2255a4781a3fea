#pragma once
// Regional formats used wherever a value is turned into text: dates in the
// short date format, floating-point texts with the decimal separator,
// percentages with the thousands separator, report times in the long time
// format, the window's CSV export with the list separator. Filled by
// platform/ from the user's settings; tests build their own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ledra {

struct Date {
    int year = 0;   // 1..9999
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    friend bool operator==(const Date&, const Date&) = default;
};

struct DateTime {
    Date date;
    int hour = 0, minute = 0, second = 0;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

struct FormatSettings {
    char decimalSeparator = ',';
    char thousandSeparator = '.';
    // Tokens: d dd m mm yy yyyy; anything else is copied as is.
    std::string shortDateFormat = "dd/mm/yyyy";
    // Tokens: h hh n nn s ss (n = minutes); anything else is copied as is.
    std::string longTimeFormat = "hh:nn:ss";
    // What a spreadsheet splits a CSV line on: the window's listing export
    // uses it. Tab or one ASCII punctuation mark other than the quote.
    char listSeparator = ';';

    static FormatSettings brazilian() { return FormatSettings{}; }
};

// The list separator that goes with a decimal separator where the system
// names none of its own: ";" beside a decimal comma, "," otherwise, so a
// number's separator never splits its line.
inline char listSeparatorFor(char decimalSeparator) { return decimalSeparator == ',' ? ';' : ','; }

// Date in the short date format.
std::string formatDate(const Date& d, const FormatSettings& fs);
// Same, appended to out, so callers can reuse a buffer.
void appendDate(std::string& out, const Date& d, const FormatSettings& fs);
// Time of day in the long time format.
std::string formatTime(const DateTime& t, const FormatSettings& fs);
// The date, a blank, the time: how the report stamps its start and end.
std::string formatDateTime(const DateTime& t, const FormatSettings& fs);
// The general floating-point text: 15 significant digits, no trailing zeros,
// scientific form only for magnitudes >= 1e15 or < 1e-4, the regional decimal
// separator. Appends to out, so callers can reuse a buffer.
void appendGeneralFloat(std::string& out, double value, const FormatSettings& fs);
std::string formatGeneralFloat(double value, const FormatSettings& fs);
// 100 * count / total with two decimals, digits grouped in thousands, the
// regional separators, halves away from zero, followed by "%".
std::string formatPercent(std::int32_t count, std::int32_t total, const FormatSettings& fs);

// The decimal text of an integer into buf, which holds kIntTextSize bytes at
// least; with no allocation, for the record walk.
inline constexpr std::size_t kIntTextSize = 20;
std::string_view intText(char* buf, std::int64_t v);
void appendInt(std::string& out, std::int64_t v);
// A boolean's text.
inline std::string_view boolText(bool b) { return b ? "True" : "False"; }

// Days since 30 December 1899 (the day number of a date value).
std::int64_t dayNumber(const Date& d);
bool isValidDate(int year, int month, int day);

} // namespace ledra
