#include "platform/OutputFile.h"
#include "platform/OutputFileNative.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace ledra::platform {

namespace native {

struct Output {
    int fd = -1;
    std::string target;  // the file the temporary replaces
    std::string temporary;  // empty when the target is written in place
    bool committed = false;
};

void OutputCloser::operator()(Output* output) const {
    if (output->fd >= 0) ::close(output->fd);
    if (!output->committed && !output->temporary.empty()) ::unlink(output->temporary.c_str());
    delete output;
}

namespace {

int openRetrying(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A hidden name in the target's folder, unlikely to be taken; the caller
// creates it exclusively and tries another when it is.
std::string temporaryName(const std::string& folder, const std::string& name) {
    // One generator a thread: outputs are begun on several at once (the
    // service's workers), and a generator is no thing to share.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    // Keep the name within the file system's limit whatever the target's is.
    const std::string shortName = name.substr(0, 96);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    return folder + "." + shortName + suffix;
}

} // namespace

OutputHandle beginOutput(const std::string& targetUtf8, unsigned long& error) {
    error = 0;
    if (targetUtf8.empty() || targetUtf8.find('\0') != std::string::npos) {
        error = ENOENT;
        return nullptr;
    }
    OutputHandle out(new Output);
    out->target = targetUtf8;
    // A link is followed, as writing through it would: the file it names is
    // the one replaced, and the link stays.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link {};
        if (::lstat(out->target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
        std::string to(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(out->target.c_str(), to.data(), to.size());
        if (n <= 0) break;
        to.resize(static_cast<std::size_t>(n));
        if (to[0] != '/') {
            const auto slash = out->target.rfind('/');
            if (slash != std::string::npos) to = out->target.substr(0, slash + 1) + to;
        }
        out->target = to;
    }

    struct stat st {};
    const bool exists = ::stat(out->target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        error = EISDIR;
        return nullptr;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        // A terminal, a pipe or a device cannot be renamed over; it is
        // written as it is.
        out->fd = openRetrying(out->target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY, 0);
        if (out->fd < 0) {
            error = static_cast<unsigned long>(errno);
            return nullptr;
        }
        return out;
    }

    const auto slash = out->target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : out->target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? out->target : out->target.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        error = EISDIR;
        return nullptr;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        out->temporary = temporaryName(folder, name);
        out->fd = openRetrying(out->temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (out->fd >= 0 || errno != EEXIST) break;
    }
    if (out->fd < 0) {
        error = static_cast<unsigned long>(errno);
        out->temporary.clear();
        return nullptr;
    }
    // A replaced file keeps its permissions.
    if (exists) (void)::fchmod(out->fd, st.st_mode & 07777);
    return out;
}

unsigned long writeOutput(Output& output, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(output.fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return static_cast<unsigned long>(errno);
        }
        if (w == 0) return EIO;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return 0;
}

unsigned long commitOutput(Output& output) {
    if (output.temporary.empty()) {
        const int rc = ::close(output.fd);
        output.fd = -1;
        return rc != 0 && errno != EINTR ? static_cast<unsigned long>(errno) : 0;
    }
    // A full disk or a failing device may only show at the sync or the close.
    if (::fsync(output.fd) != 0) return static_cast<unsigned long>(errno);
    const int rc = ::close(output.fd);
    output.fd = -1;
    if (rc != 0 && errno != EINTR) return static_cast<unsigned long>(errno);
    if (::rename(output.temporary.c_str(), output.target.c_str()) != 0) return static_cast<unsigned long>(errno);
    output.committed = true;
    // The rename itself reaches the disk with the folder's entry.
    const auto slash = output.target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : output.target.substr(0, slash);
    const int dir = openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return 0;
}

unsigned long diskFullCode() { return ENOSPC; }

} // namespace native
} // namespace ledra::platform
