#pragma once
// The --json summary: the whole outcome of a run as one JSON document, with
// the same figures as the text report.
#include "base/FormatSettings.h"
#include "validation/Run.h"

#include <string>
#include <vector>

namespace ledra::cli {

// reportLines: the report as the run left it (Windows-1252); the notices and
// the start and end times are taken from it so they read exactly as there.
std::string summaryJson(const validation::RunOutcome& outcome, const std::vector<std::string>& reportLines,
                        const FormatSettings& fs, int exitStatus);

} // namespace ledra::cli
