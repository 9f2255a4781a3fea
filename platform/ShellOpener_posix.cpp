#include "platform/ShellOpener.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ledra::platform {
namespace {

// Answers in the manner of ShellExecute: anything above 32 is success.
constexpr int kOpened = 42;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kOutOfMemory = 8;
constexpr int kNoAssociation = 31;

#ifdef __APPLE__
constexpr const char* kOpener = "open";
#else
constexpr const char* kOpener = "xdg-open";
#endif

// The desktop openers hand the file on and exit at once when they can; when
// they cannot (no program for the type, a required tool missing) they also
// exit at once, with a status. So the opener is watched for a moment to tell
// the user about that, and then left alone: some openers run the program in
// the foreground and would only return when the user closes it.
constexpr auto kLaunchWatch = std::chrono::milliseconds(500);
constexpr auto kPoll = std::chrono::milliseconds(10);

// The shell reports a missing file or folder itself; the desktop openers do
// it inconsistently, so ask before starting anything.
int checkTarget(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) return 0;
    if (errno == EACCES) return kAccessDenied;
    if (errno == ENOMEM) return kOutOfMemory;
    if (errno != ENOENT && errno != ENOTDIR) return kFileNotFound;
    const std::filesystem::path folder = file.parent_path();
    struct stat dir {};
    if (folder.empty() || (::stat(folder.c_str(), &dir) == 0 && S_ISDIR(dir.st_mode)))
        return kFileNotFound;
    return kPathNotFound;
}

int spawnFailureCode(int err) {
    switch (err) {
    case ENOMEM:
    case EAGAIN: return kOutOfMemory;
    default: return kNoAssociation;  // no opener program, or one that cannot run
    }
}

// Exit statuses of xdg-open: 2 the file does not exist, 3 a required tool is
// missing, 4 the action failed (in practice: no program for the type); macOS
// open answers 1 for no program. Anything else that is not 0 means the file
// was not opened for want of a program.
int exitStatusCode(int status) {
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        if (code == 0) return kOpened;
        if (code == 2) return kFileNotFound;
        return kNoAssociation;
    }
    return kNoAssociation;  // killed by a signal
}

} // namespace

namespace {

// What a program writes to its standard output, or nothing when it cannot be
// started or ends with a status other than 0. Run by argument vector.
std::optional<std::string> outputOf(std::vector<std::string> args) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return std::nullopt;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (err != 0) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }
    std::string out;
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n > 0) out.append(buf, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

bool endsWithNoCase(const std::string& s, std::string_view tail) {
    if (s.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char c = s[s.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

} // namespace

bool hasProgramFor(const std::string& path) {
#ifdef __APPLE__
    (void)path;
    return true;
#else
    // The types asked about here are those whose files the desktop may well
    // have no program for; for any other the opener itself tells.
    std::vector<const char*> types;
    if (endsWithNoCase(path, ".chm")) types = {"application/vnd.ms-htmlhelp", "application/x-chm"};
    else return true;
    for (const char* type : types) {
        const auto answer = outputOf({"xdg-mime", "query", "default", type});
        if (answer && answer->find_first_not_of(" \t\r\n") != std::string::npos) return true;
    }
    return false;
#endif
}

int shellOpen(const std::string& path) {
    if (path.empty()) return kFileNotFound;
    std::error_code ec;
    // An absolute path cannot be taken by the opener for one of its options.
    std::filesystem::path file = std::filesystem::absolute(path, ec);
    if (ec) return kPathNotFound;
    if (const int code = checkTarget(file)) return code;

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return kOutOfMemory;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return kOutOfMemory;
    }
    // A group of its own, so a Ctrl+C in our terminal does not close the
    // program the user opened.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::string opener = kOpener;
    std::string target = file.string();
    char* argv[] = {opener.data(), target.data(), nullptr};
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, opener.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return spawnFailureCode(err);

    const auto deadline = std::chrono::steady_clock::now() + kLaunchWatch;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return exitStatusCode(status);
        if (done < 0) return kOpened;  // someone else reaped it
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(kPoll);
    }
    // Still running: it is the opened program's business now. Reap it when
    // it ends so it leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return kOpened;
}

} // namespace ledra::platform
