#pragma once
// The receipt (comprovante) of a run: what the company hands in beside its
// files so that anyone can check that this verdict was reached on those very
// bytes with that catalogue. It holds the program's version, the catalogue's
// identity, the run's date and time, the kind, the company, the period, each
// file's base name, size and SHA-256, the verdict with its exit status and
// the totals, as a JSON document (UTF-8) whose layout README.md documents,
// numbered by "versaoDoComprovante".
//
// Nothing in it depends on the machine's regional settings, so a receipt
// made at one desk reads alike at another.
#include "base/FormatSettings.h"
#include "validation/Run.h"

#include <string>

namespace ledra::listing {

// The layout's number, "versaoDoComprovante" in the document: raised whenever
// a field changes meaning or goes.
inline constexpr int kReceiptVersion = 1;

// Whether a run's outcome reached a verdict a receipt can hold: limpa (0), com
// ocorrências (1), or an error raised inside a record (3); none when an input
// could not be read to its end, an error outside a record, a stop, no kind.
// The reason in Portuguese (UTF-8) in *why when not.
bool receiptPossible(const validation::RunOutcome&, std::string* why = nullptr);

// The verdict's exit status as the command line gives it: 0 clean, 1
// findings, 3 an error ended the run, 2 no kind.
int verdictStatus(const validation::RunOutcome&);
// That status in words (UTF-8), as the receipt's "resultado" holds it and the
// service's page shows it: "limpa", "com ocorrências", "erro".
const char* verdictName(int status);

// The receipt's JSON text (UTF-8, ending in a line break), for an outcome
// receiptPossible accepts. The formats are those the run was given: the
// report's own wording of the start is kept beside the machine-readable one.
std::string receiptJson(const validation::RunOutcome&, const FormatSettings&);

} // namespace ledra::listing
