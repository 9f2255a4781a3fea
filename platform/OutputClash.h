#pragma once
// Whether a file about to be written would destroy a file a run reads or
// another file being written: the one rule behind the command line's refusal
// of its outputs and the window's refusal of its exports. Each front end
// gathers its own files and words the answer; the comparison is this one.
#include "platform/FileIdentity.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace ledra::platform {

// Which output meets which file.
struct OutputClash {
    std::size_t output = 0;  // index among the outputs
    bool overRead = false;   // it is a file read; else an earlier output
    std::size_t other = 0;   // its index among the files read, or the outputs
    friend bool operator==(const OutputClash&, const OutputClash&) = default;
};

// The first clash, output by output in their order: with a file read first,
// then with an earlier output. Files are compared by identity, never by
// spelling (a link, a hard link, "./x" are the file they lead to); an output
// not there yet meets another by its folder and name. An output nothing can
// be written to, or one that is no regular file (a terminal, a pipe,
// /dev/null: written in place, never replaced), meets nothing; a file read
// that is not there is nothing to destroy.
std::optional<OutputClash> firstOutputClash(const std::vector<std::optional<OutputTarget>>& outputs,
                                            const std::vector<std::optional<FileIdentity>>& read);

} // namespace ledra::platform
