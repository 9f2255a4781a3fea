#include "cli/Critica.h"

#include "listing/FindingListing.h"
#include "listing/Receipt.h"
#include "base/Error.h"
#include "platform/Clock.h"
#include "platform/CommandLine.h"
#include "platform/Encoding.h"
#include "platform/SystemError.h"
#include "platform/ExecutableFolder.h"
#include "platform/FileIdentity.h"
#include "platform/FilePath.h"
#include "platform/Interrupt.h"
#include "platform/OutputClash.h"
#include "platform/OutputFile.h"
#include "platform/Regional.h"
#include "rulebook/Catalogue.h"
#include "rulebook/CatalogueIdentity.h"
#include "validation/ReportFile.h"
#include "submission/Submission.h"
#include "validation/Run.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

namespace ledra::cli {

using listing::FindingListing;
using listing::listingFormatFor;
namespace {

using platform::cp1252ToUtf8;
using platform::utf8ToCp1252;

// A seam for the tests of interrupts, never set in use:
// QVD_TEST_INTERRUPT=<point>[:<interrupt>]. At the point named ("walk": the
// first file's records are about to be read; "commit": the run is over and
// no file is in place yet; "written": the listing is in place, the report
// and the summary are not) the command delivers that interrupt to itself
// (platform::testing::deliverInterrupt), or, with none named, says
// "qvd-critica: teste: <point>" on stderr and waits for one from outside.
void interruptPoint(std::string_view point, std::ostream& err) {
    static const char* const seam = std::getenv("QVD_TEST_INTERRUPT");
    if (!seam) return;
    const std::string_view asked(seam);
    const auto colon = asked.find(':');
    if (asked.substr(0, colon) != point) return;
    if (colon != std::string_view::npos) {
        platform::testing::deliverInterrupt(std::string(asked.substr(colon + 1)));
        return;
    }
    err << "qvd-critica: teste: " << point << '\n' << std::flush;
    while (!platform::interruptRequested().load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The first output that would write over a file the run reads (an input file,
// a catalogue file) or over another output, as the user's text; empty when
// none does (platform/OutputClash.h says how files meet).
std::optional<std::string> clashingOutput(const Options& o, const std::string& catalogFolderUtf8) {
    const auto named = [](const char* option, const std::string& path) {
        return std::string(option) + " '" + platform::pathTextUtf8(path) + "'";
    };
    std::vector<std::string> outputLabels;  // "--relatorio 'r.txt'", "a saída padrão"
    std::vector<std::optional<platform::OutputTarget>> outputs;
    const auto output = [&](std::string label, std::optional<platform::OutputTarget> target) {
        outputLabels.push_back(std::move(label));
        outputs.push_back(std::move(target));
    };
    // A standard output sent to a file (`>> SA_SOB.DBF`) is an output too.
    if (const auto out = platform::standardOutputFile()) output("a saída padrão", platform::OutputTarget{out, {}, {}});
    // "-" is the standard output, already in the list.
    if (o.reportFile && !o.reportToStdout())
        output(named("--relatorio", *o.reportFile), platform::outputTarget(*o.reportFile));
    if (o.detailsFile && !o.detailsToStdout())
        output(named("--detalhes", *o.detailsFile), platform::outputTarget(*o.detailsFile));
    if (o.jsonFile && !o.jsonToStdout())
        output(named("--json", *o.jsonFile), platform::outputTarget(*o.jsonFile));
    if (o.receiptFile && !o.receiptToStdout())
        output(named("--comprovante", *o.receiptFile), platform::outputTarget(*o.receiptFile));

    std::vector<std::string> readLabels;
    std::vector<std::optional<platform::FileIdentity>> read;
    const auto reads = [&](std::string label, const std::string& path) {
        readLabels.push_back(std::move(label));
        read.push_back(platform::fileIdentity(path));
    };
    reads(named("--ativos", o.activePath), o.activePath);
    reads(named("--saidas", o.exitsPath), o.exitsPath);
    for (const char* name : validation::kCatalogueFolderFiles) {
        const std::string path = catalogFolderUtf8 + name;
        reads(named("o catálogo", path), path);
    }

    const auto clash = platform::firstOutputClash(outputs, read);
    if (!clash) return std::nullopt;
    return outputLabels[clash->output] + " é o mesmo arquivo que " +
           (clash->overRead ? readLabels : outputLabels)[clash->other] + "; nada foi criticado nem gravado";
}

// An interrupt ends the command where it stands: the files not yet in place
// keep their old content (the ones already in place are complete), the
// listing's temporary file is gone, and the report, the summary and the
// run's own lines are not written.
int endInterrupted(std::ostream& err) {
    err << "qvd-critica: crítica interrompida (" << platform::interruptName() << ")\n" << std::flush;
    return platform::interruptExitStatus();
}

// The standard output's buffer, passed through, keeping the system's reason
// for the first write that failed as it was then: a listing streamed there
// fails part-way through the run, and by the run's end errno tells of other
// things.
class StandardOutputBuffer final : public std::streambuf {
public:
    explicit StandardOutputBuffer(std::streambuf* to) : to_(to) {}
    bool failed() const { return failed_; }
    const std::string& reason() const { return reason_; }  // Windows-1252; empty when unknown

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(c) : c;
        errno = 0;
        const int_type put = to_ ? to_->sputc(traits_type::to_char_type(c)) : traits_type::eof();
        if (traits_type::eq_int_type(put, traits_type::eof())) note();
        return put;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        errno = 0;
        const std::streamsize put = to_ ? to_->sputn(s, n) : 0;
        if (put < n) note();
        return put;
    }
    int sync() override {
        errno = 0;
        const int r = to_ ? to_->pubsync() : -1;
        if (r != 0) note();
        return r;
    }

private:
    void note() {
        if (failed_) return;
        failed_ = true;
        if (errno) reason_ = platform::standardStreamErrorText(errno);
    }
    std::streambuf* to_;
    bool failed_ = false;
    std::string reason_;
};

} // namespace

std::string catalogueFolderOf(const Options& options) {
    const std::string folder = options.catalogFolder ? *options.catalogFolder : platform::executableFolder();
    // An empty folder name is the current folder.
    return folder.empty() ? "./" : platform::withTrailingSeparator(folder);
}

void writeError(std::ostream& err, std::string_view textCp1252, std::string_view reasonCp1252) {
    if (!reasonCp1252.empty()) err << "qvd-critica: motivo: " << cp1252ToUtf8(reasonCp1252) << '\n';
    err << cp1252ToUtf8(textCp1252) << '\n';
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options options;
    try {
        options = parseOptions(args);
    } catch (const UsageError& e) {
        err << "qvd-critica: " << e.what() << "\nqvd-critica: use --help para ver as opções.\n";
        return kExitUsage;
    }
    if (options.help) {
        out << helpText();
        return kExitClean;
    }
    if (options.version) {
        out << versionText();
        return kExitClean;
    }
    if (options.checkedReceipt) return runConferir(options, out, err);
    return runCritica(options, out, err);
}

int runCritica(const Options& options, std::ostream& stdOut, std::ostream& err) {
    // Everything for the standard output goes through here, so that the
    // reason of its first failed write is known at the end.
    StandardOutputBuffer outBuffer(stdOut.rdbuf());
    std::ostream out(&outBuffer);
    const FormatSettings formats = platform::systemFormatSettings();
    const platform::SystemClock clock;
    const std::string catalogFolder = catalogueFolderOf(options);

    // Before anything is read or created: an output must not destroy what
    // the run reads, nor another output.
    if (const auto clash = clashingOutput(options, catalogFolder)) {
        err << "qvd-critica: " << *clash << '\n';
        return kExitUsage;
    }

    submission::Request request;
    request.input.kind = options.kind;
    // Opened by the names exactly as given; the Windows-1252 text is only
    // what the report and the messages show.
    request.input.activePath = platform::FilePath::fromUtf8(options.activePath);
    request.input.exitsPath = platform::FilePath::fromUtf8(options.exitsPath);
    request.env.catalogFolder = platform::FilePath::fromUtf8(catalogFolder);
    request.env.formats = &formats;
    request.env.clock = &clock;
    request.env.threads = options.threads;
    request.env.stop = &platform::interruptRequested();
    request.onMessage = [&err](std::string_view text) { err << cp1252ToUtf8(text) << '\n' << std::flush; };
    request.checkpoint = [&err](std::string_view point) { interruptPoint(point, err); };

    const auto output = [&out](const std::string& path, bool toStdout) {
        return toStdout ? submission::Output::to(out) : submission::Output::file(path);
    };
    if (options.detailsFile) {
        request.listing = output(*options.detailsFile, options.detailsToStdout());
        request.listingFormat = listingFormatFor(*options.detailsFile);
        request.listingLimit = options.detailsLimit;
        // The spreadsheet form is the same on every machine: a script's
        // file does not depend on whose regional settings ran it.
        if (options.spreadsheet) request.csv = listing::CsvStyle::spreadsheet(';');
    }
    // The report goes to the standard output unless another output took it;
    // `--relatorio -` puts it there as its file would hold it.
    if (options.reportFile) request.report = output(*options.reportFile, options.reportToStdout());
    if (!options.anyToStdout()) request.terminalReport = &out;
    if (options.reportToStdout()) platform::binaryStandardOutput();
    if (options.jsonFile) request.summary = output(*options.jsonFile, options.jsonToStdout());
    if (options.receiptFile) request.receipt = output(*options.receiptFile, options.receiptToStdout());

    const submission::Result r = submission::runSubmission(request);
    const validation::RunOutcome& outcome = r.outcome;
    if (options.kind < 0) {
        // The run refused by itself, with its own message box text.
        if (outcome.error) writeError(err, *outcome.error, outcome.errorReason);
        return kExitUsage;
    }
    if (r.notStarted) {
        writeError(err, r.failures.front().text, r.failures.front().reason);
        return kExitError;
    }
    if (r.stopped) return endInterrupted(err);

    // The report keeps its fixed lines; a file whose size does not
    // agree with its header is told here.
    for (const validation::Role role : validation::kRoles) {
        const validation::FileOutcome& f = role == validation::Role::Active ? outcome.active : outcome.exits;
        if (f.fileSize && !f.fileSize->agrees())
            err << "qvd-critica: aviso: " << listing::fileSizeWarning(f, role) << '\n';
    }
    if (!r.receiptWithheld.empty()) err << "qvd-critica: comprovante não gravado: " << r.receiptWithheld << '\n';

    // Failures to write the requested files are reported, but never hide the
    // run's own error line, which comes last. What never reached the
    // standard output is worded by what was meant to go there.
    for (const auto& f : r.failures) {
        if (!f.text.empty()) {
            writeError(err, f.text, f.reason);
            continue;
        }
        const char* what = options.detailsToStdout() ? "a listagem"
                         : options.jsonToStdout()    ? "o resumo JSON"
                         : options.receiptToStdout() ? "o comprovante"
                                                     : "o relatório";
        writeError(err, utf8ToCp1252(std::string("qvd-critica: não foi possível gravar ") + what + " na saída padrão"),
                   outBuffer.reason());
    }
    if (outcome.error) {
        // Where a record's checks raised it, before its reason and its text.
        if (outcome.errorPlace) err << "qvd-critica: local: " << listing::errorPlaceText(*outcome.errorPlace) << '\n';
        writeError(err, *outcome.error, outcome.errorReason);
    }
    err.flush();
    return r.status;
}

} // namespace ledra::cli
