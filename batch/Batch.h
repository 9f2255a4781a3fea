#pragma once
// qvd-lote: many submissions validated at once, each through
// submission::runSubmission (and its receipt through
// submission::checkReceipt), with one summary of the whole batch. Texts here
// are UTF-8: the batch is a front end, and the core's Windows-1252 texts are
// turned at its edge.
#include "platform/FilePath.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ledra::batch {

// A command line or a manifest the batch cannot run; nothing was validated.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& utf8) : std::runtime_error(utf8) {}
};

// One submission as the listing found it.
struct Entry {
    std::string id;      // the identifier: also the row's place in every order
    int kind = -1;
    // Empty when the pair lacks that file (error then says so).
    platform::FilePath active, exits;
    std::optional<platform::FilePath> receipt;
    // As the summary shows them: relative to the roots' parent or to the
    // manifest's folder, '/' between names.
    std::string activeShown, exitsShown, receiptShown;
    std::string outputFolder;  // relative to --saida, '/' between names
    std::string error;         // a fault found while listing: the row's error
};

struct Listing {
    std::vector<Entry> entries;  // in identifier order
    std::string source;          // "pastas" or "manifesto"
    // What the parts of one batch share: the SHA-256 (hex) of the roots'
    // listing (every row's identifier, kind and files), or of the
    // manifest's bytes.
    std::string digest;
};

// The submissions under the roots (folders, searched recursively; links to
// folders are not followed; skip, when inside a root, is passed over).
// Throws UsageError for a root that is not a folder or two roots of one
// name, ledra::Error (Windows-1252, with the system's reason) for a folder
// that cannot be read.
Listing listFolders(const std::vector<std::string>& rootsUtf8, const std::optional<std::string>& skipUtf8);

// The submissions a manifest names. Throws UsageError naming the row for a
// bad identifier, a repeated one, an unknown kind or a malformed line;
// ledra::Error when the manifest cannot be read.
Listing readManifest(const std::string& pathUtf8);

// A whole file's bytes, read to its end (a file that changes while it is
// read is refused). Throws ledra::Error (Windows-1252) naming it as what
// (UTF-8: "o manifesto", "o resumo do lote"), with the system's reason.
std::string readWholeFile(const platform::FilePath& path, const std::string& whatUtf8);

// A path's names joined by "/" on every system, in UTF-8.
std::string slashedUtf8(const std::filesystem::path& path);

// Why a manifest's identifier cannot name an output folder; empty when it
// can.
std::string identifierProblem(std::string_view id);

// Whether an identifier falls in part k of n (k from 1): the first 8 bytes
// of the SHA-256 of its UTF-8 bytes, big-endian, modulo n, are k - 1.
bool inPart(std::string_view id, int k, int n);

// One finding total of the batch's chart: a field and a rule.
struct RuleTotal {
    std::string table, field;
    std::string rule;  // "nulo" or "dominio"
    std::int64_t count = 0;
    friend bool operator==(const RuleTotal&, const RuleTotal&) = default;
};

// One row of the summary: what became of one submission.
struct Row {
    std::string id;
    int kind = -1;
    std::string activeFile, exitsFile, receiptFile;  // as Entry shows them
    std::string folder;     // its outputs, relative to the summary's folder; empty: none
    std::vector<std::string> outputs;  // the outputs in it, by name
    std::string companyCode, companyName;
    std::int64_t activeRecords = 0, exitsRecords = 0;
    int status = 3;         // 0 clean, 1 findings, 3 could not be validated
    std::string error;      // when status is 3: the error, its place and reason
    std::int64_t nulls = 0, domain = 0, birthMissing = 0, birthAfter = 0, messages = 0;
    std::vector<RuleTotal> byRule;  // non-zero totals, in the catalogue's order
    // The receipt's check: "nenhum", "confere" or "difere"; its words.
    std::string receiptState = "nenhum";
    std::string receiptText;
    // What the row was judged on (hex): the catalogue and each input; the
    // receipt checked. Empty when not known.
    std::string catalogueSha256, activeSha256, exitsSha256, receiptSha256;
    // The cap of its ocorrencias.csv (rows per field and rule, 0 none).
    std::int64_t listingLimit = 0;
    friend bool operator==(const Row&, const Row&) = default;
};

// The titles of the areas a receipt's check found different, out of the
// row's words for it ("title: difference; ... | title: ..."): what a table's
// cell and a terminal line show; the whole text is in lote.csv and lote.json.
std::string differingAreas(const std::string& receiptText);

// The verdict's word for a status.
const char* verdictText(int status);

// The batch's exit status: 3 when any row could not be validated, else 1
// when any has findings or a receipt that differs, else 0.
int batchStatus(const std::vector<Row>& rows);

// What a summary says of the batch beside its rows.
struct SummaryFacts {
    std::string source, digest;            // Listing's
    std::optional<std::string> catalogueLabel;  // UTF-8
    std::string catalogueSha256;
    int partK = 0, partN = 0;              // 0: the whole batch
    std::vector<std::string> joinedParts;  // --juntar: the parts' folders, relative
    std::string startedAt, endedAt;        // ISO 8601, local time
    double seconds = 0;
};

// The three documents, rows in identifier order, written as they are made
// (the batch's whole document is never held at once).
void writeSummaryJson(std::ostream& out, const SummaryFacts& facts, const std::vector<Row>& rows);
void writeSummaryCsv(std::ostream& out, const std::vector<Row>& rows);
void writeSummaryHtml(std::ostream& out, const SummaryFacts& facts, const std::vector<Row>& rows);

// A row as lote.json and a submission's own linha.json hold it, and back.
// rowFromJson throws std::runtime_error (UTF-8) for a document that is not
// one.
std::string rowJson(const Row& row);
Row rowFromJson(std::string_view text);
// A whole lote.json read back (--juntar).
struct ReadSummary {
    SummaryFacts facts;
    std::vector<Row> rows;
};
ReadSummary readSummaryJson(std::string_view text);

// The fixed names of a submission's outputs, and of its row, written last:
// a submission whose row is there has every output complete.
inline constexpr const char* kReportFile = "relatorio.txt";
inline constexpr const char* kSummaryFile = "resumo.json";
inline constexpr const char* kListingFile = "ocorrencias.csv";
inline constexpr const char* kReceiptFile = "comprovante.json";
inline constexpr const char* kRowFile = "linha.json";

} // namespace ledra::batch
