#pragma once
// The block of report lines each valid input file gets after its records.
#include "validation/RunContext.h"

#include <string>

namespace ledra::validation {

// value followed by blanks up to width; a value as wide as its column or
// wider is kept whole and followed by one blank, the last column of a line
// included, so no two values ever touch.
void appendColumn(std::string& line, std::string_view value, std::size_t width);

// Writes the block of the current file (role ctx.ordemTabela, ctx.kind).
void escreveBlocoArquivo(RunContext& ctx, const std::string& path);

} // namespace ledra::validation
