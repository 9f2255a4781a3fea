#pragma once
// The terminal's interrupts as a request to stop: Ctrl-C, a kill, the
// terminal or console closed. Once caught, an interrupt no longer ends the
// process where it stands (which would leave a hidden temporary output behind);
// it only sets a flag, which the program looks at between blocks of records
// and before each file it writes, and the program then ends itself cleanly.
//
// POSIX: SIGINT, SIGTERM and SIGHUP; one the process was started with
// ignored (nohup, a background job of a shell without job control) stays
// ignored. Windows: the console's Ctrl+C, Ctrl+Break and close events.
#include <atomic>
#include <string>

namespace ledra::platform {

// Installs the handlers, once for the process. The handler itself only
// records the first interrupt (async-signal-safe), so a program that calls
// this must look at interruptRequested() and end itself.
//
// Windows ends the process as soon as the handler of a close event returns
// (or some five seconds after the event, whichever comes first); that
// handler therefore never returns: the program cleans up and exits, which
// ends the handler's thread too.
void catchInterrupts();

// Set once an interrupt has come; it stays set. Fit for
// validation::RunEnvironment::stop.
const std::atomic<bool>& interruptRequested();

// The exit status a shell gives a program ended by the first interrupt that
// came: 128 + the signal's number (SIGINT 130, SIGTERM 143, SIGHUP 129). On
// Windows: 130 for Ctrl+C and Ctrl+Break, 129 for the console closed (the
// counterpart of SIGHUP). 0 while none has come.
int interruptExitStatus();

// The interrupt's name for a message: "SIGINT", "SIGTERM", "SIGHUP",
// "Ctrl+C", "Ctrl+Break", "console fechado"; empty while none has come.
const char* interruptName();

namespace testing {
// Delivers an interrupt to this process as the system would, for the tests
// of what the program does with one, on systems where the test cannot send
// it from outside (wine delivers no console event to a process without a
// console). POSIX: "SIGINT", "SIGTERM", "SIGHUP", raised. Windows:
// "ctrl-c", "ctrl-break", "close", handed to the console handler on a thread
// of its own, as the system does; as the system does, the process is ended
// (STATUS_CONTROL_C_EXIT) once the handler returns from a close event, or
// from any event it does not take. Returns once the handler has taken the
// interrupt; false for a name this system does not know.
bool deliverInterrupt(const std::string& name);
} // namespace testing

} // namespace ledra::platform
