#include "platform/ExecutableFolder.h"
#include "platform/WideText_win.h"

#include <string>

namespace ledra::platform {

// UTF-8 here too, like the path the user types: callers turn both into the
// core's code page the same way.
std::string executableFolder()
{
    // Paths may be longer than MAX_PATH (long-path aware systems); grow until
    // the name fits, since a cut name is reported as a full buffer.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    const auto cut = buffer.find_last_of(L"\\/");
    buffer.resize(cut == std::wstring::npos ? 0 : cut + 1);
    return win::narrow(buffer);
}

} // namespace ledra::platform
