#pragma once
// The block of report lines each valid input file gets after its records.
#include "validation/RunContext.h"

#include <string>
#include <string_view>

namespace ledra::validation {

// value followed by blanks up to width; a value as wide as its column or
// wider is kept whole and followed by one blank, the last column of a line
// included, so no two values ever touch.
void appendColumn(std::string& line, std::string_view value, std::size_t width);

// The report's first lines, in the order escreveCabecalho writes them. The
// company line stays blank until the first file's block, which has found the
// company, writes it over.
enum HeaderLine : int {
    kStartLine = 0,    // "Início do processamento: ..."
    kPeriodLine = 1,   // "Período de análise: ..."
    kCompanyLine = 2,  // "Empresa: <code> - <name>", once known
    kHeaderLines = 3,
};

// Clears the report and writes its header lines.
void escreveCabecalho(RunHost& host, std::string_view startedAt, std::string_view anoAnalise);

// Writes the block of the current file (ctx.role, ctx.kind) from the counts
// of its walk.
void escreveBlocoArquivo(RunContext& ctx, const FileCounts& counts, const std::string& path);

} // namespace ledra::validation
