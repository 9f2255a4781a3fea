/*
 * Walks the outputs in order and stops at the first whose existing file is also read, or whose
 * target equals an earlier output's.
 */
#include "platform/OutputClash.h"

namespace ledra::platform {

std::optional<OutputClash> firstOutputClash(const std::vector<std::optional<OutputTarget>>& outputs,
                                            const std::vector<std::optional<FileIdentity>>& read) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const auto& target = outputs[i];
        if (!target || target->special) continue;
        // read[r] must hold a value: an output not there yet has an empty file, which would equal
        // an empty entry.
        for (std::size_t r = 0; r < read.size(); ++r)
            if (read[r] && target->file == read[r]) return OutputClash{i, true, r};
        for (std::size_t j = 0; j < i; ++j)
            if (target == outputs[j]) return OutputClash{i, false, j};
    }
    return std::nullopt;
}

} // namespace ledra::platform
