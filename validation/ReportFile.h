#pragma once
// The exported report: every line in Windows-1252 followed by CR LF, the file
// created or replaced by a complete one. Shared by the window's export and
// the command line.
#include <string>
#include <vector>

namespace ledra::validation {

// The file's bytes: each line followed by CR LF.
std::string reportFileText(const std::vector<std::string>& lines);

// Throws ledra::Error naming the file and the system's reason when the file
// cannot be created or written in full; the previous file is then untouched.
void writeReportFile(const std::string& pathUtf8, const std::vector<std::string>& lines);

} // namespace ledra::validation
