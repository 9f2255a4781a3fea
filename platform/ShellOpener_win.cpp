#include "platform/ShellOpener.h"
#include "platform/WideText_win.h"

#include <shellapi.h>

#include <cstdint>

namespace ledra::platform {

// The wide call, so a path with characters outside the ANSI code page still
// opens; its answers are the same codes as the ANSI one. No owner window: the
// caller has none to give, and the shell only uses it to parent its own
// error boxes, which the codes replace.
int shellOpen(const std::string& path)
{
    const std::wstring file = win::widen(path);
    HINSTANCE result = ShellExecuteW(nullptr, nullptr, file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return static_cast<int>(reinterpret_cast<std::intptr_t>(result));
}

bool hasProgramFor(const std::string&) {
    // ShellExecute answers code 31 itself when no program is associated.
    return true;
}

} // namespace ledra::platform
