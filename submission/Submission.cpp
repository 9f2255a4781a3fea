#include "submission/Submission.h"

#include "base/Error.h"
#include "listing/Receipt.h"
#include "listing/SummaryJson.h"
#include "platform/Encoding.h"
#include "platform/OutputFile.h"
#include "validation/ReportFile.h"

#include <memory>
#include <set>

namespace ledra::submission {
namespace {

// The run's host for a submission: the report is kept (the run rewrites its
// third line, so it cannot stream) and message boxes are passed on as they
// come.
class KeepingHost final : public validation::RunHost {
public:
    explicit KeepingHost(const Request& r) : request_(r) {}
    std::vector<std::string> lines;

    void clearReport() override { lines.clear(); }
    void appendLine(std::string_view line) override { lines.emplace_back(line); }
    void replaceLine(int index, std::string_view line) override {
        if (index >= 0 && static_cast<std::size_t>(index) < lines.size())
            lines[static_cast<std::size_t>(index)] = std::string(line);
    }
    // The run's first step of progress comes as the first file's records
    // are about to be read.
    void setProgress(int) override {
        if (!progressed_ && request_.checkpoint) request_.checkpoint("walk");
        progressed_ = true;
    }
    void showMessage(std::string_view text) override {
        if (request_.onMessage) request_.onMessage(text);
    }

private:
    const Request& request_;
    bool progressed_ = false;
};

class SubmissionRun {
public:
    explicit SubmissionRun(const Request& r) : request_(r), host_(r) {}

    Result run();

private:
    bool stopRequested() const { return request_.env.stop && request_.env.stop->load(); }
    void checkpoint(std::string_view point) const {
        if (request_.checkpoint) request_.checkpoint(point);
    }
    Result& stopped() {
        if (listingFile_) listingFile_->discard();
        result_.stopped = true;
        return finish();
    }
    Result& finish() {
        result_.reportLines = std::move(host_.lines);
        return result_;
    }
    void fail(OutputKind kind, const std::exception& e) { result_.failures.push_back({kind, e.what(), reasonOf(e)}); }
    // A stream that refused a write is told once, by the first output that
    // found it so.
    void checkStream(OutputKind kind, std::ostream* stream) {
        if (!stream) return;
        stream->flush();
        if (*stream || failedStreams_.count(stream)) return;
        failedStreams_.insert(stream);
        result_.failures.push_back({kind, {}, {}});
    }
    // Writes a whole document to its output; false when it failed.
    bool writeDocument(OutputKind kind, const Output& output, const std::string& text) {
        const std::size_t before = result_.failures.size();
        if (output.toStream()) {
            *output.stream << text;
            checkStream(kind, output.stream);
        } else {
            try {
                platform::writeWholeFile(output.path, text);
            } catch (const std::exception& e) {
                fail(kind, e);
            }
        }
        return result_.failures.size() == before;
    }

    const Request& request_;
    KeepingHost host_;
    Result result_;
    std::unique_ptr<platform::OutputFile> listingFile_;
    std::unique_ptr<listing::FindingListing> listing_;
    std::set<std::ostream*> failedStreams_;
};

Result SubmissionRun::run() {
    validation::RunEnvironment env = request_.env;
    // The summary and the receipt name the catalogue and each input by
    // their digests.
    env.hashes = env.hashes || request_.summary.has_value() || request_.receipt.has_value();
    validation::RunOutcome& outcome = result_.outcome;

    if (request_.input.kind < 0) {
        // The run refuses by itself, with its own message box text.
        try {
            validation::executaCritica(request_.input, env, host_, &outcome);
        } catch (const std::exception& e) {
            if (!outcome.error) {
                outcome.error = e.what();
                outcome.errorReason = reasonOf(e);
            }
        }
        result_.status = kExitUsage;
        return finish();
    }

    // The listing streams as the run goes, so it is started first: a bad name
    // fails before the run has done any work. A file goes to a temporary
    // file that replaces the target only once it is complete.
    if (request_.listing) {
        try {
            std::ostream* stream = request_.listing->stream;
            if (!stream) {
                listingFile_ = std::make_unique<platform::OutputFile>(request_.listing->path);
                stream = &listingFile_->stream();
            }
            listing_ = std::make_unique<listing::FindingListing>(*stream, request_.listingFormat, request_.listingLimit,
                                                                 request_.input.kind, request_.csv);
            env.observer = listing_.get();
        } catch (const std::exception& e) {
            fail(OutputKind::Listing, e);
            result_.notStarted = true;
            result_.status = kExitError;
            return finish();
        }
    }

    std::optional<std::string> runError;
    std::string runErrorReason;
    try {
        validation::executaCritica(request_.input, env, host_, &outcome);
    } catch (const validation::RunStopped&) {
        // Only the stop flag stops a run.
    } catch (const std::exception& e) {
        runError = e.what();
        runErrorReason = reasonOf(e);
    }
    checkpoint("commit");
    if (stopRequested()) return stopped();
    if (runError && !outcome.error) {
        outcome.error = runError;
        outcome.errorReason = runErrorReason;
    }

    // A run that an error ended still gets its listing: its last row is that
    // error, so the file is complete for what the run saw.
    if (listing_) {
        try {
            listing_->finish(outcome.error);
            if (stopRequested()) return stopped();
            if (listingFile_) listingFile_->commit();
        } catch (const std::exception& e) {
            fail(OutputKind::Listing, e);
        }
        if (request_.listing->toStream()) checkStream(OutputKind::Listing, request_.listing->stream);
    }
    checkpoint("written");
    if (stopRequested()) return stopped();

    if (request_.terminalReport) {
        for (const auto& line : host_.lines) *request_.terminalReport << platform::cp1252ToUtf8(line) << '\n';
        checkStream(OutputKind::TerminalReport, request_.terminalReport);
    }
    if (request_.report && request_.report->toStream()) {
        *request_.report->stream << validation::reportFileText(host_.lines);
        checkStream(OutputKind::Report, request_.report->stream);
    }

    result_.status = listing::verdictStatus(outcome);
    if (stopRequested()) return stopped();
    if (request_.report && !request_.report->toStream()) {
        try {
            validation::writeReportFile(request_.report->path, host_.lines);
        } catch (const std::exception& e) {
            fail(OutputKind::Report, e);
        }
    }
    // What never reached its reader must not pass for a clean run; the
    // outputs asked for are still written, and the summary says the status.
    if (!result_.failures.empty()) result_.status = kExitError;
    if (stopRequested()) return stopped();
    if (request_.summary &&
        !writeDocument(OutputKind::Summary, *request_.summary, listing::summaryJson(outcome, *env.formats, result_.status)))
        result_.status = kExitError;

    if (request_.receipt) {
        std::string why;
        if (!result_.failures.empty()) why = "um arquivo pedido não pôde ser gravado";
        else listing::receiptPossible(outcome, &why);
        if (stopRequested()) return stopped();
        if (!why.empty()) {
            result_.receiptWithheld = why;
        } else if (!writeDocument(OutputKind::Receipt, *request_.receipt, listing::receiptJson(outcome, *env.formats))) {
            result_.status = kExitError;
        }
    }
    return finish();
}

} // namespace

Result runSubmission(const Request& request) {
    SubmissionRun run(request);
    return run.run();
}

} // namespace ledra::submission
