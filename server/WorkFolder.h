#pragma once
// The server's private working folder: one folder per result, named by its
// identifier, holding the uploads while they stream in and run, then the
// result's outputs until it expires. Nothing in it is named by a client.
#include <cstdint>
#include <string>

namespace ledra::server {

// Makes the folder (mode 0700) or takes the one there, refusing what is not
// a directory of this user's, and removes what an earlier process left in it:
// only the entries this program makes (folders named like a result's
// identifier). Returns how many it removed. Throws ledra::Error naming the
// folder, with the system's reason.
int prepareWorkFolder(const std::string& folderUtf8);

// A result's folder, made empty and private. Throws ledra::Error.
void makeResultFolder(const std::string& folderUtf8);
// Removes a result's folder and all in it; never throws.
void removeResultFolder(const std::string& folderUtf8);
// The bytes of the regular files in a folder (not below it).
std::uint64_t folderBytes(const std::string& folderUtf8);

} // namespace ledra::server
