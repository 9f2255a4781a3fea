#pragma once
// A path twice over: the native form the file system gets (UTF-8 bytes on
// POSIX, UTF-16 on Windows, as std::filesystem::path holds them) and the
// Windows-1252 text that reports and messages show. The text may have lost
// characters the code page lacks, and shows every control character, as '?'
// (pathTextCp1252); the native form never has, so a file is always opened by
// the name the user gave.
#include <filesystem>
#include <string>
#include <string_view>

namespace ledra::platform {

struct FilePath {
    std::string text;              // Windows-1252, as reports and messages show it
    std::filesystem::path native;  // what the file system is given

    FilePath() = default;
    // From the core's own Windows-1252 text (catalogue names, tests): the
    // native form follows from it without loss.
    FilePath(std::string cp1252);  // NOLINT(google-explicit-constructor)
    FilePath(const char* cp1252) : FilePath(std::string(cp1252)) {}  // NOLINT

    // From a path as the user typed it in UTF-8 (a command line, a window's
    // edit box): the native form keeps every character, the text is its
    // Windows-1252 rendering.
    static FilePath fromUtf8(std::string_view utf8);
    // From a native path (e.g. the executable's folder on Windows).
    static FilePath fromNative(std::filesystem::path native);

    bool empty() const { return text.empty() && native.empty(); }
};

// The folder (which ends with its separator) followed by a plain name.
FilePath operator+(const FilePath& folder, std::string_view name);

// A native path as UTF-8 (on POSIX its bytes as they are).
std::string utf8Text(const std::filesystem::path& native);

// A folder's name with its trailing separator, added when it lacks one (on
// Windows '/' and '\\' both count); an empty name stays empty.
std::string withTrailingSeparator(std::string folder);

} // namespace ledra::platform
