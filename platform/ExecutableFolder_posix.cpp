#include "platform/ExecutableFolder.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#elif defined(__FreeBSD__) || defined(__DragonFly__)
#include <sys/sysctl.h>
#include <sys/types.h>
#endif

namespace ledra::platform {
namespace {

std::string readLink(const char* link) {
    std::vector<char> buf(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink(link, buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<std::size_t>(n));
        // Truncated: the link is longer than the buffer.
        buf.resize(buf.size() * 2);
    }
}

std::string realPath(const char* path) {
    char* resolved = ::realpath(path, nullptr);
    if (!resolved) return {};
    std::string out(resolved);
    std::free(resolved);
    return out;
}

std::string executablePath() {
    // Linux and the systems that mimic its /proc.
    std::string p = readLink("/proc/self/exe");
    if (!p.empty() && p.front() == '/') return p;
#if defined(__APPLE__)
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buf(size + 1);
    if (_NSGetExecutablePath(buf.data(), &size) == 0) {
        p = realPath(buf.data());
        if (!p.empty()) return p;
    }
#elif defined(__FreeBSD__) || defined(__DragonFly__)
    int mib[4] = {CTL_KERN, KERN_PROC, KERN_PROC_PATHNAME, -1};
    char buf[PATH_MAX];
    std::size_t len = sizeof buf;
    if (::sysctl(mib, 4, buf, &len, nullptr, 0) == 0 && len > 1) return std::string(buf, len - 1);
#endif
    // The BSDs' procfs spellings, resolved without looking at argv.
    for (const char* link : {"/proc/curproc/file", "/proc/curproc/exe", "/proc/self/path/a.out"}) {
        p = realPath(link);
        if (!p.empty()) return p;
    }
    return {};
}

} // namespace

std::string executableFolder() {
    const std::string exe = executablePath();
    const auto slash = exe.rfind('/');
    if (slash != std::string::npos) return exe.substr(0, slash + 1);
    // Nothing tells where the program lives: the catalogue is then looked for
    // in the current folder, which is where a user who runs it by hand is.
    return "./";
}

} // namespace ledra::platform
