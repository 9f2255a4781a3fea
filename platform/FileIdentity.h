#pragma once
// Which file a path leads to, whatever its spelling: device and inode on
// POSIX, volume serial number and file index on Windows. Links are followed,
// so a link and the file it names are the same file.
#include <cstdint>
#include <optional>
#include <string>

namespace ledra::platform {

struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Empty when nothing can be reached at the path (missing, no right to look).
std::optional<FileIdentity> fileIdentity(const std::string& pathUtf8);

// True when both paths lead to one existing file.
bool sameFile(const std::string& aUtf8, const std::string& bUtf8);

// Where a file written at the path would land: the existing file's identity,
// or, for a name not there yet, the identity of its folder and the name as
// the folder's file system compares names. Two targets are equal exactly
// when writing one would write over the other.
struct OutputTarget {
    std::optional<FileIdentity> file;    // the existing file
    std::optional<FileIdentity> folder;  // when it does not exist: its folder
    std::string name;                    // and its name (folded where the system ignores case)
    // An existing file that is no regular file (a terminal, a pipe, a
    // device such as /dev/null): written in place, never replaced, so
    // writing it twice destroys nothing.
    bool special = false;
    friend bool operator==(const OutputTarget&, const OutputTarget&) = default;
};

// Empty when neither the file nor its folder can be reached: nothing can be
// written there, so it clashes with nothing.
std::optional<OutputTarget> outputTarget(const std::string& pathUtf8);

// The regular file the standard output was sent to (`> file`, `>> file`);
// empty for a terminal, a pipe or a device.
std::optional<FileIdentity> standardOutputFile();

} // namespace ledra::platform
