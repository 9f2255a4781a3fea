#pragma once
// The record-level listing (qvd-critica --detalhes, and the window's export
// of it): one row per finding, in the order the run meets them, as CSV or
// JSON Lines (the CSV in the command line's form or a spreadsheet's), with a
// cap per field and rule. Counts are never capped: a closing row tells how
// many were left out.
#include "listing/TextFormats.h"
#include "validation/Findings.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace ledra::validation {
struct ErrorPlace;
struct FileOutcome;
}

namespace ledra::listing {

enum class ListingFormat { Csv, JsonLines };

// Rows per file, field and rule unless the user asks otherwise.
inline constexpr std::int64_t kDefaultListingLimit = 1000;

// CSV when the name ends in .csv (any letter case), JSON Lines otherwise.
ListingFormat listingFormatFor(std::string_view path);

// A file's size against its header in words (UTF-8): "cabeçalho: 100000
// registros, arquivo: 50000 registros inteiros, mais 37 bytes de um registro
// incompleto". The listing's row and the command line's warning share it.
std::string fileSizeText(const validation::FileSizeFact& f);
// The warning that a file's size disagrees with its header, for a file whose
// fileSize says so (UTF-8): "tamanho do arquivo de ativos 'AT_SOB.DBF' não
// confere com o cabeçalho (...); só os registros inteiros foram lidos". The
// report keeps its fixed lines, so the front ends tell it beside them.
std::string fileSizeWarning(const validation::FileOutcome& file, validation::Role role);

// Where a record's checks raised the error that ended a run, in words
// (UTF-8): "arquivo de ativos 'AT_SOB.DBF', registro 51, campo CPF, valor
// \"1234567A901\"". The value and the field's name are shown safely for a
// terminal or a message box: a control character or a byte the code page
// leaves undefined as \xNN, a quote or a backslash after a backslash, and a
// value longer than kMostPlaceValueCharacters cut, with its length said.
// The command line's "local" line and the window's error box share it.
std::string errorPlaceText(const validation::ErrorPlace& place);
inline constexpr std::size_t kMostPlaceValueCharacters = 40;

class FindingListing final : public validation::FindingObserver {
public:
    // limit: rows per field and rule, 0 for none. kind picks the wording of
    // the birth-date row of the active file. csv lays out the CSV form (the
    // command line's by default, a spreadsheet's for the window's export).
    FindingListing(std::ostream& out, ListingFormat format, std::int64_t limit, int kind, CsvStyle csv = {});

    void onFinding(const validation::Finding& f) override;
    std::int64_t findingsUsedPerKey() const override { return limit_; }
    void onFindingsLeftOut(const validation::Finding& like, std::int64_t count) override;

    // Ends the listing: the run-ending error (Windows-1252) when the run did
    // not report it itself, then one row per field and rule that was capped.
    void finish(const std::optional<std::string>& runError);

    std::int64_t rowsWritten() const { return rows_; }

private:
    struct Tally {
        std::int64_t written = 0;
        std::int64_t leftOut = 0;
        validation::Role role = validation::Role::None;
        std::string table, field;  // Windows-1252, kept for the closing row
    };
    using Key = validation::FindingKey;

    // The key's tally, made from its first finding.
    Tally& tally(const validation::Finding& f);
    void writeRow(const validation::Finding& f);
    void writeLeftOut(const Key& key, const Tally& t);

    std::ostream& out_;
    ListingFormat format_;
    CsvStyle csv_;
    std::int64_t limit_;
    int kind_;
    std::map<Key, Tally> tallies_;
    std::vector<Key> cappedOrder_;
    bool sawRunError_ = false;
    std::int64_t rows_ = 0;
    std::string buf_;
};

} // namespace ledra::listing
