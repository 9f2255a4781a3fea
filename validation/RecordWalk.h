#pragma once
// The record loop of one input file: every visible record counted and
// checked (one-company check, field rules, record checks), in file order on
// one thread, or in ranges of records on several threads whose outcomes are
// merged so that nothing tells the two apart.
#include "validation/RunContext.h"

#include <cstdint>

namespace ledra::validation {

// Walks the current file of ctx (structure passed, ctx.named.byIndex
// filled), adding what its records count to counts (sized to the file's
// fields): on several threads each range counts into a value of its own,
// added in file order. `planned`: the rule plan judges the records; else
// criticaCampo does, field by field. Leaves ctx.arquivoValido false when a
// second company stopped the loop. Errors propagate with the counts reached.
void walkRecords(RunContext& ctx, FileCounts& counts, bool planned, int threads);

// The most findings of one key (file, field, rule) a range keeps for the
// run's observer until its turn comes. An observer that uses every finding,
// or more than this, gets them on one thread: what the ranges keep would
// grow with the findings.
inline constexpr std::int64_t kMostFindingsKeptPerKey = 10000;

// Threads worth using for a file of this many records of this length, when
// the caller names none: 1 for small files.
int defaultThreadCount(std::int64_t records, int recordLength);

} // namespace ledra::validation
