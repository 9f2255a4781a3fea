/*
 * Counts the set bits of the process's affinity mask, so 0x0F gives 4, and falls back to the
 * hardware count.
 */
#include "platform/Processors.h"

#include <bitset>
#include <thread>
#include <windows.h>

namespace ledra::platform {

int usableProcessors() {
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        const auto n = std::bitset<sizeof(DWORD_PTR) * 8>(process).count();
        if (n > 0) return static_cast<int>(n);
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

bool standardErrorIsTerminal() {
    const HANDLE h = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails on a file or a pipe, which tells them from a console.
    return h != INVALID_HANDLE_VALUE && h != nullptr && ::GetConsoleMode(h, &mode) != 0;
}

} // namespace ledra::platform
