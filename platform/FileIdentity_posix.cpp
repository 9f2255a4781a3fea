/*
 * Identifies files by device and inode, using stat for paths and fstat for the standard output.
 * For a name not there yet, the folder's identity and the name stand in for the file's own.
 */
#include "platform/FileIdentity.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace ledra::platform {

std::optional<FileIdentity> fileIdentity(const std::string& pathUtf8) {
    struct stat st {};
    // A zero byte would end the C string early and make stat look at another path.
    if (pathUtf8.empty() || pathUtf8.find('\0') != std::string::npos || ::stat(pathUtf8.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<OutputTarget> outputTarget(const std::string& pathUtf8) {
    if (pathUtf8.empty() || pathUtf8.find('\0') != std::string::npos) return std::nullopt;
    struct stat st {};
    if (::stat(pathUtf8.c_str(), &st) == 0)
        return OutputTarget{FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
                            std::nullopt, {}, !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)};
    // Other errors, such as a denied search, do not show that the name is free.
    if (errno != ENOENT) return std::nullopt;
    const auto slash = pathUtf8.rfind('/');
    // "out.csv" gives "." and "out.csv", "/out.csv" gives "/", and "a/b.csv" gives "a" and
    // "b.csv". A path ending in a slash leaves no name and is refused below.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : pathUtf8.substr(0, slash);
    std::string name = slash == std::string::npos ? pathUtf8 : pathUtf8.substr(slash + 1);
    if (name.empty()) return std::nullopt;
    auto folderId = fileIdentity(folder);
    if (!folderId) return std::nullopt;
    return OutputTarget{std::nullopt, folderId, std::move(name)};
}

std::optional<FileIdentity> standardOutputFile() {
    struct stat st {};
    if (::fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

} // namespace ledra::platform
