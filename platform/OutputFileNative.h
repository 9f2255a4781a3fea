#pragma once
// The system's half of OutputFile, one version per system (_posix, _win).
// Internal to the platform layer. Error results are the system's codes
// (errno, GetLastError()); 0 is success.
#include <cstddef>
#include <memory>
#include <string>

namespace ledra::platform::native {

struct Output;
// Closes the output; an uncommitted temporary file is removed.
struct OutputCloser {
    void operator()(Output* output) const;
};
using OutputHandle = std::unique_ptr<Output, OutputCloser>;

// Starts the temporary file next to the target, or opens the target itself
// when it is no regular file. Null with `error` set when it cannot.
OutputHandle beginOutput(const std::string& targetUtf8, unsigned long& error);
unsigned long writeOutput(Output& output, const char* data, std::size_t n);
// Flushes, syncs and renames over the target. After a failure the caller
// drops the handle, which removes the temporary file.
unsigned long commitOutput(Output& output);

// What a full disk reports.
unsigned long diskFullCode();

} // namespace ledra::platform::native
