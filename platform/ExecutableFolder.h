#pragma once
#include <string>

namespace ledra::platform {

// Folder of the running executable, UTF-8 on POSIX, with its trailing separator.
std::string executableFolder();

} // namespace ledra::platform
