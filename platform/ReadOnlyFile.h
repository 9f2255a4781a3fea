#pragma once
// A file opened for reading and shared with readers only: on POSIX a
// read-only open plus a non-blocking shared flock, on Windows CreateFile with
// share mode FILE_SHARE_READ. Any number of validations may read the same
// catalogue or input at once; a program that holds the file for writing (or
// its POSIX exclusive lock) makes the open fail, and cannot open the file
// for writing (on POSIX: take that lock) while it is open here. Offsets are
// 64-bit.
#include "platform/FilePath.h"
#include "platform/SystemError.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace ledra::platform {

// A read that failed for another reason than the end of the file. what() is
// the system's reason (Windows-1252); code() its number (errno on POSIX, a
// Windows error code on Windows).
class ReadFailure : public std::runtime_error {
public:
    ReadFailure(int code, const std::string& reason) : std::runtime_error(reason), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Opens by the native path. False when the file is missing, held by a
    // writer, or cannot be read; failureReason() then says why.
    bool open(const FilePath& path);
    void close();
    bool isOpen() const;
    // The system's reason for the last failed open; empty after a success.
    const std::string& failureReason() const { return failureReason_; }

    // Reads up to n bytes at offset; fewer (or 0) only at the end of the
    // file. Interrupted reads are retried; any other failure throws
    // ReadFailure, so a fault part-way through a file never looks like its end.
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n);
    // Current size of the file.
    std::uint64_t size() const;

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    bool faultWatched_ = false;  // a read fault is set for this file (tests)
    std::string failureReason_;
};

// Test seam for the failure paths: reads of one file fail as the system's
// would. Every read of a file opened after the call whose Windows-1252 path
// ends in fileName, and that reaches fromOffset or beyond, fails with the
// system error code (errno on POSIX, a Windows error code on Windows), times
// times (then reads work again), or always when times is negative. One fault
// at a time; clearReadFault() removes it.
struct ReadFault {
    std::string fileName;
    std::uint64_t fromOffset = 0;
    int code = 0;
    int times = -1;
};
void setReadFault(const ReadFault& fault);
void clearReadFault();

namespace detail {
// For the platform files: whether a file of this path is watched, and whether
// a read of [offset, offset + n) is to fail now, with which code.
bool readFaultWatches(const std::string& pathText);
bool readFaultFires(std::uint64_t offset, std::size_t n, int& code);
} // namespace detail

} // namespace ledra::platform
