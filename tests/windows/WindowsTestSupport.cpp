/*
 * Runs other programs as child processes under time limits, so a test can see how a file behaves
 * while a second process has it open. FileHolder creates two named events and passes their common
 * prefix to the helper, which signals one once the file is open and waits on the other before it
 * lets go.
 */
#include "WindowsTestSupport.h"

#include "platform/ExecutableFolder.h"
#include "platform/WideText_win.h"
#include "tests/support/ChildProcess.h"

#include <atomic>

namespace ledra::test::win {
namespace {

// The caller owns the returned process handle; nullptr means the start failed.
HANDLE startProcess(const std::filesystem::path& program, const std::vector<std::wstring>& args)
{
    // The program's own name goes first, so the helper finds its verb in args[1].
    std::vector<std::wstring> argv{program.wstring()};
    argv.insert(argv.end(), args.begin(), args.end());
    // CreateProcessW may write into the command line, hence a modifiable string.
    std::wstring line = test::windowsCommandLine(argv);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &si, &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

} // namespace

std::filesystem::path helperPath()
{
    return std::filesystem::path(platform::win::widen(platform::executableFolder())) /
           L"qvd-winhelper.exe";
}

int runProcess(const std::filesystem::path& program, const std::vector<std::wstring>& args)
{
    HANDLE p = startProcess(program, args);
    if (p == nullptr)
        return -1;
    int code = -1;
    if (WaitForSingleObject(p, 60000) == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        if (GetExitCodeProcess(p, &exitCode))
            code = static_cast<int>(exitCode);
    } else {
        TerminateProcess(p, 1);
    }
    CloseHandle(p);
    return code;
}

FileHolder::FileHolder(const std::filesystem::path& file, const std::wstring& share)
{
    static std::atomic<int> serial{0};
    // Process id and serial keep the event names of several holders apart.
    const std::wstring prefix = L"qvd-holder-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(serial++);
    // Both events must exist before the helper starts, because it only opens them.
    ready_ = CreateEventW(nullptr, TRUE, FALSE, (prefix + L".ready").c_str());
    release_ = CreateEventW(nullptr, TRUE, FALSE, (prefix + L".release").c_str());
    process_ = startProcess(helperPath(), {L"hold", file.wstring(), share, prefix});
    if (process_ == nullptr || ready_ == nullptr || release_ == nullptr)
        return;
    // Ready, or the helper ended without getting the file.
    HANDLE waits[2] = {static_cast<HANDLE>(ready_), static_cast<HANDLE>(process_)};
    // A helper that exits early signals the second handle, so holding_ stays false.
    holding_ = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
}

FileHolder::~FileHolder()
{
    // Release comes before the wait, or the helper would keep the file until a timeout.
    if (release_ != nullptr)
        SetEvent(static_cast<HANDLE>(release_));
    if (process_ != nullptr) {
        if (WaitForSingleObject(static_cast<HANDLE>(process_), 30000) != WAIT_OBJECT_0)
            TerminateProcess(static_cast<HANDLE>(process_), 1);
        CloseHandle(static_cast<HANDLE>(process_));
    }
    if (ready_ != nullptr)
        CloseHandle(static_cast<HANDLE>(ready_));
    if (release_ != nullptr)
        CloseHandle(static_cast<HANDLE>(release_));
}

} // namespace ledra::test::win
