#pragma once
#include <string>

namespace ledra::platform {

// Folder of the running executable in UTF-8 (on Windows too, like the
// arguments of platform/CommandLine.h), with its trailing separator.
std::string executableFolder();

} // namespace ledra::platform
