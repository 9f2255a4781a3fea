#pragma once
// One submission's run: the pair of files validated, then the outputs asked
// for written, each one complete or not at all: the report (as the window
// exports it, and as the terminal shows it), the JSON summary, the
// record-level listing and the receipt. qvd-critica, qvd-lote and the service
// all run a submission through here; they only word what it returns.
//
// The order of the outputs is part of what callers rely on: the listing is
// started before the run, so a bad name fails before any work, and put in
// place first; then the report, the summary, and the receipt last, since it
// stands for the whole run and only a run whose every output was written has
// one. The stop flag is looked at before each output is put in place, so an
// interrupt leaves every file either as it was or complete.
#include "listing/FindingListing.h"
#include "listing/TextFormats.h"
#include "validation/Run.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace ledra::submission {

// Where an output goes: a file by its UTF-8 path, replaced only by a complete
// one (platform/OutputFile.h), or a stream written as it comes.
struct Output {
    std::string path;
    std::ostream* stream = nullptr;
    bool toStream() const { return stream != nullptr; }
    static Output file(std::string pathUtf8) { return Output{std::move(pathUtf8), nullptr}; }
    static Output to(std::ostream& s) { return Output{{}, &s}; }
};

enum class OutputKind { Listing, TerminalReport, Report, Summary, Receipt };

struct Request {
    validation::RunInput input;
    // The observer is the piece's own when a listing is asked; the hashes are
    // taken whenever a summary or a receipt is.
    validation::RunEnvironment env;

    std::optional<Output> listing;
    listing::ListingFormat listingFormat = listing::ListingFormat::Csv;
    std::int64_t listingLimit = listing::kDefaultListingLimit;  // rows per field and rule, 0 for none
    listing::CsvStyle csv{};
    // The report's lines as a terminal shows them: UTF-8, one LF each.
    std::ostream* terminalReport = nullptr;
    // The report as the window exports it: Windows-1252, CR LF.
    std::optional<Output> report;
    std::optional<Output> summary;
    std::optional<Output> receipt;

    // The run's message boxes as they come (Windows-1252); they are in the
    // outcome either way.
    std::function<void(std::string_view)> onMessage;
    // Named points of the run, for the tests of interrupts: "walk" (the first
    // file's records are about to be read), "commit" (the run is over, no file
    // is in place yet), "written" (the listing is in place, nothing else is).
    std::function<void(std::string_view)> checkpoint;
};

// An output that could not be written. Texts in Windows-1252: a file's names
// it and the system's reason is beside it; a stream's text is empty, and the
// front end words it (it alone knows what the stream is).
struct OutputFailure {
    OutputKind output;
    std::string text;
    std::string reason;
};

enum ExitStatus { kExitClean = 0, kExitFindings = 1, kExitUsage = 2, kExitError = 3 };

struct Result {
    validation::RunOutcome outcome;
    std::vector<std::string> reportLines;  // Windows-1252, as the run wrote them
    // 0 clean, 1 findings, 2 no kind (the outcome's error says so), 3 an error
    // ended the run or an output could not be written.
    int status = kExitClean;
    // The listing could not be started: nothing was run, and the failure is
    // the only one.
    bool notStarted = false;
    std::vector<OutputFailure> failures;
    // Asked for and not written, why (UTF-8): the run reached no verdict a
    // receipt holds, or another output failed. Empty otherwise.
    std::string receiptWithheld;
    // The stop flag ended it: the files not yet in place keep their old
    // content and the listing's temporary file is gone.
    bool stopped = false;
};

Result runSubmission(const Request& request);

} // namespace ledra::submission
