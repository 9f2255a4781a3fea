#pragma once
// The qvd-critica command: runs one validation from parsed options and
// writes the report, the messages and the optional files. Returns the exit
// status (0 clean, 1 findings, 2 usage or no kind, 3 an error ended the run).
#include "cli/Options.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace ledra::cli {

enum ExitStatus { kExitClean = 0, kExitFindings = 1, kExitUsage = 2, kExitError = 3 };

// The whole command line after the program name, UTF-8.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

int runCritica(const Options& options, std::ostream& out, std::ostream& err);

// qvd-critica --conferir: validates again the files a receipt names, with the
// receipt's date as the clock, and says area by area whether all is the
// same. Returns 0 all the same, 1 any difference, 3 could not check.
int runConferir(const Options& options, std::ostream& out, std::ostream& err);

// The catalogue's folder, with its trailing separator: --catalogo's, else
// the executable's (UTF-8).
std::string catalogueFolderOf(const Options& options);

// An error for stderr: the system's reason, when there is one, on a line of
// its own first ("qvd-critica: motivo: ..."), then the error's text bare, so
// the text stays the last line. Both in Windows-1252; written in UTF-8.
void writeError(std::ostream& err, std::string_view textCp1252, std::string_view reasonCp1252 = {});

} // namespace ledra::cli
