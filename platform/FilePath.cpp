#include "platform/FilePath.h"
#include "platform/Encoding.h"

#ifdef _WIN32
#include "platform/WideText_win.h"
#endif

namespace ledra::platform {

namespace {

std::filesystem::path nativeFromUtf8(std::string_view utf8) {
#ifdef _WIN32
    return std::filesystem::path(win::widen(utf8));
#else
    // POSIX names are bytes: keep them as given, valid UTF-8 or not.
    return std::filesystem::path(std::string(utf8));
#endif
}

std::string textFromNative(const std::filesystem::path& native) {
#ifdef _WIN32
    return pathTextCp1252(win::narrow(native.native()));
#else
    return pathTextCp1252(native.native());
#endif
}

} // namespace

std::string utf8Text(const std::filesystem::path& native) {
#ifdef _WIN32
    return win::narrow(native.native());
#else
    return native.native();
#endif
}

FilePath::FilePath(std::string cp1252) : text(std::move(cp1252)) {
    // The native form from the text as given; the text as it is shown.
    const std::string given = text;
#ifdef _WIN32
    // Every Windows-1252 character lies in the Basic Multilingual Plane, so
    // one byte gives one UTF-16 unit.
    std::wstring w;
    w.reserve(text.size());
    for (char ch : given) w += static_cast<wchar_t>(cp1252CodePoint(static_cast<unsigned char>(ch)));
    native = std::filesystem::path(std::move(w));
#else
    native = std::filesystem::path(cp1252ToUtf8(given));
#endif
    text = pathTextOfCp1252(given);
}

FilePath FilePath::fromUtf8(std::string_view utf8) {
    FilePath p;
    p.text = pathTextCp1252(utf8);
    p.native = nativeFromUtf8(utf8);
    return p;
}

FilePath FilePath::fromNative(std::filesystem::path native) {
    FilePath p;
    p.text = textFromNative(native);
    p.native = std::move(native);
    return p;
}

FilePath operator+(const FilePath& folder, std::string_view name) {
    FilePath p;
    p.text = folder.text;
    p.text += pathTextOfCp1252(name);
    // Concatenation, not operator/: the folder already ends with its
    // separator (or is empty for the current folder).
    p.native = folder.native;
    p.native += FilePath(std::string(name)).native.native();
    return p;
}

std::string withTrailingSeparator(std::string folder) {
    if (folder.empty()) return folder;
#ifdef _WIN32
    if (folder.back() != '/' && folder.back() != '\\') folder += '\\';
#else
    if (folder.back() != '/') folder += '/';
#endif
    return folder;
}

} // namespace ledra::platform
