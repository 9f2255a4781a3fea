#include "platform/ReadOnlyFile.h"
#include "platform/Encoding.h"
#include "platform/WideText_win.h"

#include <string>

namespace ledra::platform {

namespace {

HANDLE asHandle(void* h) { return static_cast<HANDLE>(h); }

} // namespace

ReadOnlyFile::~ReadOnlyFile() { close(); }

bool ReadOnlyFile::open(const FilePath& path) {
    close();
    failureReason_.clear();
    const std::wstring& wide = path.native.native();
    // A zero byte would silently cut the path short and open another file.
    if (wide.find(L'\0') != std::wstring::npos) {
        failureReason_ = systemErrorText(ERROR_INVALID_NAME);
        return false;
    }
    // Shared with readers only: other validations may read the file too,
    // while a program that has it open for writing makes ours fail, and
    // nobody can open it for writing while we hold it.
    HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        failureReason_ = systemErrorText(static_cast<int>(::GetLastError()));
        return false;
    }
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        failureReason_ = notARegularFileText();
        ::CloseHandle(h);
        return false;
    }
    handle_ = h;
    path_ = path;
    faultWatched_ = detail::readFaultWatches(path.text);
    changeWatched_ = detail::readChangeWatches(path.text);
    return true;
}

void ReadOnlyFile::close() {
    if (handle_ != nullptr) {
        ::CloseHandle(asHandle(handle_));
        handle_ = nullptr;
    }
    faultWatched_ = false;
    changeWatched_ = false;
}

bool ReadOnlyFile::isOpen() const { return handle_ != nullptr; }

std::size_t ReadOnlyFile::readAt(std::uint64_t offset, void* buffer, std::size_t n) {
    if (handle_ == nullptr || n == 0) return 0;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        const std::uint64_t at = offset + done;
        if (at < offset) break;
        const std::size_t left = n - done;
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        OVERLAPPED ov{};
        ov.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        ov.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        if (changeWatched_) detail::readChangeFires(at);
        int injected = 0;
        if (faultWatched_ && detail::readFaultFires(at, chunk, injected)) {
            throw ReadFailure(injected, systemErrorText(injected));
        }
        if (!::ReadFile(asHandle(handle_), out + done, chunk, &got, &ov)) {
            const DWORD err = ::GetLastError();
            // A synchronous read at or past the end reports the end this way.
            if (err == ERROR_HANDLE_EOF) break;
            throw ReadFailure(static_cast<int>(err), systemErrorText(static_cast<int>(err)));
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::uint64_t ReadOnlyFile::size() const {
    if (handle_ == nullptr) return 0;
    LARGE_INTEGER sz{};
    if (!::GetFileSizeEx(asHandle(handle_), &sz) || sz.QuadPart < 0) return 0;
    return static_cast<std::uint64_t>(sz.QuadPart);
}

std::optional<ReadOnlyFile::Stamp> ReadOnlyFile::stamp() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle_ == nullptr || !::GetFileInformationByHandle(asHandle(handle_), &info)) return std::nullopt;
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const std::uint64_t written = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32)
                                  | info.ftLastWriteTime.dwLowDateTime;
    return Stamp{size, static_cast<std::int64_t>(written)};
}

std::optional<ReadOnlyFile::NameState> ReadOnlyFile::stateByName() const {
    if (handle_ == nullptr) return std::nullopt;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path_.native.native().c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    // Our open shares the file with readers only, so no program can rename
    // another file over it while it is held: the name still leads here.
    return NameState{(static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow, true};
}

} // namespace ledra::platform
