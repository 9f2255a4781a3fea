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

} // namespace ledra::platform
