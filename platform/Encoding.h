#pragma once
// Windows-1252 <-> UTF-8 at the program's edges. The five bytes Windows-1252
// leaves undefined (0x81 0x8D 0x8F 0x90 0x9D) map to the same-numbered C1 code
// points, so a round trip loses nothing.
#include <string>
#include <string_view>

namespace ledra::platform {

std::string cp1252ToUtf8(std::string_view bytes);
// Characters outside Windows-1252 become '?'; malformed UTF-8 bytes are taken
// as Windows-1252 bytes themselves.
std::string utf8ToCp1252(std::string_view utf8);
// The Unicode code point of one Windows-1252 byte.
char32_t cp1252CodePoint(unsigned char byte);

// A path as reports and messages show it. A control character (U+0000 to
// U+001F, U+007F, U+0080 to U+009F; in Windows-1252 also the five undefined
// bytes, which stand for C1 controls) becomes '?', as a character the code
// page lacks does: a line break in a file's name must never split a line of a
// report, of its CR LF export or of a message. The file itself is opened by
// its native name, which keeps every character.
// From UTF-8 to Windows-1252 (utf8ToCp1252 besides).
std::string pathTextCp1252(std::string_view utf8);
// A Windows-1252 text with its controls replaced.
std::string pathTextOfCp1252(std::string_view cp1252);
// UTF-8 kept UTF-8 (the program's own terminal lines), its controls replaced.
std::string pathTextUtf8(std::string_view utf8);

} // namespace ledra::platform
