#pragma once
// The operating system's own words for an error.
#include <string>

namespace ledra::platform {

// The system's text for an error number of this platform (errno on POSIX, a
// Windows error code on Windows), in Windows-1252, without a final period or
// line end. On POSIX the reasons users meet with their files (not found, no
// permission, in use or locked, a folder or not one, no space, a read-only
// file system, an input/output error, too many open files, a loop of links,
// a name too long) are in Portuguese; Windows words every reason itself.
std::string systemErrorText(int code);

// The reason for refusing to read something that is no regular file (a
// device, a FIFO, a socket), in the words of systemErrorText.
inline std::string notARegularFileText() { return "N\xE3o \xE9 um arquivo comum"; }

} // namespace ledra::platform
