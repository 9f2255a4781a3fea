#pragma once
// Windows' regional pictures turned into the report's tokens. Exposed for the
// Windows tests; systemFormatSettings() is the only other caller.
#include <optional>
#include <string>
#include <string_view>

namespace ledra::platform::win {

// A short-date picture (LOCALE_SSHORTDATE: d dd M MM y yy yyyy, quoted
// literals) in the tokens d dd m mm yy yyyy. Empty when the picture needs
// something the tokens cannot say (day or month names, eras, a literal that
// would read as a token, a character outside Windows-1252).
std::optional<std::string> shortDateFromPicture(std::wstring_view picture);

// A time picture (LOCALE_STIMEFORMAT: h hh H HH m mm s ss t tt) in the tokens
// h hh n nn s ss. The tokens have no AM/PM marker, so the marker is left out
// and the hour is written on the 24-hour clock, which stays unambiguous.
std::optional<std::string> longTimeFromPicture(std::wstring_view picture);

// A one-character separator as a Windows-1252 byte; the narrow and thin
// no-break spaces some locales group digits with become the no-break space.
std::optional<char> separatorFromLocale(std::wstring_view text);

// A list separator (LOCALE_SLIST) a CSV line can be split on: one character,
// a tab or an ASCII punctuation mark other than the quote. Empty otherwise
// (Windows allows up to three characters of any kind), and the caller then
// takes the one that goes with the decimal separator.
std::optional<char> listSeparatorFromLocale(std::wstring_view text);

} // namespace ledra::platform::win
