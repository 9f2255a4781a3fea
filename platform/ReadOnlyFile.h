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
#include <functional>
#include <optional>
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

    // What tells whether the file changed since it was opened: its size and
    // last modification time as the open handle sees them. Empty when the
    // system cannot tell (then nothing can be said to have changed).
    struct Stamp {
        std::uint64_t size = 0;
        std::int64_t modified = 0;  // in the system's own unit
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    std::optional<Stamp> stamp() const;
    // What the path opened now leads to, looked up by name: its size, and
    // whether it is still the file this handle holds (a file put in its
    // place by a rename is another). Empty when nothing is there any more.
    struct NameState {
        std::uint64_t size = 0;
        bool sameFile = true;
    };
    std::optional<NameState> stateByName() const;

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    FilePath path_;
    bool faultWatched_ = false;   // a read fault is set for this file (tests)
    bool changeWatched_ = false;  // a change is set for this file (tests)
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

// Test seam for files that change while they are read: `change` runs once,
// just before the first read that starts at fromOffset or beyond, of a file
// opened after the call whose Windows-1252 path ends in fileName (so between
// two reads of records when fromOffset is where the second starts). It may
// cut, grow or replace the file as another program would. One at a time;
// clearReadChange() removes it.
struct ReadChange {
    std::string fileName;
    std::uint64_t fromOffset = 0;
    std::function<void()> change;
};
void setReadChange(ReadChange change);
void clearReadChange();

namespace detail {
// For the platform files: whether a file of this path is watched, and whether
// a read of [offset, offset + n) is to fail now, with which code.
bool readFaultWatches(const std::string& pathText);
bool readFaultFires(std::uint64_t offset, std::size_t n, int& code);
bool readChangeWatches(const std::string& pathText);
// Runs a pending ReadChange when a read starting at offset is its moment.
void readChangeFires(std::uint64_t offset);
} // namespace detail

} // namespace ledra::platform
