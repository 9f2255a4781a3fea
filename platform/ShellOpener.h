#pragma once
// Hands a file to the program the system associates with its type. Answers a
// code in the manner of ShellExecute: above 32 is success; 2 file not found,
// 3 path not found, 5 access denied, 8 out of memory, 26 sharing violation,
// 31 no program associated with the type, and so on.
#include <optional>
#include <string>
#include <string_view>

namespace ledra::platform {

// Path in UTF-8. Never waits for the program it starts. On POSIX the desktop's
// opener (xdg-open, open) is started by argument vector, never through a shell.
int shellOpen(const std::string& path);

// Whether the desktop has a program for files of this one's type (the file
// need not exist). On Windows the shell itself answers that when it opens a
// file, so this says yes; elsewhere the desktop's default for the type's MIME
// type is asked (xdg-mime, by argument vector).
bool hasProgramFor(const std::string& path);

// What the file handed to the shell was: one the program has just written
// for the user (an export), which stays written whatever the shell answers,
// or the help book beside the program.
enum class ShellFile { JustSaved, HelpBook };

// The message the user is shown when the shell answered `code` for the file
// at `path` (UTF-8), in Windows-1252 with the path in it; nothing for codes
// that show nothing (success included).
std::optional<std::string> shellErrorMessage(int code, std::string_view path, ShellFile file);

} // namespace ledra::platform
