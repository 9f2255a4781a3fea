/*
 * On Linux counts the processors in the affinity mask, and otherwise falls back to the hardware
 * count.
 */
#include "platform/Processors.h"

#include <thread>
#include <unistd.h>

#if defined(__linux__)
#include <sched.h>
#endif

namespace ledra::platform {

int usableProcessors() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
#endif
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when it cannot tell.
    return n > 0 ? static_cast<int>(n) : 1;
}

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

} // namespace ledra::platform
