#pragma once
#include "base/FormatSettings.h"

#include <optional>
#include <string>
#include <string_view>

namespace ledra::platform {

// The user's regional formats: on POSIX from the process locale (LC_ALL,
// LC_NUMERIC, LC_TIME) when it names a real locale other than C or POSIX, on
// Windows from the user's locale; otherwise the Brazilian ones. The list
// separator is the user's (LOCALE_SLIST) on Windows; POSIX has none, so it
// follows the decimal separator (listSeparatorFor).
FormatSettings systemFormatSettings();

#ifndef _WIN32
// The locale's strftime patterns (nl_langinfo D_FMT and T_FMT) turned into the
// tokens of FormatSettings. Empty when the pattern holds something those
// tokens cannot say (month names, eras, a literal that reads as a token); the
// caller then keeps its default. Twelve-hour patterns become 24-hour ones,
// since the tokens have no AM/PM marker.
std::optional<std::string> shortDateFormatFromPosix(std::string_view dFmt);
std::optional<std::string> longTimeFormatFromPosix(std::string_view tFmt);
#endif

} // namespace ledra::platform
