#pragma once
// The program's arguments as the user typed them, in UTF-8, the program name
// first. On Windows argv holds the arguments in the ANSI code page, where a
// name outside it has already been turned into '?'; they are taken again from
// the wide command line instead. On POSIX argv is already the user's bytes.
#include <string>
#include <vector>

namespace ledra::platform {

std::vector<std::string> utf8Arguments(int argc, char** argv);

// Makes the terminal show the UTF-8 the program writes. A Windows console
// otherwise shows it in its OEM code page, accents garbled; its code page is
// put back when the program ends. Nothing to do on POSIX.
void useUtf8Console();

// A reader that goes away (`qvd-critica ... | head`) makes writes to the
// standard output fail instead of killing the program, so the program can say
// so and still write the files it was asked for. Nothing to do on Windows,
// where a broken pipe is an ordinary write error.
void keepRunningOnBrokenPipe();

// Makes the standard output take bytes as they are: Windows' C runtime
// otherwise writes every LF as CR LF, so a CR LF would come out as CR CR LF.
// Nothing to do on POSIX.
void binaryStandardOutput();

// The system's reason (Windows-1252, as systemErrorText) for a write to a
// standard stream that has just failed with errnoValue. Windows' C runtime
// files a closed pipe under EINVAL, whose text would be wrong; the system's
// own code, kept beside errno, says what happened.
std::string standardStreamErrorText(int errnoValue);

} // namespace ledra::platform
