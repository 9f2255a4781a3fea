#pragma once
// Checks that look at several fields of one record: birth date against the
// other dates, and the monthly table of exits by month, reason and sex.
#include "validation/RunContext.h"

namespace ledra::validation {

inline constexpr const char* kExitOutOfTableMessage = "Motivo Sa\xED""da ou Data de Aviso inv\xE1lidos! ";

void zeraTabMensal(MonthlyTable& table);

// role: 1 active file, 2 exits file; kind: 0..3.
void criticaRegistro(RunContext& ctx, int role, int kind);

} // namespace ledra::validation
