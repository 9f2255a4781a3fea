#pragma once
// The null, length/CPF, date and domain rules of one field of the current
// record, counted into the field's structure row.
#include "validation/RunContext.h"

namespace ledra::validation {

// Checks field `index` (0-based) of the current record against `row`, the
// structure row of its table and position. A field without a row (possible
// only with a catalogue that repeats positions) is not checked.
void criticaCampo(RunContext& ctx, int index, StructureRow* row);

} // namespace ledra::validation
