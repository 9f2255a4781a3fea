#pragma once
// A file opened for reading and shared with nobody: on POSIX a read-only
// open plus a non-blocking exclusive flock, on Windows CreateFile with share
// mode 0. Offsets are 64-bit.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ledra::platform {

class ExclusiveFile {
public:
    ExclusiveFile() = default;
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    // Path in Windows-1252 bytes. False when the file is missing, held by
    // another holder, or cannot be read.
    bool open(const std::string& path);
    void close();
    bool isOpen() const;

    // Reads up to n bytes at offset; fewer (or 0) at the end of the file or
    // on a read error. Never throws.
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n);
    // Current size of the file.
    std::uint64_t size() const;

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

} // namespace ledra::platform
