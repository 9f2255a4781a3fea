#pragma once
// Turning field values into text and into integers, the way the checks need
// them. Null has neither: asking for it is an error that ends the run.
#include "dbf/DbfTable.h"
#include "base/FormatSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ledra::validation {

// What trimming removes: blanks and control characters (codes 32 and lower).
// A text whose first byte is not one of them is not empty once trimmed,
// which the rule plan tells from that byte alone.
inline bool trimmedAway(char c) { return static_cast<unsigned char>(c) <= 32; }

// Blanks and control characters removed at both ends.
// Inline: the checks trim several texts of every field.
inline std::string_view trimView(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && trimmedAway(s[b])) ++b;
    while (e > b && trimmedAway(s[e - 1])) --e;
    return s.substr(b, e - b);
}
// Letters a to z to upper case; every other byte unchanged.
void upperAscii(std::string& s);

// The errors of asking Null for a text or an integer.
[[noreturn]] void nullToStringError();
[[noreturn]] void nullToIntegerError();

// Appends the value's text (dbf::appendValueText); throws for Null.
inline void appendValueText(std::string& out, const dbf::Value& v, const FormatSettings& fs) {
    if (!dbf::appendValueText(out, v, fs)) nullToStringError();
}

// The value as a 32-bit integer: a double rounded half to even, a boolean as
// -1/0, a date as its day number. Throws for Null and for results outside the
// 32-bit range.
std::int32_t valueToInt32(const dbf::Value& v);

// Strict text-to-integer: leading blanks, one optional sign, decimal digits to
// the end. False for anything else, an empty text and values outside 32 bits.
bool tryStrToInt(std::string_view s, std::int32_t& out);
// Same, throwing "'<text>' is not a valid integer value" on failure.
std::int32_t strToInt(std::string_view s);

} // namespace ledra::validation
