#pragma once
// The --json summary: the whole outcome of a run as one JSON document, with
// the same figures as the text report.
#include "base/FormatSettings.h"
#include "validation/Run.h"

#include <string>

namespace ledra::listing {

// The layout's number, "versaoDoResumo" in the document.
inline constexpr int kSummaryVersion = 1;

// fs: the formats the run was given, so times and percentages read as in the
// report.
std::string summaryJson(const validation::RunOutcome& outcome, const FormatSettings& fs, int exitStatus);

} // namespace ledra::listing
