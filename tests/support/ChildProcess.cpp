/*
 * Runs a program to its end with its standard streams redirected, and gives back its exit status
 * and output. Each platform has its own runChild, but both follow one path: set up the child's
 * streams from ChildRun, start it, wait, and only then read the captured text from files in a
 * TempDir. Capturing in files instead of pipes means nothing has to be drained while the child
 * runs. The TempDir must outlive those reads, since its destructor deletes the files.
 */
#include "tests/support/ChildProcess.h"

#include "tests/support/TestSupport.h"

#include <filesystem>
#include <string>

#ifdef _WIN32
#include "platform/WideText_win.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace ledra::test {
namespace {

#ifdef _WIN32

// Drops a CR only when an LF comes right after it, so a lone CR survives: "a\r\r\nb" becomes
// "a\r\nb".
std::string crLfAsLf(std::string s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
}

// The TRUE in sa lets the child inherit the handle as a standard stream. A failed open gives
// INVALID_HANDLE_VALUE, which runChild checks before it starts anything.
HANDLE inheritableFile(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

#endif

} // namespace

std::vector<std::string> ChildResult::lines(const std::string& text) { return linesOf(text); }

std::filesystem::path utf8Path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string programFile(const std::string& name) {
#ifdef _WIN32
    return name + ".exe";
#else
    return name;
#endif
}

#ifdef _WIN32

std::wstring windowsCommandLine(const std::vector<std::wstring>& argv) {
    std::wstring line;
    for (const std::wstring& arg : argv) {
        if (!line.empty()) line += L' ';
        // An empty argument is quoted as well, or it would vanish from the line and shift the ones
        // after it.
        if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
            line += arg;
            continue;
        }
        line += L'"';
        // The run of backslashes not yet written, held until the next character settles how many
        // are needed: x\"y gets three before its quote, while the one in C:\a b stays single.
        std::size_t backslashes = 0;
        for (const wchar_t c : arg) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            // Backslashes count double only before a quote, the argument's
            // own or the closing one.
            line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
            backslashes = 0;
            line += c;
        }
        line.append(2 * backslashes, L'\\');
        line += L'"';
    }
    return line;
}

ChildResult runChild(const std::string& program, const std::vector<std::string>& args, const ChildRun& how) {
    TempDir io;
    const std::filesystem::path outPath = how.stdoutPath.empty() ? io.path() / L"stdout" : utf8Path(how.stdoutPath);
    const std::filesystem::path errPath = io.path() / L"stderr";
    ChildResult r;

    HANDLE in = inheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = INVALID_HANDLE_VALUE;
    if (how.unwritableStdout || how.closedPipe) {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE readEnd = nullptr;
        if (CreatePipe(&readEnd, &out, &sa, 0)) {
            // Closed before the child starts: every write to the pipe fails.
            CloseHandle(readEnd);
        }
    } else {
        // FILE_APPEND_DATA alone sends each write to the file's end, and OPEN_ALWAYS keeps what is
        // there; CREATE_ALWAYS empties it.
        out = how.appendStdout ? inheritableFile(outPath, FILE_APPEND_DATA, OPEN_ALWAYS)
                               : inheritableFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    }
    HANDLE err = inheritableFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);

    std::vector<std::wstring> argv{platform::win::widen(program)};
    for (const auto& a : args) argv.push_back(platform::win::widen(a));
    // Not const, because CreateProcessW may write into the command line buffer.
    std::wstring line = windowsCommandLine(argv);
    const std::wstring folder = how.workingFolder.empty() ? std::wstring() : utf8Path(how.workingFolder).wstring();

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    const bool started = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && out != nullptr &&
                         err != INVALID_HANDLE_VALUE &&
                         CreateProcessW(argv[0].c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, folder.empty() ? nullptr : folder.c_str(), &si, &pi);
    for (HANDLE h : {in, out, err})
        if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
    if (!started) return r;
    CloseHandle(pi.hThread);
    if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (GetExitCodeProcess(pi.hProcess, &code)) r.status = static_cast<int>(code);
    } else {
        // After two minutes the child is killed and status stays -1. Termination is asynchronous,
        // so the second wait gives the process time to go before its files are read and deleted.
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 10000);
    }
    CloseHandle(pi.hProcess);
    if (how.stdoutPath.empty() && !how.unwritableStdout && !how.closedPipe) r.out = crLfAsLf(readFile(outPath));
    r.err = crLfAsLf(readFile(errPath));
    return r;
}

#else

// The LC_ prefix also removes an inherited LC_ALL, so the one added is the only one; "LANG=" with
// its equals sign leaves LANGUAGE in place.
std::vector<std::string> plainLocaleEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string var(*e);
        if (var.rfind("LC_", 0) != 0 && var.rfind("LANG=", 0) != 0) env.push_back(var);
    }
    env.push_back("LC_ALL=C.UTF-8");
    return env;
}

ChildResult runChild(const std::string& program, const std::vector<std::string>& args, const ChildRun& how) {
    TempDir io;
    const std::string outPath = how.unwritableStdout ? "/dev/full" : how.stdoutPath.empty() ? io.file("stdout") : how.stdoutPath;
    const std::string errPath = io.file("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child in the order they are added, so a relative stdoutPath is
    // opened inside workingFolder.
    if (!how.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, how.workingFolder.c_str());
    int pipeEnds[2] = {-1, -1};
    if (how.closedPipe) {
        if (::pipe(pipeEnds) != 0) return {};
        ::close(pipeEnds[0]);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(),
                                         O_WRONLY | O_CREAT | (how.appendStdout ? O_APPEND : O_TRUNC), 0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored across exec, so SIGPIPE is reset explicitly; the set has no
    // effect without POSIX_SPAWN_SETSIGDEF.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // These pointers lead into argv's own strings, so argv must stay unchanged until the spawn;
    // env and cenv work the same way.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<std::string> env = plainLocaleEnvironment();
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    pid_t pid = 0;
    ChildResult r;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
    if (rc != 0) return r;
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    // A child ended by a signal reports 128 plus its number, as shells do: SIGPIPE, 13 on Linux,
    // gives 141.
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    if (how.stdoutPath.empty() && !how.unwritableStdout && !how.closedPipe) r.out = readFile(outPath);
    r.err = readFile(errPath);
    return r;
}

#endif

} // namespace ledra::test
