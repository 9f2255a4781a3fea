#include "platform/FileIdentity.h"
#include "platform/WideText_win.h"

namespace ledra::platform {
namespace {

std::optional<FileIdentity> identityOfHandle(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Empty with `missing` set when the path names nothing (as opposed to a
// file that cannot be looked at); `special` set for a device or a pipe.
std::optional<FileIdentity> identityOf(const std::wstring& path, bool* missing = nullptr, bool* special = nullptr) {
    // No access asked for, only the file's attributes: this works on a file
    // another program holds with no sharing, and on folders.
    HANDLE h = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        if (missing) *missing = err == ERROR_FILE_NOT_FOUND;
        return std::nullopt;
    }
    if (special) *special = ::GetFileType(h) != FILE_TYPE_DISK;
    auto id = identityOfHandle(h);
    ::CloseHandle(h);
    return id;
}

bool usable(const std::string& pathUtf8) {
    return !pathUtf8.empty() && pathUtf8.find('\0') == std::string::npos;
}

} // namespace

std::optional<FileIdentity> fileIdentity(const std::string& pathUtf8) {
    if (!usable(pathUtf8)) return std::nullopt;
    return identityOf(win::widen(pathUtf8));
}

std::optional<OutputTarget> outputTarget(const std::string& pathUtf8) {
    if (!usable(pathUtf8)) return std::nullopt;
    const std::wstring path = win::widen(pathUtf8);
    bool missing = false, special = false;
    if (auto id = identityOf(path, &missing, &special)) return OutputTarget{id, std::nullopt, {}, special};
    if (!missing) return std::nullopt;
    const auto cut = path.find_last_of(L"\\/:");
    std::wstring folder = cut == std::wstring::npos ? L"." : path.substr(0, cut + 1);
    std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
    // Windows drops trailing dots and blanks from a name and compares names
    // without regard to case.
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
    if (name.empty()) return std::nullopt;
    ::CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    auto folderId = identityOf(folder);
    if (!folderId) return std::nullopt;
    return OutputTarget{std::nullopt, folderId, win::narrow(name)};
}

std::optional<FileIdentity> standardOutputFile() {
    HANDLE h = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE || ::GetFileType(h) != FILE_TYPE_DISK) return std::nullopt;
    return identityOfHandle(h);
}

} // namespace ledra::platform
