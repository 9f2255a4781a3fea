#include "platform/ExclusiveFile.h"
#include "platform/Encoding.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ledra::platform {

ExclusiveFile::~ExclusiveFile() { close(); }

bool ExclusiveFile::open(const std::string& path) {
    close();
    // A zero byte would silently cut the path short and open another file.
    if (path.find('\0') != std::string::npos) return false;
    // Paths travel as Windows-1252 inside the program; the file system here
    // speaks UTF-8. O_NONBLOCK keeps a FIFO given as a table from hanging the
    // open; anything but a regular file is refused below.
    const std::string native = cp1252ToUtf8(path);
    int fd;
    do {
        fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;

    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);

    // flock locks belong to the open file description, so a second open of
    // the same file in this process conflicts just like another program.
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void ExclusiveFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);  // drops the flock with the last descriptor
        fd_ = -1;
    }
}

bool ExclusiveFile::isOpen() const { return fd_ >= 0; }

std::size_t ExclusiveFile::readAt(std::uint64_t offset, void* buffer, std::size_t n) {
    if (fd_ < 0 || n == 0) return 0;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        const std::uint64_t at = offset + done;
        if (at < offset || at > static_cast<std::uint64_t>(INT64_MAX)) break;
        const ssize_t r = ::pread(fd_, out + done, n - done, static_cast<off_t>(at));
        if (r < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

std::uint64_t ExclusiveFile::size() const {
    if (fd_ < 0) return 0;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

} // namespace ledra::platform
