// qvd-lote: the command line, the batch's workers, the resume and the join.
#include "batch/Lote.h"

#include "base/Error.h"
#include "base/Version.h"
#include "batch/Batch.h"
#include "cli/Critica.h"
#include "listing/FindingListing.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/FileIdentity.h"
#include "platform/Interrupt.h"
#include "platform/OutputClash.h"
#include "platform/OutputFile.h"
#include "platform/Processors.h"
#include "platform/ReadOnlyFile.h"
#include "platform/Regional.h"
#include "platform/Sha256.h"
#include "rulebook/Catalogue.h"
#include "rulebook/CatalogueIdentity.h"
#include "submission/Conference.h"
#include "submission/Submission.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace ledra::batch {
namespace fs = std::filesystem;
namespace {

using platform::cp1252ToUtf8;
using platform::pathTextUtf8;
using platform::utf8Text;

// Status 1 has no constant here: finished batches and joins return what batchStatus makes of the
// rows, and interrupted ones return the platform's status.
constexpr int kExitClean = 0, kExitUsage = 2, kExitError = 3;
// Bounds both the value accepted by --trabalhos and the number of workers chosen when the option
// is absent.
constexpr int kMostWorkers = 256;

struct Options {
    bool help = false, version = false;
    std::vector<std::string> folders;  // roots, or the parts with --juntar
    std::optional<std::string> manifest, output, catalog;
    // Zero means the option was not given; positiveNumber refuses a typed 0, so the two cannot be
    // confused. runBatch then derives the value from the processors.
    int workers = 0, threads = 0;
    std::int64_t listingLimit = listing::kDefaultListingLimit;
    bool resume = false, join = false;
    // partK 0 means the whole batch. SummaryFacts uses the same convention, which is how the join
    // recognises a summary that is not a part.
    int partK = 0, partN = 0;
};

// The whole text must be the number: "8x" stops from_chars before the end, "+8" is not accepted by
// it, and a value too large for int comes back as an error code. Each of these ends in the same
// UsageError, as does a number outside 1 to 'most'.
int positiveNumber(const std::string& option, std::string_view v, int most) {
    int n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n < 1 || n > most)
        throw UsageError("valor inválido para " + option + ": '" + std::string(v) + "' (use um número de 1 a "
                         + std::to_string(most) + ")");
    return n;
}

// Reads the arguments in one pass, then checks the combinations. Throws UsageError at the first
// problem; nothing on disk is touched here.
Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    std::set<std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0) {
            if (arg.empty()) throw UsageError("argumento vazio");
            if (arg[0] == '-') throw UsageError("opção desconhecida: '" + arg + "'");
            o.folders.push_back(arg);
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        // Splits at the first '=', so a value may itself contain one.
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        static const std::set<std::string> switches = {"--help", "--version", "--retomar", "--juntar"};
        static const std::set<std::string> valued = {"--manifesto", "--saida",           "--catalogo", "--trabalhos",
                                                     "--threads",   "--limite-detalhes", "--parte"};
        if (!switches.count(name) && !valued.count(name)) throw UsageError("opção desconhecida: '" + name + "'");
        // Repeating an option is refused rather than letting the last one win. The set is also
        // what the --juntar check consults below, since it knows options that were given with
        // their default value.
        if (!given.insert(name).second) throw UsageError("a opção " + name + " foi dada mais de uma vez");
        if (switches.count(name)) {
            if (value) throw UsageError("a opção " + name + " não leva valor");
            if (name == "--help") o.help = true;
            if (name == "--version") o.version = true;
            if (name == "--retomar") o.resume = true;
            if (name == "--juntar") o.join = true;
            continue;
        }
        if (!value) {
            if (i + 1 >= args.size()) throw UsageError("a opção " + name + " precisa de um valor");
            // The next argument is taken as the value whatever it looks like, even if it begins
            // with "--".
            value = args[++i];
        }
        if (value->empty()) throw UsageError("a opção " + name + " precisa de um valor não vazio");
        const std::string& v = *value;
        if (name == "--manifesto") o.manifest = v;
        else if (name == "--saida") o.output = v;
        else if (name == "--catalogo") o.catalog = v;
        else if (name == "--trabalhos") o.workers = positiveNumber(name, v, kMostWorkers);
        else if (name == "--threads") o.threads = positiveNumber(name, v, cli::Options::kMaxThreads);
        else if (name == "--limite-detalhes") {
            std::int64_t n = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            // Zero is a valid value here, meaning no limit, so positiveNumber cannot be used.
            if (ec != std::errc() || end != v.data() + v.size() || n < 0)
                throw UsageError("valor inválido para --limite-detalhes: '" + v + "' (use um número inteiro, 0 para sem limite)");
            o.listingLimit = n;
        } else if (name == "--parte") {
            const auto slash = v.find('/');
            if (slash == std::string::npos) throw UsageError("valor inválido para --parte: '" + v + "' (use K/N, com K de 1 a N)");
            // N is parsed first because it is the upper bound for K: "3/4" is accepted, "5/4" is
            // refused. N itself may go up to 1048576.
            o.partN = positiveNumber("--parte", std::string_view(v).substr(slash + 1), 1 << 20);
            o.partK = positiveNumber("--parte", std::string_view(v).substr(0, slash), o.partN);
        }
    }
    // Must come before the checks below, so that --help and --version work without --saida or
    // folders.
    if (o.help || o.version) return o;
    if (!o.output) throw UsageError("falta --saida PASTA, onde o lote grava seus arquivos");
    // With --juntar the positional arguments are the folders of the parts, and options that steer
    // a run are refused instead of being ignored without notice.
    if (o.join) {
        if (o.folders.empty()) throw UsageError("--juntar precisa das pastas das partes");
        for (const char* other : {"--manifesto", "--catalogo", "--trabalhos", "--threads", "--limite-detalhes", "--parte", "--retomar"})
            if (given.count(other)) throw UsageError(std::string("--juntar não usa ") + other);
        return o;
    }
    if (o.manifest && !o.folders.empty()) throw UsageError("dê as pastas do lote ou --manifesto, não ambos");
    if (!o.manifest && o.folders.empty()) throw UsageError("falta o que criticar: as pastas do lote ou --manifesto ARQUIVO");
    return o;
}

// Fields are zero-padded to a fixed width, largest unit first, so comparing these texts compares
// the times. runJoin relies on that for its earliest start and latest end.
std::string isoText(const DateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.date.year, t.date.month, t.date.day, t.hour, t.minute,
                  t.second);
    return buf;
}

// A failure of the batch itself (an output not written, a folder not read):
// the batch ends with it.
struct Failure {
    std::string text;    // UTF-8
    std::string reason;  // UTF-8; empty when none
};

// Exceptions carry CP1252 text, while Failure and the error stream use UTF-8.
Failure failureOf(const std::exception& e) { return {cp1252ToUtf8(e.what()), cp1252ToUtf8(reasonOf(e))}; }

// Writes the reason first and the failure itself last. The program's prefix is added only where
// the text does not already begin with it, because some messages are built with it and others not.
void writeFailure(std::ostream& err, const Failure& f) {
    if (!f.reason.empty()) err << "qvd-lote: motivo: " << f.reason << '\n';
    const bool named = f.text.rfind("qvd-lote: ", 0) == 0;
    err << (named ? "" : "qvd-lote: ") << f.text << '\n';
}

// Hashes in pieces of 1 MiB, so large tables are not held in memory. An open or read failure, or a
// file that ends before its initial size, gives an empty text; resumable refuses rows with empty
// table digests, so such a result cannot pass for a match.
std::string hexFileDigest(const platform::FilePath& path) {
    platform::ReadOnlyFile file;
    if (!file.open(path)) return {};
    const std::uint64_t size = file.size();
    platform::Sha256 h;
    std::vector<char> buffer(1 << 20);
    std::uint64_t at = 0;
    try {
        while (at < size) {
            const std::size_t n = file.readAt(at, buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - at)));
            if (n == 0) return {};
            h.update(buffer.data(), n);
            at += n;
        }
    } catch (const platform::ReadFailure&) {
        return {};
    }
    return platform::hexText(h.finish());
}

std::string nativeText(const fs::path& p) { return utf8Text(p); }

// The test seam of interrupts, never set in use:
// QVD_TEST_INTERRUPT=<point>[@<n>][:<interrupt>]. At the n-th time (1 when
// not said) any submission reaches the point ("walk", "commit", "written",
// as qvd-critica's), or at "lote" (every submission done, no lote.* written
// yet), the batch delivers that interrupt to itself, or with none named says
// "qvd-lote: teste: <point>" on stderr and waits for one from outside.
class InterruptSeam {
public:
    // The interrupt is cut off at the first ':' and the count at '@' in what remains: "commit@3"
    // sets point_ to "commit" and nth_ to 3, with no interrupt named. Without the variable point_
    // stays empty and reach returns at once.
    explicit InterruptSeam(std::ostream& err) : err_(err) {
        const char* seam = std::getenv("QVD_TEST_INTERRUPT");
        if (!seam) return;
        std::string s(seam);
        const auto colon = s.find(':');
        if (colon != std::string::npos) {
            interrupt_ = s.substr(colon + 1);
            s.resize(colon);
        }
        if (const auto at = s.find('@'); at != std::string::npos) {
            nth_ = std::atoi(s.c_str() + at + 1);
            s.resize(at);
        }
        point_ = s;
    }
    // Called by several workers at the same time. The atomic counter is shared by them, so the
    // n-th arrival is counted over the whole batch and a single thread acts on it. With no
    // interrupt named, that thread blocks until one arrives.
    void reach(std::string_view point) {
        if (point_.empty() || point != point_) return;
        if (++count_ != nth_) return;
        if (interrupt_) {
            platform::testing::deliverInterrupt(*interrupt_);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            err_ << "qvd-lote: teste: " << point << '\n' << std::flush;
        }
        while (!platform::interruptRequested().load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

private:
    std::ostream& err_;
    std::string point_;
    std::optional<std::string> interrupt_;
    int nth_ = 1;
    std::atomic<int> count_{0};
    std::mutex mutex_;
};

// The progress line: only on a terminal, redrawn as submissions end.
class Progress {
public:
    Progress(std::ostream& err, std::size_t total)
        : err_(err), total_(total), on_(platform::standardErrorIsTerminal() && total > 0),
          start_(std::chrono::steady_clock::now()) {}
    // Called by the workers as they end a submission, so the counters and the drawing share one
    // lock. on_ is fixed at construction and can be read before taking it.
    void done(std::int64_t records) {
        if (!on_) return;
        std::lock_guard<std::mutex> lock(mutex_);
        ++done_;
        records_ += records;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        // The speed counts the records of the rows passed in, including those of resumed
        // submissions, whose rows carry their stored counts.
        const auto perSecond = seconds > 0 ? static_cast<std::int64_t>(static_cast<double>(records_) / seconds) : 0;
        // Assumes the remaining submissions take the average time so far: 10 of 40 done in 60
        // seconds gives 60 / 10 * 30 = 180 seconds, shown as 0:03:00. done_ was raised above, so
        // it cannot be zero here.
        const auto left = static_cast<std::int64_t>(seconds / static_cast<double>(done_) * static_cast<double>(total_ - done_));
        char buf[160];
        // The carriage return redraws the same line, and the trailing spaces cover the end of a
        // slightly longer previous one.
        std::snprintf(buf, sizeof buf, "\rqvd-lote: %zu de %zu envios, %lld registros/s, faltam %lld:%02lld:%02lld  ", done_,
                      total_, static_cast<long long>(perSecond), static_cast<long long>(left / 3600),
                      static_cast<long long>(left / 60 % 60), static_cast<long long>(left % 60));
        err_ << buf << std::flush;
        drawn_ = true;
    }
    // Leaves the progress line so later messages start on their own. It takes no lock, so it must
    // run after the workers have been joined; a second call writes nothing.
    void end() {
        if (drawn_) err_ << '\n' << std::flush;
        drawn_ = false;
    }

private:
    std::ostream& err_;
    std::size_t total_, done_ = 0;
    std::int64_t records_ = 0;
    bool on_, drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
};

// What the workers share. runBatch fills it before starting the threads and does not change it
// afterwards, so it is read without a lock. The pointers refer to objects owned by runBatch or its
// caller, which outlive the pool.
struct Context {
    const Options* options = nullptr;
    fs::path output;              // --saida, native
    platform::FilePath catalogFolder;
    std::string catalogueSha256;
    const FormatSettings* formats = nullptr;
    int threads = 0;
    InterruptSeam* seam = nullptr;
};

// How a submission's turn ended. Done also covers one that could not be checked, whose row has
// status 3 and which does not stop the batch. Failed means an output could not be written, and
// makes the other workers take no more work. Stopped means an interrupt cut it short, leaving no
// new row file.
enum class Ended { Done, Resumed, Stopped, Failed };

struct Outcome {
    Row row;
    Ended ended = Ended::Done;
    std::vector<Failure> failures;
};

// Copies a finished run's results into the row, converting its CP1252 texts to UTF-8.
void fillFromRun(Row& row, const validation::RunOutcome& o, int status) {
    // Folds the run's status to three values: 0 and 1 are kept, and anything else becomes 3, "not
    // checked". sayRows counts on this.
    row.status = status == 0 || status == 1 ? status : 3;
    // The company list's cells are blank-padded to their width.
    const auto trim = [](const std::string& s) {
        // A cell made up of blanks has no last non-blank character, so it gives an empty text
        // instead of a substring with bad bounds.
        const auto end = s.find_last_not_of(' ');
        const auto begin = s.find_first_not_of(' ');
        return end == std::string::npos ? std::string() : cp1252ToUtf8(s.substr(begin, end - begin + 1));
    };
    row.companyCode = trim(o.codEmpresa);
    row.companyName = trim(o.nomeEmpresa);
    row.activeRecords = o.active.records;
    row.exitsRecords = o.exits.records;
    row.messages = static_cast<std::int64_t>(o.messages.size());
    // The counters of both files are added into one set of totals. byRule keeps table and field
    // apart, and gets a line only where the count is not zero.
    for (const validation::FileOutcome* f : {&o.active, &o.exits}) {
        row.birthMissing += f->prodSemDataNasc;
        row.birthAfter += f->nascMaior;
        for (const validation::FieldOutcome& field : f->fields) {
            row.nulls += field.erroNulo;
            row.domain += field.erroDom;
            if (field.erroNulo) row.byRule.push_back({cp1252ToUtf8(f->tableName), cp1252ToUtf8(field.name), "nulo", field.erroNulo});
            if (field.erroDom) row.byRule.push_back({cp1252ToUtf8(f->tableName), cp1252ToUtf8(field.name), "dominio", field.erroDom});
        }
        // The digests are those computed during the run itself. resumable later compares them with
        // the files on disk, and refuses a row that lacks either one.
        if (f->input && f->input->sha256) (f == &o.active ? row.activeSha256 : row.exitsSha256) = platform::hexText(*f->input->sha256);
    }
    // The catalogue this run actually used, which runBatch compares with the one it identified at
    // the start.
    if (o.catalogue) row.catalogueSha256 = platform::hexText(o.catalogue->digest);
    // A run-wide error takes precedence, with its place and reason appended. Otherwise, for status
    // 3, the errors of the two files are joined with "; ", active file first.
    if (o.error) {
        row.error = cp1252ToUtf8(*o.error);
        if (o.errorPlace) row.error += " (local: " + listing::errorPlaceText(*o.errorPlace) + ")";
        if (!o.errorReason.empty()) row.error += " (motivo: " + cp1252ToUtf8(o.errorReason) + ")";
    } else if (row.status == 3) {
        for (const validation::FileOutcome* f : {&o.active, &o.exits})
            for (const std::string& e : f->errors) row.error += (row.error.empty() ? "" : "; ") + cp1252ToUtf8(e);
    }
}

// Compares the submission with the receipt that came with it and stores the verdict in the row as
// "confere" or "difere". Every outcome except a full match or an interrupt counts as "difere",
// with the cause in receiptText. An interrupt sets the outcome to Stopped, and the caller then
// leaves without writing the row.
void checkTheReceipt(const Entry& e, const Context& ctx, Row& row, Outcome& result) {
    submission::ConferenceRequest request;
    request.receipt = *e.receipt;
    request.active = e.active;
    request.exits = e.exits;
    request.catalogFolder = ctx.catalogFolder;
    request.formats = ctx.formats;
    request.threads = ctx.threads;
    request.stop = &platform::interruptRequested();
    try {
        // The receipt is read once, and the same bytes are hashed and handed to the check. Reading
        // it twice could record the digest of one version and the verdict on another.
        std::string bytes = submission::readReceiptFile(*e.receipt);
        row.receiptSha256 = platform::hexText(platform::sha256(bytes));
        request.receiptBytes = std::move(bytes);
    } catch (const std::exception&) {
        // The check says it could not read it.
    }
    const submission::Conference c = submission::checkReceipt(request);
    using State = submission::Conference::State;
    switch (c.state) {
    case State::Stopped:
        result.ended = Ended::Stopped;
        return;
    case State::Refused:
        row.receiptState = "difere";
        row.receiptText = "comprovante recusado: " + pathTextUtf8(c.error);
        return;
    case State::Unreadable: {
        // The check words it for qvd-critica's stderr; the row is the batch's.
        std::string text = cp1252ToUtf8(c.error);
        // 13 is the length of "qvd-critica: ", prefix and space included; the two must change
        // together.
        if (text.rfind("qvd-critica: ", 0) == 0) text.erase(0, 13);
        row.receiptState = "difere";
        row.receiptText = text + (c.reason.empty() ? "" : " (motivo: " + cp1252ToUtf8(c.reason) + ")");
        return;
    }
    case State::NoVerdict:
        row.receiptState = "difere";
        row.receiptText = "não foi possível conferir: " + c.error;
        return;
    case State::Checked:
        break;
    }
    if (c.same()) {
        row.receiptState = "confere";
        return;
    }
    row.receiptState = "difere";
    // Builds one text from the areas that differ. Differences "a" and "b" under title T give "T:
    // a; b", the last semicolon being dropped, and areas are separated by " | ". sayRows passes
    // this text to differingAreas, so the layout matters beyond display.
    for (const listing::CheckArea& a : c.areas) {
        if (a.differences.empty()) continue;
        std::string text = pathTextUtf8(a.title) + ":";
        for (const std::string& d : a.differences) text += " " + pathTextUtf8(d) + ";";
        text.pop_back();
        row.receiptText += (row.receiptText.empty() ? "" : " | ") + text;
    }
}

// Whether a submission's outputs are complete for the same files, receipt
// and catalogue: its row, written last, says so, and what it names is there.
std::optional<Row> resumable(const Entry& e, const Context& ctx, const fs::path& folder) {
    const platform::FilePath rowPath = platform::FilePath::fromNative(folder / kRowFile);
    std::error_code ec;
    // The row is removed before a submission is run again and written after its other outputs, so
    // its absence means the work was not completed.
    if (!fs::is_regular_file(rowPath.native, ec)) return std::nullopt;
    Row row;
    try {
        // A row that cannot be read or parsed is treated as absent: the submission is run again
        // and no failure is reported.
        row = rowFromJson(readWholeFile(rowPath, "a linha do envio"));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Cheap comparisons come first. The shown names are compared as well as the digests, because
    // the stored row goes into the new summary and would otherwise name old paths. A different
    // listing limit also forces a new run, since it changes what the listing file holds.
    if (row.id != e.id || row.kind != e.kind || row.catalogueSha256 != ctx.catalogueSha256
        || row.listingLimit != ctx.options->listingLimit || row.activeSha256.empty()
        || row.exitsSha256.empty() || row.activeFile != e.activeShown || row.exitsFile != e.exitsShown
        || row.receiptFile != e.receiptShown)
        return std::nullopt;
    // Checks that the outputs named by the row exist, not what they contain.
    for (const std::string& name : row.outputs)
        if (!fs::is_regular_file(folder / platform::FilePath::fromUtf8(name).native, ec)) return std::nullopt;
    if (e.receipt) {
        std::string bytes;
        try {
            bytes = submission::readReceiptFile(*e.receipt);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        // A receipt that was replaced under the same name changes the verdict, so its contents are
        // compared too.
        if (row.receiptSha256 != platform::hexText(platform::sha256(bytes))) return std::nullopt;
    }
    // Left for last because it reads both tables in full. If the first digest differs, the second
    // file is not read.
    if (hexFileDigest(e.active) != row.activeSha256 || hexFileDigest(e.exits) != row.exitsSha256) return std::nullopt;
    return row;
}

// Takes one entry from listing to finished outputs: resume check, folder, clash check, run,
// receipt, and finally the row. Problems of the submission itself go into the row with status 3;
// problems in writing outputs go into failures and end the batch. Several workers run it at once,
// each on its own entry.
Outcome runOne(const Entry& e, const Context& ctx) {
    Outcome result;
    Row& row = result.row;
    row.id = e.id;
    row.kind = e.kind;
    row.activeFile = e.activeShown;
    row.exitsFile = e.exitsShown;
    row.receiptFile = e.receiptShown;
    // The listing already found this submission incomplete. It gets a row in the summary but no
    // folder, and row.folder stays empty.
    if (!e.error.empty()) {
        row.status = 3;
        row.error = e.error;
        return result;
    }
    const fs::path folder = ctx.output / platform::FilePath::fromUtf8(e.outputFolder).native;
    row.folder = e.outputFolder;
    if (ctx.options->resume) {
        if (std::optional<Row> done = resumable(e, ctx, folder)) {
            // The folder comes from the present listing, not from the stored row, so the summary's
            // paths fit this batch.
            done->folder = e.outputFolder;
            result.row = std::move(*done);
            result.ended = Ended::Resumed;
            return result;
        }
    }
    const auto path = [&](const char* name) { return nativeText(folder / name); };
    try {
        std::error_code ec;
        // create_directories reports no error when the folder is already there, so rerunning into
        // the same output works.
        fs::create_directories(folder, ec);
        if (ec)
            throw Error(platform::utf8ToCp1252("qvd-lote: não foi possível criar a pasta '" + pathTextUtf8(nativeText(folder)) + "'"),
                        platform::utf8ToCp1252(ec.message()));
        // A row left by an earlier batch must not vouch for outputs this
        // one is about to replace.
        fs::remove(folder / kRowFile, ec);
        // Removing a file that does not exist is not an error, so a first run passes here.
        if (ec)
            throw Error(platform::utf8ToCp1252("qvd-lote: não foi possível remover '" + pathTextUtf8(path(kRowFile)) + "'"),
                        platform::utf8ToCp1252(ec.message()));
    } catch (const std::exception& x) {
        result.failures.push_back(failureOf(x));
        result.ended = Ended::Failed;
        return result;
    }

    // No output may write over a file the submission reads (a receipt
    // beside the tables, when --saida leads back to them).
    std::vector<std::optional<platform::OutputTarget>> outputs;
    for (const char* name : {kListingFile, kReportFile, kSummaryFile, kReceiptFile, kRowFile})
        outputs.push_back(platform::outputTarget(path(name)));
    // The files read are the two tables, the receipt if there is one, and the catalogue's files.
    // The comparison uses file identities rather than path texts, since one file can be reached by
    // different paths.
    std::vector<std::optional<platform::FileIdentity>> read = {platform::fileIdentity(nativeText(e.active.native)),
                                                               platform::fileIdentity(nativeText(e.exits.native))};
    if (e.receipt) read.push_back(platform::fileIdentity(nativeText(e.receipt->native)));
    for (const char* name : validation::kCatalogueFolderFiles)
        read.push_back(platform::fileIdentity(nativeText(ctx.catalogFolder.native / name)));
    // Treated as a problem of this submission alone: it gets a status 3 row for the summary and
    // the batch goes on.
    if (platform::firstOutputClash(outputs, read)) {
        row.status = 3;
        row.error = "as saídas do envio em '" + pathTextUtf8(nativeText(folder))
                    + "' gravariam sobre os arquivos que ele lê; nada foi criticado nem gravado";
        return result;
    }

    // The request keeps a pointer to this clock, so it has to live until runSubmission returns.
    const platform::SystemClock clock;
    submission::Request request;
    request.input.kind = e.kind;
    request.input.activePath = e.active;
    request.input.exitsPath = e.exits;
    request.env.catalogFolder = ctx.catalogFolder;
    request.env.formats = ctx.formats;
    request.env.clock = &clock;
    request.env.threads = ctx.threads;
    request.env.stop = &platform::interruptRequested();
    // Without the digests the row would lack the table hashes, and resumable would refuse it every
    // time.
    request.env.hashes = true;
    request.listing = submission::Output::file(path(kListingFile));
    request.listingFormat = listing::ListingFormat::Csv;
    request.listingLimit = ctx.options->listingLimit;
    request.report = submission::Output::file(path(kReportFile));
    request.summary = submission::Output::file(path(kSummaryFile));
    request.receipt = submission::Output::file(path(kReceiptFile));
    InterruptSeam* seam = ctx.seam;
    request.checkpoint = [seam](std::string_view point) { seam->reach(point); };

    const submission::Result r = submission::runSubmission(request);
    // Returns before the row is written, so --retomar will run this submission again.
    if (r.stopped) {
        result.ended = Ended::Stopped;
        return result;
    }
    // An output that could not be written is a failure of the batch, for instance a full disk,
    // that would likely hit the next submissions too. The caller stops handing out work.
    if (!r.failures.empty()) {
        for (const submission::OutputFailure& f : r.failures)
            result.failures.push_back({cp1252ToUtf8(f.text), cp1252ToUtf8(f.reason)});
        result.ended = Ended::Failed;
        return result;
    }
    fillFromRun(row, r.outcome, r.status);
    row.listingLimit = ctx.options->listingLimit;
    row.outputs = {kReportFile, kSummaryFile, kListingFile};
    // The row lists the receipt only when one was written, because resumable requires the listed
    // outputs to exist.
    if (r.receiptWithheld.empty()) {
        row.outputs.push_back(kReceiptFile);
    } else {
        // A receipt of an earlier batch must not stand beside this run's
        // outputs.
        std::error_code ec;
        fs::remove(folder / kReceiptFile, ec);
    }
    if (e.receipt) {
        checkTheReceipt(e, ctx, row, result);
        if (result.ended == Ended::Stopped) return result;
    }
    // An interrupt that arrives after the outputs were written but before the row still counts as
    // unfinished; the work is repeated on resume.
    if (platform::interruptRequested().load()) {
        result.ended = Ended::Stopped;
        return result;
    }
    try {
        // Written last, since its presence is what tells a later --retomar that the folder is
        // complete.
        platform::writeWholeFile(path(kRowFile), rowJson(row));
    } catch (const std::exception& x) {
        result.failures.push_back(failureOf(x));
        result.ended = Ended::Failed;
    }
    return result;
}

// Writes lote.csv, lote.html and lote.json, each complete or not at all;
// false (the failure said) when one could not be written. lote.json comes
// last: the join reads it, and it is there only beside the other two.
bool writeSummary(const fs::path& folder, const SummaryFacts& facts, const std::vector<Row>& rows, std::ostream& err) {
    // Each document goes to its file as it is made, the file put in place
    // once complete.
    using Writer = void (*)(std::ostream&, const SummaryFacts&, const std::vector<Row>&);
    // The CSV writer takes only the rows, so a lambda without captures adapts it to the common
    // function pointer type. The order of this table is the order of writing.
    const std::pair<const char*, Writer> files[] = {
        {"lote.csv", [](std::ostream& out, const SummaryFacts&, const std::vector<Row>& r) { writeSummaryCsv(out, r); }},
        {"lote.html", writeSummaryHtml},
        {"lote.json", writeSummaryJson}};
    for (const auto& [name, write] : files) {
        // An interrupt returns true, because nothing failed to be written. Callers must therefore
        // test the interrupt flag after a true result before they report success, as both do.
        if (platform::interruptRequested().load()) return true;
        try {
            platform::OutputFile file(nativeText(folder / name));
            write(file.stream(), facts, rows);
            // Tested again between writing and commit, since making a long document takes time.
            // Leaving here destroys the OutputFile without committing it.
            if (platform::interruptRequested().load()) return true;
            file.commit();
        } catch (const std::exception& x) {
            writeFailure(err, failureOf(x));
            return false;
        }
    }
    return true;
}

// Says why the batch ended and supplies the exit status. Both the join and the batch return
// through it when an interrupt was seen.
int endInterrupted(std::ostream& err) {
    err << "qvd-lote: lote interrompido (" << platform::interruptName()
        << "); os envios já gravados estão completos, e --retomar continua de onde parou\n"
        << std::flush;
    return platform::interruptExitStatus();
}

// Problems go to err, one line per submission, and the totals go to out. One submission can count
// twice, as having findings and as having a receipt that differs, so the receipts are totalled
// apart from the three status counts.
void sayRows(const std::vector<Row>& rows, std::size_t resumed, std::ostream& out, std::ostream& err,
             const fs::path& folder) {
    std::size_t clean = 0, findings = 0, errors = 0, differ = 0;
    for (const Row& r : rows) {
        (r.status == 0 ? clean : r.status == 1 ? findings : errors) += 1;
        if (r.receiptState == "difere") ++differ;
        if (r.status == 3) err << "qvd-lote: " << r.id << ": não criticado: " << r.error << '\n';
        if (r.receiptState == "difere")
            err << "qvd-lote: " << r.id << ": o comprovante não confere (difere: " << differingAreas(r.receiptText)
                << "; cada diferença em lote.csv)\n";
    }
    out << "Lote: " << rows.size() << " envios: " << clean << " limpos, " << findings << " com ocorrências, " << errors
        << " não criticados; " << differ << " comprovantes não conferem";
    if (resumed) out << "; " << resumed << " retomados de uma execução anterior";
    out << "\nResumo: " << pathTextUtf8(nativeText(folder / "lote.html")) << '\n' << std::flush;
}

std::string readText(const fs::path& file) {
    return readWholeFile(platform::FilePath::fromNative(file), "o resumo do lote");
}

// Merges the lote.json of the parts into one summary without checking any submission again. The
// parts must come from the same listing and the same catalogue, be complete from 1 to N, and not
// repeat; otherwise the usage status is returned before the target folder is created. parseOptions
// ensures there is at least one folder.
int runJoin(const Options& o, std::ostream& out, std::ostream& err) {
    const fs::path target = platform::FilePath::fromUtf8(*o.output).native;
    std::error_code ec;
    // Resolved to one canonical form so it can be compared with each part's folder and used for
    // relative paths. The weak variant is needed because the target may not exist yet.
    const fs::path targetWhole = fs::weakly_canonical(fs::absolute(target, ec), ec);
    SummaryFacts facts;
    std::vector<Row> rows;
    std::map<int, std::string> parts;  // k -> folder as given
    int n = 0;
    for (const std::string& partUtf8 : o.folders) {
        const fs::path part = platform::FilePath::fromUtf8(partUtf8).native;
        const std::string shown = pathTextUtf8(partUtf8);
        ReadSummary s;
        try {
            // An Error, which readWholeFile throws when the file cannot be read, ends with status
            // 3. Other exceptions, such as those for contents that do not parse, count as wrong
            // input and end with status 2.
            s = readSummaryJson(readText(part / "lote.json"));
        } catch (const Error& x) {
            writeFailure(err, failureOf(x));
            return kExitError;
        } catch (const std::exception& x) {
            err << "qvd-lote: '" << shown << "/lote.json': " << x.what() << '\n';
            return kExitUsage;
        }
        // A batch run without --parte already covers its whole listing, and so does the result of
        // an earlier join, which clears partK.
        if (s.facts.partK == 0) {
            err << "qvd-lote: '" << shown << "' não é uma parte de um lote (foi criticado sem --parte)\n";
            return kExitUsage;
        }
        // The first part sets the reference for the source, the digest, the number of parts and
        // the catalogue; later ones are compared with it.
        if (parts.empty()) {
            facts = s.facts;
            n = s.facts.partN;
        } else if (s.facts.source != facts.source || s.facts.digest != facts.digest || s.facts.partN != n) {
            err << "qvd-lote: '" << shown << "' é parte de outro lote que '" << pathTextUtf8(parts.begin()->second) << "'\n";
            return kExitUsage;
        } else if (s.facts.catalogueSha256 != facts.catalogueSha256) {
            err << "qvd-lote: '" << shown << "' foi criticada com outro catálogo que '" << pathTextUtf8(parts.begin()->second) << "'\n";
            return kExitUsage;
        }
        // Keyed by part number, so the same part given twice is noticed even under different
        // folder names.
        if (const auto [at, fresh] = parts.emplace(s.facts.partK, partUtf8); !fresh) {
            err << "qvd-lote: a parte " << s.facts.partK << " de " << n << " foi dada duas vezes: '" << pathTextUtf8(at->second)
                << "' e '" << shown << "'\n";
            return kExitUsage;
        }
        // The joined batch spans from the earliest start to the latest end. Duration is the
        // longest part, not the sum, as parts may run side by side: 100 and 140 seconds give 140.
        facts.startedAt = std::min(facts.startedAt, s.facts.startedAt);
        facts.endedAt = std::max(facts.endedAt, s.facts.endedAt);
        facts.seconds = std::max(facts.seconds, s.facts.seconds);
        const fs::path partWhole = fs::weakly_canonical(fs::absolute(part, ec), ec);
        // Compared in canonical form, so a different spelling of the same folder is caught before
        // its lote.json would be replaced.
        if (partWhole == targetWhole) {
            err << "qvd-lote: --saida '" << pathTextUtf8(*o.output) << "' é a pasta da parte '" << shown
                << "', cujo lote.json o resumo juntado substituiria\n";
            return kExitUsage;
        }
        // The joined summary points to outputs left in the parts' folders. With target /x/resumo
        // and part /x/p1 this is "../p1", and a row's folder "lote1/a" becomes "../p1/lote1/a".
        std::string relative = slashedUtf8(partWhole.lexically_relative(targetWhole));
        if (relative.empty()) relative = ".";
        facts.joinedParts.push_back(relative);
        for (Row& r : s.rows) {
            // Rows without a folder belong to submissions that have no outputs, so there is no
            // path to rewrite.
            if (!r.folder.empty()) r.folder = relative == "." ? r.folder : relative + "/" + r.folder;
            rows.push_back(std::move(r));
        }
    }
    // Part numbers are distinct keys here, so finding each number from 1 to n shows that none is
    // missing.
    for (int k = 1; k <= n; ++k)
        if (!parts.count(k)) {
            err << "qvd-lote: falta a parte " << k << " de " << n << "\n";
            return kExitUsage;
        }
    // Restores the order of an undivided batch, and puts equal identifiers side by side so that
    // the next loop finds them by comparing neighbours.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i].id == rows[i - 1].id) {
            err << "qvd-lote: o envio '" << rows[i].id << "' está em mais de uma parte\n";
            return kExitUsage;
        }
    // The result is a whole batch, so it must not carry the part numbers copied from the first
    // part; with partK 0 it is refused if given to a join itself.
    facts.partK = facts.partN = 0;
    std::sort(facts.joinedParts.begin(), facts.joinedParts.end());
    fs::create_directories(target, ec);
    if (ec) {
        writeFailure(err, {"não foi possível criar a pasta '" + pathTextUtf8(*o.output) + "'", ec.message()});
        return kExitError;
    }
    // True may also mean an interrupt stopped the writing, so the flag is tested next, before the
    // totals are announced.
    if (!writeSummary(target, facts, rows, err)) return kExitError;
    if (platform::interruptRequested().load()) return endInterrupted(err);
    sayRows(rows, 0, out, err, target);
    return batchStatus(rows);
}

// Lists the submissions, fixes the catalogue and the output folder, runs the workers, and writes
// the summary once they have finished. An early return leaves no new lote.* files, while
// submissions already completed keep their row files for --retomar.
int runBatch(const Options& o, std::ostream& out, std::ostream& err) {
    const auto wallStart = std::chrono::steady_clock::now();
    const platform::SystemClock clock;
    const std::string startedAt = isoText(clock.now());
    const fs::path output = platform::FilePath::fromUtf8(*o.output).native;

    Listing listing;
    try {
        // The output folder is passed so the walk skips it when it lies below one of the roots.
        listing = o.manifest ? readManifest(*o.manifest) : listFolders(o.folders, *o.output);
    } catch (const UsageError& x) {
        err << "qvd-lote: " << x.what() << "\nqvd-lote: use --help para ver as opções.\n";
        return kExitUsage;
    } catch (const std::exception& x) {
        writeFailure(err, failureOf(x));
        return kExitError;
    }
    std::vector<Entry> entries;
    // The part is chosen after the full listing is made, so listing.digest describes the whole
    // batch and comes out equal in its parts. runJoin depends on that to recognise them.
    for (Entry& e : listing.entries)
        if (o.partK == 0 || inPart(e.id, o.partK, o.partN)) entries.push_back(std::move(e));

    // Built just to ask catalogueFolderOf for the folder, so the default when --catalogo is absent
    // is decided in one place.
    cli::Options cliOptions;
    cliOptions.catalogFolder = o.catalog;
    const FormatSettings formats = platform::systemFormatSettings();
    Context ctx;
    ctx.options = &o;
    ctx.output = output;
    ctx.catalogFolder = platform::FilePath::fromUtf8(cli::catalogueFolderOf(cliOptions));
    ctx.formats = &formats;
    SummaryFacts facts;
    facts.source = listing.source;
    facts.digest = listing.digest;
    facts.partK = o.partK;
    facts.partN = o.partN;
    facts.startedAt = startedAt;
    try {
        const validation::CatalogueIdentity id = validation::catalogueIdentity(ctx.catalogFolder);
        // The digest is taken once, before any submission runs. It is what resumable compares
        // stored rows with, and what the finished rows are checked against at the end.
        ctx.catalogueSha256 = platform::hexText(id.digest);
        facts.catalogueSha256 = ctx.catalogueSha256;
        if (id.label) facts.catalogueLabel = cp1252ToUtf8(*id.label);
    } catch (const std::exception& x) {
        writeFailure(err, failureOf(x));
        return kExitError;
    }
    // Nothing of the batch's own may replace a catalogue file.
    {
        std::vector<std::optional<platform::OutputTarget>> outs;
        for (const char* name : {"lote.json", "lote.csv", "lote.html"}) outs.push_back(platform::outputTarget(nativeText(output / name)));
        std::vector<std::optional<platform::FileIdentity>> read;
        for (const char* name : validation::kCatalogueFolderFiles)
            read.push_back(platform::fileIdentity(nativeText(ctx.catalogFolder.native / name)));
        // Tested before the output folder is created, so a refusal leaves the disk as it was.
        if (platform::firstOutputClash(outs, read)) {
            err << "qvd-lote: --saida '" << pathTextUtf8(*o.output) << "' gravaria sobre o catálogo; nada foi criticado nem gravado\n";
            return kExitUsage;
        }
    }
    std::error_code ec;
    fs::create_directories(output, ec);
    if (ec) {
        writeFailure(err, {"não foi possível criar a pasta '" + pathTextUtf8(*o.output) + "'", ec.message()});
        return kExitError;
    }

    const int processors = platform::usableProcessors();
    // No more workers than submissions; the processors are shared among
    // the workers there are.
    const int workers = std::max(1, std::min<int>(o.workers ? o.workers : processors,
                                                  static_cast<int>(std::min<std::size_t>(entries.size(), kMostWorkers))));
    // With 8 processors, 3 submissions and no options there are min(8, 3) = 3 workers with 8 / 3 =
    // 2 threads each. The lower bound of one worker also covers an empty listing, and the lower
    // bound of one thread covers more workers than processors.
    ctx.threads = o.threads ? o.threads : std::max(1, processors / workers);
    InterruptSeam seam(err);
    ctx.seam = &seam;

    // Sized before the threads start, so a worker writes to its own element without a lock and the
    // vector is not reallocated under the others.
    std::vector<Outcome> outcomes(entries.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    Progress progress(err, entries.size());
    const auto work = [&] {
        for (;;) {
            // Tested before taking an entry. Workers busy with a submission carry on with it, so a
            // failure elsewhere does not cut it off midway.
            if (failed.load() || platform::interruptRequested().load()) return;
            // The atomic increment gives each index to one worker, and faster workers simply take
            // more entries. An index past the end means the list is used up.
            const std::size_t i = next.fetch_add(1);
            if (i >= entries.size()) return;
            outcomes[i] = runOne(entries[i], ctx);
            if (outcomes[i].ended == Ended::Failed) failed.store(true);
            progress.done(outcomes[i].row.activeRecords + outcomes[i].row.exitsRecords);
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works as well; with one worker no thread is created.
    for (int w = 1; w < workers; ++w) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    progress.end();

    // After the join the outcomes can be read without locks. The interrupt is tested first,
    // because entries not taken have empty outcomes that must not reach a summary.
    if (platform::interruptRequested().load()) return endInterrupted(err);
    bool anyFailure = false;
    // Failures are reported here, in the order of the listing, rather than by the workers, whose
    // messages would mix with the progress line.
    for (const Outcome& oc : outcomes)
        for (const Failure& f : oc.failures) {
            writeFailure(err, f);
            anyFailure = true;
        }
    if (anyFailure || failed.load()) {
        err << "qvd-lote: lote encerrado: uma saída não pôde ser gravada; os envios já gravados estão completos\n";
        return kExitError;
    }
    std::vector<Row> rows;
    std::size_t resumed = 0;
    for (Outcome& oc : outcomes) {
        if (oc.ended == Ended::Resumed) ++resumed;
        // Past the checks above, the entries were all taken and ended as Done or Resumed, so the
        // rows are complete and keep the listing's order by identifier.
        rows.push_back(std::move(oc.row));
    }
    // The summary names one catalogue: a run that read another (the files
    // replaced while the batch ran) would be misreported by it.
    for (const Row& r : rows)
        if (!r.catalogueSha256.empty() && r.catalogueSha256 != ctx.catalogueSha256) {
            err << "qvd-lote: o catálogo em '" << pathTextUtf8(utf8Text(ctx.catalogFolder.native))
                << "' mudou durante o lote (o envio " << r.id << " foi criticado com outro); nenhum resumo foi gravado, "
                << "e --retomar critica de novo os envios do catálogo antigo\n";
            return kExitError;
        }
    // The last point where an interrupt can be provoked: submissions are finished and the summary
    // is not yet begun.
    seam.reach("lote");
    if (platform::interruptRequested().load()) return endInterrupted(err);
    facts.endedAt = isoText(clock.now());
    // Elapsed time comes from the steady clock, so a change of the system's time during the batch
    // does not distort it; startedAt and endedAt use the system clock.
    facts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (!writeSummary(output, facts, rows, err)) return kExitError;
    if (platform::interruptRequested().load()) return endInterrupted(err);
    sayRows(rows, resumed, out, err, output);
    return batchStatus(rows);
}

} // namespace

// Option names, the default of 1000 and the exit statuses are typed out in the text, so a change
// in parseOptions, in kDefaultListingLimit or in the statuses has to be repeated here by hand.
std::string helpText() {
    return "Uso: qvd-lote [opções] --saida PASTA PASTA...\n"
           "     qvd-lote [opções] --saida PASTA --manifesto ARQUIVO\n"
           "     qvd-lote --juntar --saida PASTA PARTE...\n"
           "\n"
           "Critica muitos envios de uma vez, em paralelo, e grava um resumo do lote\n"
           "(lote.csv, lote.json e lote.html) em --saida, e em uma pasta por envio\n"
           "relatorio.txt, resumo.json, ocorrencias.csv e comprovante.json.\n"
           "\n"
           "Nas pastas (procuradas em todas as subpastas), um envio é o par de arquivos\n"
           "de um tipo: AT_SOB e SA_SOB, AT_MOR e SA_MOR, AT_INV e SA_INV, BE_REN e\n"
           "SB_REN, com extensão .DBF (maiúsculas ou minúsculas). Um comprovante.json ao\n"
           "lado (comprovante-<tipo>.json numa pasta com mais de um tipo) é conferido.\n"
           "\n"
           "Opções:\n"
           "  --saida PASTA            onde gravar o lote (obrigatória)\n"
           "  --manifesto ARQUIVO      CSV com identificador,tipo,ativos,saidas,comprovante\n"
           "  --catalogo PASTA         pasta do catálogo de regras (padrão: a do programa)\n"
           "  --trabalhos N            envios criticados ao mesmo tempo (padrão: os\n"
           "                           processadores que o programa pode usar)\n"
           "  --threads N              threads de cada crítica (padrão: processadores /\n"
           "                           trabalhos, ao menos 1)\n"
           "  --limite-detalhes N      linhas de ocorrencias.csv por campo e regra\n"
           "                           (padrão 1000; 0 para sem limite)\n"
           "  --retomar                pula os envios já gravados por completo para os\n"
           "                           mesmos arquivos e o mesmo catálogo\n"
           "  --parte K/N              só a parte K de N do lote (para várias máquinas)\n"
           "  --juntar                 junta as pastas das partes em um só resumo\n"
           "  --help                   mostra esta ajuda\n"
           "  --version                mostra a versão\n"
           "\n"
           "Status de saída: 0 todos limpos; 1 ocorrências ou comprovante que não confere;\n"
           "2 uso incorreto; 3 algum envio não pôde ser criticado ou uma saída não pôde ser\n"
           "gravada; 128 + o sinal quando interrompido.\n";
}

// The program's entry point behind main's arguments. Usage errors from parsing are answered here
// with status 2, and runJoin and runBatch handle the ones they expect themselves.
int runLote(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options o;
    try {
        o = parseOptions(args);
    } catch (const UsageError& e) {
        err << "qvd-lote: " << e.what() << "\nqvd-lote: use --help para ver as opções.\n";
        return kExitUsage;
    }
    // Tested before --version, so when both are given the help is what appears.
    if (o.help) {
        out << helpText();
        return kExitClean;
    }
    if (o.version) {
        out << "qvd-lote " << programVersion() << '\n';
        return kExitClean;
    }
    return o.join ? runJoin(o, out, err) : runBatch(o, out, err);
}

} // namespace ledra::batch
