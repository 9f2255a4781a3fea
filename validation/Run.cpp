#include "validation/Run.h"

#include "dbf/DbfTable.h"
#include "base/Error.h"
#include "platform/ReadOnlyFile.h"
#include "platform/Sha256.h"
#include "rulebook/CatalogueIdentity.h"
#include "rulebook/ValueText.h"
#include "validation/CompanyChecks.h"
#include "validation/FieldChecks.h"
#include "validation/RecordChecks.h"
#include "validation/RecordWalk.h"
#include "validation/RulePlan.h"
#include "validation/ReportBlock.h"
#include "validation/RunContext.h"
#include "validation/StructureCheck.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace ledra::validation {

// A file whose size fact was never recorded is not rejected for that alone; a blank path already
// fails on `given`.
bool RunOutcome::clean() const {
    if (!completed || error || !messages.empty()) return false;
    for (const FileOutcome* f : {&active, &exits}) {
        if (!f->given || !f->valid || f->records == 0) return false;
        if (f->prodSemDataNasc != 0 || f->nascMaior != 0) return false;
        // A file cut short (or grown) past its header is no clean file,
        // however clean the records it still holds.
        if (f->fileSize && !f->fileSize->agrees()) return false;
        for (const auto& fld : f->fields)
            if (fld.erroNulo != 0 || fld.erroDom != 0) return false;
    }
    return true;
}

namespace {

const char* const kNoKindMessage = "\xC9 necess\xE1rio especificar o tipo de arquivo a ser criticado !";
const std::string kRule(80, '=');

// The clock's time, kept in the outcome when there is one.
std::string timeStamp(const platform::Clock& clock, const FormatSettings& fs,
                      std::optional<DateTime>* kept) {
    const DateTime now = clock.now();
    if (kept) *kept = now;
    return formatDateTime(now, fs);
}

// records: of each role's file, as its walk counted them.
void escreveFechamento(RunContext& ctx, const platform::Clock& clock, CompanyList& companies,
                       const std::array<std::int32_t, kRoles.size()>& records) {
    auto notice = [&](const char* text, FileOutcome* file) {
        ctx.host.appendLine(kRule);
        ctx.host.appendLine("");
        ctx.host.appendLine(text);
        ctx.host.appendLine("");
        if (file) file->notice = text;
    };
    if (records[0] == 0)
        notice("Arquivo de Ativos vazio, n\xE3o selecionado ou inv\xE1lido.", ctx.outcome ? &ctx.outcome->active : nullptr);
    if (records[1] == 0)
        notice("Arquivo de Sa\xED""das vazio, n\xE3o selecionado ou inv\xE1lido.", ctx.outcome ? &ctx.outcome->exits : nullptr);
    ctx.host.setProgress(90);
    companies.table().CheckUnchanged();
    companies.close();
    ctx.host.appendLine("");
    ctx.host.appendLine("Fim do processamento: "
                        + timeStamp(clock, ctx.formats, ctx.outcome ? &ctx.outcome->endedAt : nullptr));
}

// What the outcome says of a file's counts: the same on every way out of
// its walk, an error's included.
void fillFileOutcome(RunContext& ctx, const FileCounts& counts, FileOutcome& out) {
    out.records = counts.records;
    out.valid = ctx.arquivoValido;
    out.structureOk = ctx.estruturaOk;
    out.fields.clear();
    for (const StructureRow* row : ctx.catalogue.structureRows(ctx.role)) {
        const FieldCounts n = countsOf(counts, ctx.catalogue, ctx.role, *row);
        out.fields.push_back({row->campoTrim, row->ordem.value_or(0), n.erroNulo, n.erroDom});
    }
    out.prodSemDataNasc = counts.prodSemDataNasc;
    out.nascMaior = ctx.role == Role::Active ? counts.nascMaiorInicio : counts.nascMaiorEvento;
}

// The SHA-256 of an input, worked out on a thread of its own while its
// records are walked: one sequential pass through the walk's own open file
// (so both read the same pages, and the hash costs no read of its own), to
// the size fixed at the open. The walk's threads read ranges and may stop
// early; the pass goes on to the end regardless. Leaving the scope without
// finish() abandons the pass.
class InputHash {
public:
    InputHash() = default;
    InputHash(const InputHash&) = delete;
    InputHash& operator=(const InputHash&) = delete;
    ~InputHash() {
        abandoned_.store(true);
        if (thread_.joinable()) thread_.join();
    }

    // runStop: the run's own stop, which ends the pass too.
    void start(const dbf::DbfTable& table, const std::atomic<bool>* runStop) {
        thread_ = std::thread([this, &table, runStop] {
            try {
                digest_ = hashTableFile(table, [this, runStop] {
                    return abandoned_.load(std::memory_order_relaxed)
                           || (runStop && runStop->load(std::memory_order_relaxed));
                });
            } catch (...) {
                error_ = std::current_exception();
            }
        });
    }
    bool started() const { return thread_.joinable(); }

    // Waits for the pass to end; throws what ended it early (a read error,
    // the file changed, RunStopped).
    platform::Sha256Digest finish(const RunContext& ctx) {
        thread_.join();
        if (error_) std::rethrow_exception(error_);
        ctx.checkStop();
        return digest_;
    }

private:
    std::thread thread_;
    std::atomic<bool> abandoned_{false};
    platform::Sha256Digest digest_{};
    std::exception_ptr error_;
};

// The exits file's SHA-256 begun while the active file is still walked, so
// that a run with hashes takes the time of its larger input's pass, not of
// both passes in turn. The pass reads through an open of its own, made at the
// run's start and shared with readers like the table's; its digest is taken
// only when the table later opens the same bytes: the same size and last
// write time, and the name still leading to the file this pass reads (the
// table's own check after its walk then covers both). Anything else (no such
// file yet, a file changed in between, a read that fails) leaves the digest
// to the table's own pass, and every error to the table's open and walk, in
// their order.
class EarlyHash {
public:
    EarlyHash() = default;
    EarlyHash(const EarlyHash&) = delete;
    EarlyHash& operator=(const EarlyHash&) = delete;
    ~EarlyHash() { abandon(); }

    void start(const platform::FilePath& path, const std::atomic<bool>* runStop) {
        if (!file_.open(path) || !(stamp_ = file_.stamp())) {
            file_.close();
            return;
        }
        try {
            thread_ = std::thread([this, runStop] { pass(runStop); });
        } catch (const std::system_error&) {
            file_.close();  // no thread to be had: the table's own pass does it
        }
    }

    // Whether the pass reads the bytes `table` opened; if not it is given up.
    bool adopt(const dbf::DbfTable& table) {
        if (!thread_.joinable()) return false;
        const auto opened = table.StampAtOpen();
        const auto named = file_.stateByName();
        if (!opened || !(*opened == *stamp_) || !named || !named->sameFile) {
            abandon();
            return false;
        }
        return true;
    }

    // The digest of an adopted pass, once it has ended; none when it could
    // not read the file to its end as it was.
    std::optional<platform::Sha256Digest> finish() {
        if (thread_.joinable()) thread_.join();
        const auto now = file_.stamp();
        file_.close();
        if (!done_ || !now || !(*now == *stamp_)) return std::nullopt;
        return digest_;
    }

private:
    void pass(const std::atomic<bool>* runStop) {
        try {
            platform::Sha256 hash;
            std::vector<char> buffer(std::size_t{1} << 20);
            for (std::uint64_t at = 0; at < stamp_->size;) {
                if (abandoned_.load(std::memory_order_relaxed)
                    || (runStop && runStop->load(std::memory_order_relaxed)))
                    return;
                const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), stamp_->size - at));
                const std::size_t got = file_.readAt(at, buffer.data(), want);
                if (got < want) return;
                hash.update(buffer.data(), got);
                at += got;
            }
            digest_ = hash.finish();
            done_ = true;
        } catch (...) {
            // Left to the table's own reads, which say it in their words.
        }
    }
    void abandon() {
        abandoned_.store(true);
        if (thread_.joinable()) thread_.join();
        file_.close();
    }

    platform::ReadOnlyFile file_;
    std::optional<platform::ReadOnlyFile::Stamp> stamp_;
    std::thread thread_;
    std::atomic<bool> abandoned_{false};
    bool done_ = false;
    platform::Sha256Digest digest_{};
};

// counts: the file's, from 0; its walk counts into it. early: a pass of this
// file's hash begun before its turn, if any. later: where a file whose walk
// ended well may leave its pass to end while the next file is walked (the
// table then stays open, for the caller to finish, check and close); null:
// the pass ends here.
void runFile(RunContext& ctx, const TableEntry& entry, const platform::FilePath& file,
             dbf::DbfTable& dados, CompanyList& companies, FileCounts& counts, FileOutcome* out, bool hashes,
             EarlyHash* early, std::unique_ptr<InputHash>* later, const std::optional<KnownInput>& known) {
    const std::string& path = file.text;
    ctx.nomeTabela = entry.tabela;
    ctx.role = entry.role;
    ctx.arquivoValido = false;
    ctx.estruturaOk = false;
    if (out) {
        out->tableName = entry.tabela;
        out->path = path;
        out->given = !trimView(path).empty();
    }
    if (trimView(path).empty()) return;

    ctx.named = NamedFields{};
    ctx.named.depende.assign(ctx.catalogue.rows().size(), nullptr);
    ctx.dados = &dados;
    dados.SetFileName(file);
    dados.Open();
    auto owned = std::make_unique<InputHash>();
    InputHash& hash = *owned;
    // A digest the caller took as it wrote the file stands for these bytes
    // only when the table opened exactly as many; the check that the file is
    // unchanged still covers the walk.
    const bool knownDigest = hashes && known && known->size == dados.SizeAtOpen();
    const bool adopted = hashes && !knownDigest && early && early->adopt(dados);
    if (hashes && !knownDigest && !adopted) hash.start(dados, ctx.stop);
    if (out) {
        out->opened = true;
        out->input = InputFile{known ? known->baseName : platform::FilePath::fromNative(file.native.filename()),
                               dados.SizeAtOpen(), {}};
    }
    // The pass ends before the file is checked unchanged, so the check
    // covers the bytes hashed too.
    const auto hashed = [&] {
        if (knownDigest) {
            if (out) out->input->sha256 = known->sha256;
            return;
        }
        if (adopted) {
            std::optional<platform::Sha256Digest> digest = early->finish();
            ctx.checkStop();
            // The early pass could not read the file as the table opened it:
            // the table's own reads do, and fail in their own words if the
            // file is no longer so.
            if (!digest) digest = hashTableFile(dados);
            if (out) out->input->sha256 = *digest;
            return;
        }
        if (!hash.started()) return;
        const platform::Sha256Digest digest = hash.finish(ctx);
        if (out) out->input->sha256 = digest;
    };
    const FileSizeFact size{dados.HeaderRecordCount(), dados.RecordCount(), dados.PartialRecordBytes()};
    if (out) out->fileSize = size;
    if (!size.agrees() && ctx.observer) {
        Finding f;
        f.rule = Rule::FileSize;
        f.fileSize = size;
        ctx.report(f);
    }

    if (ctx.codEmpresa.empty()) buscaEmpresa(ctx, companies);
    verificaEstrutura(ctx);
    if (out) out->structureOk = ctx.estruturaOk;

    if (ctx.estruturaOk) {
        ctx.arquivoValido = true;
        ctx.host.setProgress(ctx.role == Role::Active ? 25 : 50);

        const int fieldCount = dados.FieldCount();
        counts = FileCounts(static_cast<std::size_t>(fieldCount));
        ctx.named.byIndex.clear();
        for (int i = 0; i < fieldCount; ++i) ctx.named.byIndex.push_back(&dados.Fields(i));
        const bool planned = !genericFieldChecksForced();
        int threads = ctx.threads > 0 ? ctx.threads : defaultThreadCount(dados.RecordCount(), dados.RecordLength());
        if (ctx.observer) {
            const std::int64_t used = ctx.observer->findingsUsedPerKey();
            if (used <= 0 || used > kMostFindingsKeptPerKey) threads = 1;
        }
        try {
            walkRecords(ctx, counts, planned, threads);
        } catch (const RunStopped&) {
            throw;
        } catch (const std::exception&) {
            // An error a record's checks raised is the run's verdict on
            // files read to their end: the pass goes on to give their digest.
            // Any other (a read error, a changed file) leaves none.
            if (ctx.errorPlace && (knownDigest || adopted || hash.started())) {
                try {
                    hashed();
                    dados.CheckUnchanged();
                } catch (const RunStopped&) {
                    throw;
                } catch (const std::exception&) {
                    if (out) out->input->sha256.reset();
                }
            }
            throw;
        }
        // Before anything is said of its records: a file that changed while
        // it was walked gives no count. A pass left to end later is checked
        // again once it has.
        const bool leaveThePass = later && hash.started();
        if (!leaveThePass) hashed();
        dados.CheckUnchanged();
        if (leaveThePass) *later = std::move(owned);

        if (out) fillFileOutcome(ctx, counts, *out);
        if (ctx.arquivoValido) {
            escreveBlocoArquivo(ctx, counts, path);
            if (out) out->blockWritten = true;
        }
        if (ctx.outcome && ctx.role == Role::Exits) ctx.outcome->monthly = counts.monthly;
        if (later && *later) return;
    } else {
        hashed();
        dados.CheckUnchanged();
        if (out) fillFileOutcome(ctx, counts, *out);
    }
    dados.Close();
}

} // namespace

void executaCritica(const RunInput& input, const RunEnvironment& env, RunHost& host,
                    RunOutcome* outcome) {
    if (outcome) *outcome = RunOutcome{};
    if (!findKind(input.kind)) {
        // An index outside the four kinds is treated as no kind chosen.
        if (outcome) outcome->messages.emplace_back(kNoKindMessage);
        host.showMessage(kNoKindMessage);
        return;
    }

    static const FormatSettings kDefaultFormats = FormatSettings::brazilian();
    const FormatSettings& fs = env.formats ? *env.formats : kDefaultFormats;
    static const platform::SystemClock kSystemClock;
    const platform::Clock& clock = env.clock ? *env.clock : kSystemClock;

    const Kind& kind = kindOf(input.kind);
    // Loaded once below; read-only after that, by every thread of the walks.
    Catalogue catalogue;
    RunContext ctx(host, fs, catalogue, kind);
    ctx.observer = env.observer;
    ctx.outcome = outcome;
    ctx.stop = env.stop;
    ctx.currentYear = clock.now().date.year;
    ctx.threads = env.threads;
    if (outcome) {
        outcome->started = true;
        outcome->kind = input.kind;
    }

    // Each role's file counts into its own, in the order of kRoles.
    std::array<FileCounts, kRoles.size()> counts;
    FileCounts* currentCounts = nullptr;
    CompanyList companies(&fs);
    // One table a file: the active file's may stay open while the exits
    // file is walked, its pass of the hash still going.
    dbf::DbfTable dadosAtivos("tbDados", true), dadosSaidas("tbDados", true);
    dadosAtivos.SetFormats(&fs);
    dadosSaidas.SetFormats(&fs);
    ctx.dados = &dadosAtivos;
    // The active file's pass, left to end beside the exits file's walk
    // (before the tables, so it is given up before they close).
    std::unique_ptr<InputHash> activePass;
    const auto closeBoth = [&] {
        activePass.reset();
        dadosAtivos.Close();
        dadosSaidas.Close();
    };
    FileOutcome* current = nullptr;

    try {
        companies.open(env.catalogFolder);
        ctx.anoAnalise = companies.anoAnalise();
        const auto listStamp = companies.table().StampAtOpen();
        companies.close();
        if (outcome) outcome->anoAnalise = ctx.anoAnalise;

        std::vector<CatalogueFileDigest> digests;
        catalogue.load(env.catalogFolder, kind.activeTable, kind.exitsTable, &fs, env.hashes ? &digests : nullptr);

        companies.open(env.catalogFolder);
        // The year came from the list's first open, the names come from this
        // one: both must have read one file, as its digest says.
        if (const auto now = companies.table().StampAtOpen(); listStamp && now && !(*listStamp == *now))
            throw Error("DbfTable.Read: File \"" + companies.table().FileName() + "\" changed while it was read",
                        "o arquivo foi gravado por outro programa enquanto era lido");
        if (env.hashes) {
            // Through the open the names are read by, which the run checks
            // unchanged at its end.
            digests.push_back({kCompanyListFile, companies.table().SizeAtOpen(), hashTableFile(companies.table())});
            const auto label = readCatalogueLabel(env.catalogFolder);
            if (outcome) outcome->catalogue = makeCatalogueIdentity(std::move(digests), label);
        }
        escreveCabecalho(host, timeStamp(clock, fs, outcome ? &outcome->startedAt : nullptr), ctx.anoAnalise);

        const bool exitsGiven = !trimView(input.exitsPath.text).empty();
        EarlyHash earlyExits;
        if (env.hashes && exitsGiven && !input.exitsKnown) earlyExits.start(input.exitsPath, env.stop);
        for (const TableEntry& entry : catalogue.tables()) {
            const bool active = entry.role == Role::Active;
            const platform::FilePath& path = active ? input.activePath : input.exitsPath;
            current = outcome ? (active ? &outcome->active : &outcome->exits) : nullptr;
            currentCounts = &counts[active ? 0 : 1];
            ctx.checkStop();
            runFile(ctx, entry, path, active ? dadosAtivos : dadosSaidas, companies, *currentCounts, current,
                    env.hashes, active ? nullptr : &earlyExits, active && exitsGiven ? &activePass : nullptr,
                    active ? input.activeKnown : input.exitsKnown);
            if (outcome) {
                outcome->codEmpresa = ctx.codEmpresa;
                outcome->nomeEmpresa = ctx.nomeEmpresa;
            }
            current = nullptr;
            currentCounts = nullptr;
        }
        if (activePass) {
            // The active file's pass, and its check once more: it is read to
            // its end as it was when its records were counted.
            current = outcome ? &outcome->active : nullptr;
            ctx.dados = &dadosAtivos;
            const platform::Sha256Digest digest = activePass->finish(ctx);
            activePass.reset();
            dadosAtivos.CheckUnchanged();
            dadosAtivos.Close();
            if (current) current->input->sha256 = digest;
            current = nullptr;
        }
        ctx.checkStop();
        host.setProgress(75);
        escreveFechamento(ctx, clock, companies, {counts[0].records, counts[1].records});
        host.setProgress(0);
        if (outcome) outcome->completed = true;
    } catch (const RunStopped&) {
        closeBoth();
        companies.close();
        if (outcome) outcome->stopped = true;
        throw;
    } catch (const std::exception& e) {
        if (ctx.observer) {
            Finding f;
            f.role = ctx.role;
            f.tableName = ctx.nomeTabela;
            f.recordNumber = ctx.failedAt ? *ctx.failedAt : ctx.dados->Active() ? ctx.dados->RecNo() : 0;
            f.rule = Rule::RunError;
            f.errorText = e.what();
            ctx.observer->onFinding(f);
        }
        // An error a record's checks raised is a verdict on files read to
        // their end: the active file's pass, left to end beside the exits
        // file's walk, still gives its digest.
        if (activePass && ctx.errorPlace && outcome && outcome->active.input) {
            try {
                const platform::Sha256Digest digest = activePass->finish(ctx);
                dadosAtivos.CheckUnchanged();
                outcome->active.input->sha256 = digest;
            } catch (const std::exception&) {
            }
        }
        closeBoth();
        companies.close();
        if (outcome) {
            outcome->error = e.what();
            outcome->errorReason = reasonOf(e);
            if (current && ctx.errorPlace) {
                outcome->errorPlace = ctx.errorPlace;
                outcome->errorPlace->role = ctx.role;
                outcome->errorPlace->path = current->path;
            }
            outcome->codEmpresa = ctx.codEmpresa;
            outcome->nomeEmpresa = ctx.nomeEmpresa;
            if (current) fillFileOutcome(ctx, *currentCounts, *current);
        }
        throw;
    }
}

} // namespace ledra::validation
