/*
 * Builds an output in a temporary file beside the target and moves it over the target at commit,
 * so until then a disk file there keeps its old content. beginOutput settles how the rest behaves:
 * a device is opened directly and the temporary name stays empty, which commitOutput and the
 * closer take as nothing to move or delete. Writes go between begin and commit, since a successful
 * commit leaves the handle closed.
 */
#include "platform/OutputFile.h"
#include "platform/OutputFileNative.h"
#include "platform/WideText_win.h"

#include <cstdio>
#include <random>

namespace ledra::platform {

namespace native {

struct Output {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring target;
    std::wstring temporary;  // empty when the target is written in place
    bool committed = false;
};

// Closing comes first: the temporary is opened with no sharing, so it could not be deleted while
// the handle is open.
void OutputCloser::operator()(Output* output) const {
    if (output->handle != INVALID_HANDLE_VALUE) ::CloseHandle(output->handle);
    if (!output->committed && !output->temporary.empty()) ::DeleteFileW(output->temporary.c_str());
    delete output;
}

namespace {

std::wstring temporaryName(const std::wstring& folder, const std::wstring& name) {
    // One generator a thread: outputs are begun on several at once (the
    // service's workers), and a generator is no thing to share.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    wchar_t suffix[24];
    // 48 random bits give 12 hex digits, so the suffix is 17 characters and fits with its
    // terminator.
    std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%012llx.tmp",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    return folder + L"." + name.substr(0, 96) + suffix;
}

} // namespace

OutputHandle beginOutput(const std::string& targetUtf8, unsigned long& error) {
    error = 0;
    if (targetUtf8.empty() || targetUtf8.find('\0') != std::string::npos) {
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    OutputHandle out(new Output);
    out->target = win::widen(targetUtf8);

    // What stands at the target now: a folder is refused, a device (NUL,
    // CON, a pipe) is written in place, a disk file is replaced.
    HANDLE probe = ::CreateFileW(out->target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A failed probe, as for a target that does not exist yet, is no error: the temporary file is
    // tried next.
    if (probe != INVALID_HANDLE_VALUE) {
        const DWORD type = ::GetFileType(probe);
        BY_HANDLE_FILE_INFORMATION info{};
        const bool folder = type == FILE_TYPE_DISK && ::GetFileInformationByHandle(probe, &info) &&
                            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        ::CloseHandle(probe);
        if (folder) {
            error = ERROR_ACCESS_DENIED;
            return nullptr;
        }
        if (type != FILE_TYPE_DISK) {
            out->handle = ::CreateFileW(out->target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (out->handle == INVALID_HANDLE_VALUE) {
                error = ::GetLastError();
                return nullptr;
            }
            return out;
        }
    }

    // The colon counts too: "C:out.txt" splits into "C:" and "out.txt", which keeps the temporary
    // on the target's drive.
    const auto cut = out->target.find_last_of(L"\\/:");
    const std::wstring folder = cut == std::wstring::npos ? std::wstring() : out->target.substr(0, cut + 1);
    const std::wstring name = cut == std::wstring::npos ? out->target : out->target.substr(cut + 1);
    if (name.empty() || name == L"." || name == L"..") {
        error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        out->temporary = temporaryName(folder, name);
        out->handle = ::CreateFileW(out->temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out->handle != INVALID_HANDLE_VALUE) break;
        error = ::GetLastError();
        // Only a taken name is worth another draw; another error ends the loop and is reported.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    if (out->handle == INVALID_HANDLE_VALUE) {
        // Must be cleared before the handle is dropped: after a collision the name is that of an
        // existing file, which the closer would delete.
        out->temporary.clear();
        return nullptr;
    }
    // Earlier collisions may have left their code here.
    error = 0;
    return out;
}

unsigned long writeOutput(Output& output, const char* data, std::size_t n) {
    while (n > 0) {
        // WriteFile takes a 32-bit count, so 2.5 GiB goes out as 1, 1 and 0.5 GiB when each write
        // is complete.
        const DWORD chunk = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
        DWORD done = 0;
        if (!::WriteFile(output.handle, data, chunk, &done, nullptr)) return ::GetLastError();
        // Without progress the loop would never end.
        if (done == 0) return ERROR_WRITE_FAULT;
        data += done;
        n -= done;
    }
    return 0;
}

unsigned long commitOutput(Output& output) {
    if (output.temporary.empty()) {
        const BOOL closed = ::CloseHandle(output.handle);
        output.handle = INVALID_HANDLE_VALUE;
        return closed ? 0 : ::GetLastError();
    }
    // Flushed before the move, so the target's name does not pass to data still in the cache. On
    // failure the closer closes the handle.
    if (!::FlushFileBuffers(output.handle)) return ::GetLastError();
    const BOOL closed = ::CloseHandle(output.handle);
    // Marked closed even on failure, so the closer does not close it a second time.
    output.handle = INVALID_HANDLE_VALUE;
    if (!closed) return ::GetLastError();
    if (!::MoveFileExW(output.temporary.c_str(), output.target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return ::GetLastError();
    output.committed = true;
    return 0;
}

unsigned long diskFullCode() { return ERROR_DISK_FULL; }

} // namespace native
} // namespace ledra::platform
