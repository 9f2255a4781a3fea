/*
 * Sets up the Windows console and standard output and fetches the arguments from the wide command
 * line. Where the system gives no wide arguments or no error code of its own, argv or errno is
 * used instead.
 */
#include "platform/CommandLine.h"
#include "platform/Encoding.h"
#include "platform/SystemError.h"
#include "platform/WideText_win.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ledra::platform {

namespace {
UINT savedOutputCodePage = 0;
void restoreConsole() { SetConsoleOutputCP(savedOutputCodePage); }
} // namespace

void useUtf8Console()
{
    const UINT current = GetConsoleOutputCP();
    if (current == 0 || current == CP_UTF8) return;  // no console, or already UTF-8
    if (!SetConsoleOutputCP(CP_UTF8)) return;
    // Saved before the exit handler is registered, so the handler restores a real code page and
    // not the initial 0.
    savedOutputCodePage = current;
    std::atexit(restoreConsole);
}

std::vector<std::string> utf8Arguments(int argc, char** argv)
{
    int n = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        args.push_back(win::narrow(wide[i]));
    // CommandLineToArgvW returns one block for the array and its strings, so one LocalFree
    // releases it, after the copies are made.
    LocalFree(wide);
    return args;
}

void keepRunningOnBrokenPipe() {}

void binaryStandardOutput()
{
    // Text already buffered goes out under the old mode before the switch.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

std::string standardStreamErrorText(int errnoValue)
{
    const unsigned long code = _doserrno;
    if (code != 0)
        return systemErrorText(static_cast<int>(code));
    return utf8ToCp1252(std::strerror(errnoValue));
}

} // namespace ledra::platform
