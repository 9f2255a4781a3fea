#pragma once
// The operating system's own words for an error.
#include <string>

namespace ledra::platform {

// The system's text for an error number of this platform (errno on POSIX, a
// Windows error code on Windows), in Windows-1252, without a final period or
// line end.
std::string systemErrorText(int code);

} // namespace ledra::platform
