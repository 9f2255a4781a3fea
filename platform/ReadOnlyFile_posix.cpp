#include "platform/ReadOnlyFile.h"
#include "platform/Encoding.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ledra::platform {

ReadOnlyFile::~ReadOnlyFile() { close(); }

bool ReadOnlyFile::open(const FilePath& path) {
    close();
    failureReason_.clear();
    const std::string& native = path.native.native();
    // A zero byte would silently cut the path short and open another file.
    if (native.find('\0') != std::string::npos) {
        failureReason_ = systemErrorText(EINVAL);
        return false;
    }
    // O_NONBLOCK keeps a FIFO given as a table from hanging the open;
    // anything but a regular file is refused below.
    int fd;
    do {
        fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        failureReason_ = systemErrorText(errno);
        return false;
    }

    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        failureReason_ = S_ISDIR(st.st_mode) ? systemErrorText(EISDIR) : notARegularFileText();
        ::close(fd);
        return false;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);

    // Readers share the lock; a writer that takes the exclusive one keeps
    // them out while it writes, and cannot take it while anyone reads.
    int rc;
    do {
        rc = ::flock(fd, LOCK_SH | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        failureReason_ = systemErrorText(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    faultWatched_ = detail::readFaultWatches(path.text);
    changeWatched_ = detail::readChangeWatches(path.text);
    return true;
}

void ReadOnlyFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);  // drops the flock with the last descriptor
        fd_ = -1;
    }
    faultWatched_ = false;
    changeWatched_ = false;
}

bool ReadOnlyFile::isOpen() const { return fd_ >= 0; }

std::size_t ReadOnlyFile::readAt(std::uint64_t offset, void* buffer, std::size_t n) {
    if (fd_ < 0 || n == 0) return 0;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        const std::uint64_t at = offset + done;
        // No file reaches past the largest offset: that is its end.
        if (at < offset || at > static_cast<std::uint64_t>(INT64_MAX)) break;
        const std::size_t want = std::min<std::size_t>(n - done, SSIZE_MAX);
        if (changeWatched_) detail::readChangeFires(at);
        int injected = 0;
        ssize_t r;
        if (faultWatched_ && detail::readFaultFires(at, want, injected)) {
            errno = injected;
            r = -1;
        } else {
            r = ::pread(fd_, out + done, want, static_cast<off_t>(at));
        }
        if (r < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            throw ReadFailure(err, systemErrorText(err));
        }
        if (r == 0) break;  // the end of the file
        done += static_cast<std::size_t>(r);
    }
    return done;
}

std::uint64_t ReadOnlyFile::size() const {
    if (fd_ < 0) return 0;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<ReadOnlyFile::Stamp> ReadOnlyFile::stamp() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size < 0) return std::nullopt;
    return Stamp{static_cast<std::uint64_t>(st.st_size),
                 static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::optional<ReadOnlyFile::NameState> ReadOnlyFile::stateByName() const {
    struct stat here {}, named {};
    if (fd_ < 0 || ::fstat(fd_, &here) != 0) return std::nullopt;
    int rc;
    do {
        rc = ::stat(path_.native.native().c_str(), &named);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 || named.st_size < 0) return std::nullopt;
    return NameState{static_cast<std::uint64_t>(named.st_size),
                     named.st_dev == here.st_dev && named.st_ino == here.st_ino};
}

} // namespace ledra::platform
