/*
 * Passes the arguments through unchanged and ignores SIGPIPE, so that a write to a closed pipe
 * returns EPIPE; the console and binary-mode calls are empty.
 */
#include "platform/CommandLine.h"
#include "platform/SystemError.h"

#include <csignal>

namespace ledra::platform {

std::vector<std::string> utf8Arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void useUtf8Console() {}

void keepRunningOnBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

void binaryStandardOutput() {}

std::string standardStreamErrorText(int errnoValue) { return systemErrorText(errnoValue); }

} // namespace ledra::platform
