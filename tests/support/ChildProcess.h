#pragma once
// Starts a program of the build as a child process, by argument vector and
// never through a shell, and collects what it wrote and how it ended. The same
// tests run on POSIX (posix_spawn) and on Windows (CreateProcessW, with a
// command line quoted so the child's CommandLineToArgvW gives back exactly the
// arguments given here).
#include <filesystem>
#include <string>
#include <vector>

namespace ledra::test {

struct ChildRun {
    std::string workingFolder;  // UTF-8; empty: the caller's own
    std::string stdoutPath;     // UTF-8; empty: captured into ChildResult::out
    bool appendStdout = false;  // stdoutPath opened for appending, as `>>` does
    // Standard output that cannot take a byte: /dev/full on POSIX, a pipe
    // nobody reads on Windows.
    bool unwritableStdout = false;
    // Standard output a pipe whose reader has gone (as `| head` that has
    // quit); on POSIX the child gets the default action for SIGPIPE, whatever
    // this process has.
    bool closedPipe = false;
};

struct ChildResult {
    int status = -1;  // exit status; -1 when the program could not be started
    // What the child wrote, with Windows' CR LF line ends read as LF, so the
    // tests compare the same text on both systems.
    std::string out, err;
    std::vector<std::string> outLines() const { return lines(out); }
    std::vector<std::string> errLines() const { return lines(err); }
    static std::vector<std::string> lines(const std::string& text);
};

// program and args in UTF-8. On POSIX the child gets the plain C.UTF-8 locale
// (no LANG, no LC_*), so it uses the Brazilian formats the tests expect; on
// Windows it gets the user's regional options.
ChildResult runChild(const std::string& program, const std::vector<std::string>& args, const ChildRun& how = {});

#ifndef _WIN32
// This process's environment without LANG and LC_*, and LC_ALL=C.UTF-8: what
// runChild gives a child on POSIX, for tests that start one themselves.
std::vector<std::string> plainLocaleEnvironment();
#endif

// A UTF-8 path as the file system's path (on Windows, std::filesystem would
// read a char string in the ANSI code page).
std::filesystem::path utf8Path(const std::string& utf8);

// The executable file name of a program of the build: ".exe" added on Windows.
std::string programFile(const std::string& name);

#ifdef _WIN32
// The command line that makes CommandLineToArgvW (and the C runtime) give
// back argv exactly: arguments with blanks, tabs or quotes, or empty ones, in
// quotes; a quote escaped; backslashes doubled where a quote follows them.
std::wstring windowsCommandLine(const std::vector<std::wstring>& argv);
#endif

} // namespace ledra::test
