#pragma once
// Whether an input file has exactly its table's catalogue fields.
#include "validation/RunContext.h"

namespace ledra::validation {

// Sets estruturaOk; writes the structure error line when it is false. Never
// fails: an error during the comparison counts as a mismatch.
void verificaEstrutura(RunContext& ctx);

} // namespace ledra::validation
