#pragma once
// Text-to-value conversions of the stored field forms. Kept apart from the
// table so each rule can be exercised on its own.
#include "base/FormatSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ledra::dbf {

// Integer text: leading blanks, one optional sign, then decimal digits or hex
// digits after "$", "x", "X", "0x" or "0X", running to the end of the text.
// False for anything else or a value outside [min, max].
bool parseIntegerText(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& out);
// Floating-point text with "." as the decimal separator whatever the
// regional settings: blanks around, optional sign, digits with at most one
// point, optional exponent. False for anything else or an overflow.
bool parseFloatText(std::string_view text, double& out);
// YYYYMMDD, eight digits; false for any other byte or no calendar date.
bool decodeDateText(std::string_view eightBytes, Date& out);
// Julian day number to the Gregorian calendar date; false outside 1..9999.
bool julianDayToDate(std::int64_t jdn, Date& out);

} // namespace ledra::dbf
