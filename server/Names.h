#pragma once
// The name an upload is shown by. A client's name for its file is never a
// path: the server stores every upload under a name of its own making, and
// the report's "Arquivo:" lines, the JSON summary and the receipt show the
// client's base name made harmless.
#include <string>
#include <string_view>

namespace ledra::server {

// The longest name shown, in bytes of UTF-8.
inline constexpr std::size_t kMostNameBytes = 200;

// The client's name (UTF-8 as a browser sends it; any bytes as a robot may)
// made a plain file name: folder separators ('/', '\\') and the drive's ':'
// become '_', as do control characters and bytes that are not UTF-8; ".."
// becomes "__"; the name is cut to kMostNameBytes on a character's boundary.
// An empty name, or one left as ".", is `fallback`.
std::string safeUploadName(std::string_view clientName, std::string_view fallback);

} // namespace ledra::server
