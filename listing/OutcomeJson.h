#pragma once
// The parts of a run's outcome that the JSON summary and the receipt both
// write, written here once so the two documents say them alike.
#include "listing/TextFormats.h"
#include "validation/Run.h"

#include <array>
#include <optional>

namespace ledra::listing {

// The months as the monthly table's columns name them.
inline constexpr std::array<const char*, 12> kMonthNames = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN",
                                                            "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};

// {"nome", "versao"} of the program.
void writeProgram(JsonWriter& w);
// {"rotulo", "sha256", "arquivos": [{"nome", "bytes", "sha256"}]}, or null
// when the run ended before the catalogue was read.
void writeCatalogueIdentity(JsonWriter& w, const std::optional<validation::CatalogueIdentity>& identity);
// {"codigo", "nome"} of a kind; the name null for a code that is no kind.
void writeKind(JsonWriter& w, int code);
// {"codigo", "nome"} of the company the run read.
void writeCompany(JsonWriter& w, const validation::RunOutcome& o);
// {"ano", "inicio", "fim"}: the year analysed and its first and last days.
void writePeriod(JsonWriter& w, const validation::RunOutcome& o);
// {"meses", "motivos": [{"motivo", "M": [...], "F": [...]}]}: the exits by
// month, reason and sex, the reasons the report shows.
void writeMonthlyTable(JsonWriter& w, const validation::RunOutcome& o);

} // namespace ledra::listing
