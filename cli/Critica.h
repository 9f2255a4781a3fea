#pragma once
// The qvd-critica command: runs one validation from parsed options and
// writes the report, the messages and the optional files. Returns the exit
// status (0 clean, 1 findings, 2 usage or no kind, 3 an error ended the run).
#include "cli/Options.h"

#include <ostream>
#include <string>
#include <vector>

namespace ledra::cli {

enum ExitStatus { kExitClean = 0, kExitFindings = 1, kExitUsage = 2, kExitError = 3 };

// The whole command line after the program name, UTF-8.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

int runCritica(const Options& options, std::ostream& out, std::ostream& err);

} // namespace ledra::cli
