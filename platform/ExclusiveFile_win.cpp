#include "platform/ExclusiveFile.h"
#include "platform/Encoding.h"

#include <windows.h>

#include <string>

namespace ledra::platform {

namespace {

HANDLE asHandle(void* h) { return static_cast<HANDLE>(h); }

// Every Windows-1252 character lies in the Basic Multilingual Plane, so one
// byte gives one UTF-16 unit.
std::wstring widen(const std::string& path) {
    std::wstring w;
    w.reserve(path.size());
    for (char ch : path) w += static_cast<wchar_t>(cp1252CodePoint(static_cast<unsigned char>(ch)));
    return w;
}

} // namespace

ExclusiveFile::~ExclusiveFile() { close(); }

bool ExclusiveFile::open(const std::string& path) {
    close();
    // A zero byte would silently cut the path short and open another file.
    if (path.find('\0') != std::string::npos) return false;
    const std::wstring wide = widen(path);
    // Share mode 0: while we hold the file nobody else may open it, and an
    // open by somebody else makes ours fail.
    HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        return false;
    }
    handle_ = h;
    return true;
}

void ExclusiveFile::close() {
    if (handle_ != nullptr) {
        ::CloseHandle(asHandle(handle_));
        handle_ = nullptr;
    }
}

bool ExclusiveFile::isOpen() const { return handle_ != nullptr; }

std::size_t ExclusiveFile::readAt(std::uint64_t offset, void* buffer, std::size_t n) {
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
        if (!::ReadFile(asHandle(handle_), out + done, chunk, &got, &ov)) break;  // EOF included
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::uint64_t ExclusiveFile::size() const {
    if (handle_ == nullptr) return 0;
    LARGE_INTEGER sz{};
    if (!::GetFileSizeEx(asHandle(handle_), &sz) || sz.QuadPart < 0) return 0;
    return static_cast<std::uint64_t>(sz.QuadPart);
}

} // namespace ledra::platform
