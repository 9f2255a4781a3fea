#include "platform/Interrupt.h"

#include <csignal>
#include <signal.h>

namespace ledra::platform {
namespace {

// Written by the handler, which may run on any thread at any point: only
// lock-free atomics, which are safe there.
std::atomic<bool> requested{false};
std::atomic<int> firstSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

struct Caught {
    int signo;
    const char* name;
};
constexpr Caught kCaught[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

extern "C" void onInterrupt(int signo) {
    int none = 0;
    firstSignal.compare_exchange_strong(none, signo);
    requested.store(true);
}

} // namespace

void catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Reads and writes under way go on: the flag is looked at between them,
    // and no file call of the program has to expect EINTR.
    action.sa_flags = SA_RESTART;
    for (const Caught& c : kCaught) {
        struct sigaction old {};
        if (::sigaction(c.signo, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(c.signo, &action, nullptr);
    }
}

const std::atomic<bool>& interruptRequested() { return requested; }

int interruptExitStatus() {
    const int signo = firstSignal.load();
    return signo == 0 ? 0 : 128 + signo;
}

const char* interruptName() {
    const int signo = firstSignal.load();
    for (const Caught& c : kCaught)
        if (c.signo == signo) return c.name;
    return "";
}

namespace testing {

bool deliverInterrupt(const std::string& name) {
    for (const Caught& c : kCaught)
        if (name == c.name) return ::raise(c.signo) == 0;
    return false;
}

} // namespace testing
} // namespace ledra::platform
