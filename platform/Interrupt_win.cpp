#include "platform/Interrupt.h"

#include <windows.h>

namespace ledra::platform {
namespace {

std::atomic<bool> requested{false};
std::atomic<int> firstStatus{0};
std::atomic<const char*> firstName{""};

void note(int status, const char* name) {
    int none = 0;
    if (firstStatus.compare_exchange_strong(none, status)) firstName.store(name);
    requested.store(true);
}

// Runs on a thread the system starts for the event.
BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT: note(130, "Ctrl+C"); return TRUE;
    case CTRL_BREAK_EVENT: note(130, "Ctrl+Break"); return TRUE;
    case CTRL_CLOSE_EVENT:
        // The system ends the process when this returns: the program
        // removes its temporary files and exits meanwhile, and its exit
        // ends this thread.
        note(129, "console fechado");
        for (;;) ::Sleep(INFINITE);
    default: return FALSE;
    }
}

// A test's event, on a thread of its own as the system's are.
DWORD WINAPI deliverEvent(LPVOID parameter) {
    const DWORD event = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(parameter));
    if (!onConsoleEvent(event) || event == CTRL_CLOSE_EVENT) ::ExitProcess(STATUS_CONTROL_C_EXIT);
    return 0;
}

} // namespace

void catchInterrupts() {
    static const bool installed = ::SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
    (void)installed;
}

const std::atomic<bool>& interruptRequested() { return requested; }

int interruptExitStatus() { return firstStatus.load(); }

const char* interruptName() { return firstName.load(); }

namespace testing {

bool deliverInterrupt(const std::string& name) {
    DWORD event;
    if (name == "ctrl-c") event = CTRL_C_EVENT;
    else if (name == "ctrl-break") event = CTRL_BREAK_EVENT;
    else if (name == "close") event = CTRL_CLOSE_EVENT;
    else return false;
    HANDLE thread = ::CreateThread(nullptr, 0, deliverEvent, reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(event)), 0,
                                   nullptr);
    if (!thread) return false;
    ::CloseHandle(thread);
    while (!requested.load()) ::Sleep(1);
    return true;
}

} // namespace testing
} // namespace ledra::platform
