// qvd-winhelper hold <path> <how: none|all|write> <event-prefix>
//     opens <path> for reading with no sharing (none) or full sharing (all),
//     or for writing with full sharing (write), signals <event-prefix>.ready
//     and keeps the file until <event-prefix>.release is signalled (or a
//     minute passes); exit 2 when the open fails.
// qvd-winhelper try <path> [write]
//     exit 0 when <path> can be opened with full sharing, for reading (or
//     writing), 3 when not.
// qvd-winhelper report <out-file> <args...>
//     writes its folder and the arguments after <out-file>, one per line, in UTF-8.
#include "platform/CommandLine.h"
#include "platform/ExecutableFolder.h"
#include "platform/WideText_win.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using ledra::platform::win::widen;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE openFor(const std::string& path, DWORD access, DWORD share)
{
    return CreateFileW(widen(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

int hold(const std::string& path, const std::string& how, const std::string& prefix)
{
    HANDLE file = how == "write" ? openFor(path, GENERIC_WRITE, kShareAll)
                                 : openFor(path, GENERIC_READ, how == "all" ? kShareAll : 0);
    if (file == INVALID_HANDLE_VALUE)
        return 2;
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, widen(prefix + ".ready").c_str());
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, widen(prefix + ".release").c_str());
    if (ready == nullptr || release == nullptr)
        return 4;
    SetEvent(ready);
    WaitForSingleObject(release, 60000);
    CloseHandle(file);
    return 0;
}

int tryOpen(const std::string& path, bool write)
{
    HANDLE file = openFor(path, write ? GENERIC_WRITE : GENERIC_READ, kShareAll);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    CloseHandle(file);
    return 0;
}

int report(const std::vector<std::string>& args)
{
    std::ofstream out(std::filesystem::path(widen(args[2])), std::ios::binary);
    out << ledra::platform::executableFolder() << '\n';
    for (std::size_t i = 3; i < args.size(); ++i)
        out << args[i] << '\n';
    return out ? 0 : 5;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args = ledra::platform::utf8Arguments(argc, argv);
    if (args.size() == 5 && args[1] == "hold")
        return hold(args[2], args[3], args[4]);
    if ((args.size() == 3 || (args.size() == 4 && args[3] == "write")) && args[1] == "try")
        return tryOpen(args[2], args.size() == 4);
    if (args.size() >= 3 && args[1] == "report")
        return report(args);
    return 64;
}
