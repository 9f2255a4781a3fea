#include "validation/RecordWalk.h"

#include "validation/CompanyChecks.h"
#include "validation/FieldChecks.h"
#include "validation/PlanCheck.h"
#include "validation/RecordChecks.h"
#include "validation/RulePlan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace ledra::validation {

namespace {

// The lowest range that stopped (second company or error): later ranges
// are never merged, so their threads may give up.
class StopSignal {
public:
    void note(int range) {
        int seen = lowest_.load(std::memory_order_relaxed);
        while (range < seen && !lowest_.compare_exchange_weak(seen, range, std::memory_order_relaxed)) {
        }
    }
    bool before(int range) const { return lowest_.load(std::memory_order_relaxed) < range; }

private:
    std::atomic<int> lowest_{INT_MAX};
};

constexpr std::uint32_t kCheckEvery = 4096;  // records; a power of two

// The state a range or a second look starts from: the run's, sharing its
// catalogue; the findings go to `observer` (none: nobody hears them).
std::unique_ptr<RunContext> freshContext(const RunContext& main, RunHost& host, FindingObserver* observer) {
    auto c = std::make_unique<RunContext>(host, main.formats, main.catalogue, main.kind);
    c->observer = observer;
    c->stop = main.stop;
    c->currentYear = main.currentYear;
    c->anoAnalise = main.anoAnalise;
    c->codEmpresa = main.codEmpresa;
    c->nomeEmpresa = main.nomeEmpresa;
    c->nomeTabela = main.nomeTabela;
    c->role = main.role;
    c->estruturaOk = main.estruturaOk;
    c->arquivoValido = true;
    return c;
}

// The place of the error `what` that ended the walk of ctx among the
// records at `from` (`count` of them, as the reader buffered them; null:
// the current record alone). The walk's own path (the plan) knows no
// field; the record is checked again through the general one, field by
// field and then across, in a context that counts into nothing, and the
// first check that fails the same way names the field. Nothing of this
// runs before an error.
std::optional<ErrorPlace> placeOfError(RunContext& ctx, const char* from, int count, const std::string& what) {
    dbf::DbfTable& dados = *ctx.dados;
    SilentHost silent;
    const std::unique_ptr<RunContext> again = freshContext(ctx, silent, nullptr);
    RunContext& c = *again;
    c.dados = &dados;
    c.named = ctx.named;
    const int fieldCount = dados.FieldCount();
    FileCounts nowhere(static_cast<std::size_t>(fieldCount));
    const auto placeAt = [&](const dbf::DbfField* field) {
        ErrorPlace p;
        p.recordNumber = dados.RecNo();
        if (field) {
            p.fieldName = field->FullName();
            p.value = std::string(rawText(dados, *field));
        }
        return p;
    };
    const auto sameError = [&](const std::exception& e) { return what == e.what(); };

    const int records = from ? count : 1;
    for (int k = 0; k < records; ++k) {
        if (from) {
            const char* rec = from + static_cast<std::ptrdiff_t>(k) * dados.RecordLength();
            if (dados.SkipDeleted() && rec[0] == '*') continue;
            dados.StandOn(rec);
        }
        // The field whose check runs; null for the record checks, which
        // note the field they were reading when one fails.
        const dbf::DbfField* field = nullptr;
        bool company = true;
        try {
            if (!verificaEmpresa(c)) return std::nullopt;  // the walk stopped before any error
            company = false;
            for (int i = 0; i < fieldCount; ++i) {
                field = c.named.byIndex[static_cast<std::size_t>(i)];
                criticaCampo(c, nowhere, i, c.catalogue.findStructure(c.role, i + 1));
            }
            field = nullptr;
            c.failedField = nullptr;
            criticaRegistro(c, nowhere);
        } catch (const std::exception& e) {
            if (!sameError(e)) return std::nullopt;
            // The company check's field is known once it is found (a file
            // that lacks it names none).
            return placeAt(company ? c.named.codEmp : field ? field : c.failedField);
        } catch (...) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Notes the place of the error now propagating (a record's checks raised
// it among those records) in ctx, and where it came.
void notePlace(RunContext& ctx, const char* from, int count) {
    try {
        throw;
    } catch (const RunStopped&) {
    } catch (const std::exception& e) {
        try {
            ctx.errorPlace = placeOfError(ctx, from, count, e.what());
            if (ctx.errorPlace) ctx.failedAt = ctx.errorPlace->recordNumber;
        } catch (...) {
            // A second look that fails otherwise names no place.
            ctx.errorPlace.reset();
        }
    } catch (...) {
    }
}

// One thread's walk, counted into counts. Returns false when the
// one-company check stopped it.
bool walkSerial(RunContext& ctx, FileCounts& counts, bool planned, const StopSignal* stop, int range) {
    dbf::DbfTable& dados = *ctx.dados;
    if (planned) {
        RulePlan plan;
        plan.build(ctx, counts);
#if defined(QVD_PLAN_CHECK)
        PlanCheck check(ctx, counts, &freshContext);
#endif
        // The plan takes the records where the reader read them, a buffer at
        // a time; it moves the cursor onto a record only for a check that
        // reads the field objects.
        for (; !dados.Eof(); dados.NextBuffer()) {
            // A stop request is looked at once per buffer of records.
            ctx.checkStop();
            if (stop && stop->before(range)) return true;
            const dbf::DbfTable::Buffered buffered = dados.BufferedRecords();
            const char* last = buffered.data;  // the buffer's first record is a visible one
            const char* other = nullptr;
            try {
#if defined(QVD_PLAN_CHECK)
                other = check.records(plan, buffered.data, buffered.count, last);
#else
                other = plan.records(ctx, buffered.data, buffered.count, last);
#endif
            } catch (...) {
                notePlace(ctx, buffered.data, buffered.count);
                throw;
            }
            if (other) {
                dados.StandOn(other);
                return false;
            }
            // On the last record read, as a walk by Next() would be, should
            // the next read fail: the error's finding names that record.
            dados.StandOn(last);
        }
        return true;
    }
    const int fieldCount = dados.FieldCount();
    for (std::uint32_t n = 0; !dados.Eof(); dados.Next(), ++n) {
        // A stop request is looked at once per block of records: one relaxed
        // load every few thousand records costs nothing measurable and still
        // ends a run within a millisecond or so.
        if ((n & (kCheckEvery - 1)) == 0) {
            ctx.checkStop();
            if (stop && stop->before(range)) return true;
        }
        ++counts.records;
        try {
            if (!verificaEmpresa(ctx)) return false;
            for (int i = 0; i < fieldCount; ++i)
                criticaCampo(ctx, counts, i, ctx.catalogue.findStructure(ctx.role, i + 1));
            criticaRegistro(ctx, counts);
        } catch (...) {
            notePlace(ctx, nullptr, 0);
            throw;
        }
    }
    return true;
}

// The findings a range keeps, a hundred bytes or so each besides their texts: a
// file full of faults has the ranges keep up to a thousand or so of every
// field and rule. The walk's findings (the field and record rules, the
// company check) are numbers and texts; the structure, file-size and error
// findings, with parts of their own, are the run's, said before or after the
// walk and never to a range.
class FindingStore {
public:
    int add(const Finding& f) {
#if defined(QVD_PLAN_CHECK)
        if (!(f.expected == FieldShape{}) || !(f.found == FieldShape{}) || !f.errorText.empty()
            || !(f.fileSize == FileSizeFact{})) {
            std::fprintf(stderr, "a range met a finding with parts it does not keep (%s)\n", ruleCode(f.rule));
            std::abort();
        }
#endif
        Kept k;
        copyNumbers(k, f);
        k.text = texts_.size();
        for (std::size_t i = 0; i < kTexts.size(); ++i) {
            const std::string_view t = f.*kTexts[i];
            k.length[i] = static_cast<std::uint32_t>(t.size());
            texts_.append(t);
        }
        kept_.push_back(k);
        return static_cast<int>(kept_.size() - 1);
    }

    // The finding as it was met; its texts stay valid while the store does
    // and keeps no more.
    Finding at(int index) const {
        const Kept& k = kept_[static_cast<std::size_t>(index)];
        Finding f;
        copyNumbers(f, k);
        std::size_t at = k.text;
        for (std::size_t i = 0; i < kTexts.size(); ++i) {
            f.*kTexts[i] = std::string_view(texts_.data() + at, k.length[i]);
            at += k.length[i];
        }
        return f;
    }

private:
    static constexpr std::array<std::string_view Finding::*, 9> kTexts{
        &Finding::tableName, &Finding::fieldName,     &Finding::value,
        &Finding::qualifier, &Finding::product,       &Finding::comparedField,
        &Finding::comparedValue, &Finding::alsoComparedField, &Finding::expectedCompany};
    struct Kept {
        std::int64_t recordNumber = 0, foundLength = 0, expectedLength = 0;
        std::int32_t fieldPosition = 0, month = 0, reason = 0;
        Role role = Role::None;
        Rule rule = Rule::Null;
        std::size_t text = 0;   // where its texts begin in texts_
        std::array<std::uint32_t, kTexts.size()> length{};
    };
    // The parts a Kept holds as a Finding does, either way.
    template <class To, class From>
    static void copyNumbers(To& to, const From& from) {
        to.recordNumber = from.recordNumber;
        to.foundLength = from.foundLength;
        to.expectedLength = from.expectedLength;
        to.fieldPosition = from.fieldPosition;
        to.month = from.month;
        to.reason = from.reason;
        to.role = from.role;
        to.rule = from.rule;
    }
    std::deque<Kept> kept_;  // grows without moving or doubling
    std::string texts_;
};

// What a range's checks say to the world, kept to be said again in file
// order once the ranges before it have had their say. Repeats of one call
// are kept as a count, so a file whose every record shows a message box
// costs no memory per record. Findings are kept in their place among the
// rest, as many of each key as the run's observer uses and one more (that
// one tells the observer when the key's cap is reached), and the rest of a
// key as a count: said again, they leave the observer as a walk on one
// thread would.
class CollectingHost final : public RunHost, public FindingObserver {
public:
    explicit CollectingHost(std::int64_t findingsUsed = 0) : keep_(findingsUsed + 1) {}

    void clearReport() override { add(Kind::Clear, 0, {}); }
    void appendLine(std::string_view line) override { add(Kind::Append, 0, line); }
    void replaceLine(int index, std::string_view line) override { add(Kind::Replace, index, line); }
    void setProgress(int position) override { add(Kind::Progress, position, {}); }
    void showMessage(std::string_view text) override { add(Kind::Message, 0, text); }

    void onFinding(const Finding& f) override { onFindingsLeftOut(f, 1); }
    void onFindingsLeftOut(const Finding& like, std::int64_t count) override {
        Tally& t = tallies_[FindingKey::of(like)];
        for (; count > 0 && t.kept < keep_; --count) {
            ++t.kept;
            t.last = findings_.add(like);
            // Findings one after another are one event.
            if (!events_.empty() && events_.back().kind == Kind::Finding
                && events_.back().number + events_.back().repeat == t.last)
                ++events_.back().repeat;
            else
                events_.push_back({Kind::Finding, t.last, {}, 1});
        }
        if (count == 0) return;
        if (t.leftOut == 0) leftOutOrder_.push_back(FindingKey::of(like));
        t.leftOut += count;
    }

    // Says it all again through the run's own host and observer.
    void replay(RunContext& main) const {
        for (const Event& e : events_)
            for (std::int64_t i = 0; i < e.repeat; ++i) {
                switch (e.kind) {
                case Kind::Clear: main.host.clearReport(); break;
                case Kind::Append: main.host.appendLine(e.text); break;
                case Kind::Replace: main.host.replaceLine(e.number, e.text); break;
                case Kind::Progress: main.host.setProgress(e.number); break;
                case Kind::Message: main.host.showMessage(e.text); break;
                case Kind::Finding: main.observer->onFinding(findings_.at(e.number + static_cast<int>(i))); break;
                }
            }
        // Each of these keys passed its cap among the findings kept.
        for (const FindingKey& key : leftOutOrder_) {
            const Tally& t = tallies_.at(key);
            main.observer->onFindingsLeftOut(findings_.at(t.last), t.leftOut);
        }
    }

private:
    enum class Kind { Clear, Append, Replace, Progress, Message, Finding };
    struct Event {
        Kind kind;
        int number;  // a line, a position, or the first of `repeat` findings in findings_
        std::string text;
        std::int64_t repeat;
    };
    struct Tally {
        std::int64_t kept = 0, leftOut = 0;
        int last = 0;  // the last kept finding of the key
    };
    void add(Kind kind, int number, std::string_view text) {
        if (!events_.empty()) {
            Event& last = events_.back();
            if (last.kind == kind && last.number == number && last.text == text) {
                ++last.repeat;
                return;
            }
        }
        events_.push_back({kind, number, std::string(text), 1});
    }
    std::vector<Event> events_;
    std::int64_t keep_;
    FindingStore findings_;
    std::map<FindingKey, Tally> tallies_;
    std::vector<FindingKey> leftOutOrder_;
};

// One range of records and the run state its thread counts into.
struct Range {
    explicit Range(std::int64_t findingsUsed) : host(findingsUsed) {}
    std::int64_t first = 1, last = 0;  // last 0: to the end of the file
    CollectingHost host;
    RunOutcome outcome;  // what the checks file there (message boxes, error lines)
    std::unique_ptr<RunContext> ctx;
    FileCounts counts;
    dbf::DbfTable table{"tbDados"};
    bool stopped = false;  // by a second company
    std::exception_ptr error;
    std::int64_t errorRecord = 0;  // the record the error came at; 0 none
};

// The state a range starts from: the run's.
std::unique_ptr<RunContext> rangeContext(const RunContext& main, CollectingHost& host) {
    return freshContext(main, host, main.observer ? &host : nullptr);
}

void walkRange(Range& r, dbf::DbfTable& owner, bool planned, StopSignal& stop, int index) {
    try {
        RunContext& c = *r.ctx;
        r.table.OpenPart(owner, r.first, r.last);
        c.dados = &r.table;
        c.named.depende.assign(c.catalogue.rows().size(), nullptr);
        for (int i = 0; i < r.table.FieldCount(); ++i) c.named.byIndex.push_back(&r.table.Fields(i));
        r.counts = FileCounts(static_cast<std::size_t>(r.table.FieldCount()));
        r.stopped = !walkSerial(c, r.counts, planned, &stop, index);
        if (r.stopped) stop.note(index);
    } catch (...) {
        r.error = std::current_exception();
        r.errorRecord = r.table.Active() ? r.table.RecNo() : 0;
        stop.note(index);
    }
    r.table.Close();
}

// Files what a range's checks filed in the outcome after what the ranges
// before it filed.
void mergeOutcome(RunContext& main, const RunContext& part) {
    if (main.outcome && part.outcome) {
        auto& to = *main.outcome;
        const auto& from = *part.outcome;
        to.messages.insert(to.messages.end(), from.messages.begin(), from.messages.end());
        for (auto [t, f] : {std::pair{&to.active, &from.active}, std::pair{&to.exits, &from.exits}})
            t->errors.insert(t->errors.end(), f->errors.begin(), f->errors.end());
    }
}

// Measured (scripts/bench.sh, 80- to 90-byte records): a range of fewer
// records than this does not pay for its thread and its reads; past eight threads the walk gains little on the machines
// the figures came from, and the reads begin to share the memory's pace.
constexpr std::int64_t kRecordsPerRange = 250000;
constexpr std::int64_t kMostThreads = 8;

} // namespace

int defaultThreadCount(std::int64_t records, int recordLength) {
    // Longer records take longer each: count the bytes of an 87-byte record.
    const std::int64_t units = recordLength > 0 ? records * recordLength / 87 : records;
    const std::int64_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::int64_t byRecords = std::max<std::int64_t>(1, units / kRecordsPerRange);
    return static_cast<int>(std::min({byRecords, cores, kMostThreads}));
}

void walkRecords(RunContext& ctx, FileCounts& counts, bool planned, int threads) {
    dbf::DbfTable& dados = *ctx.dados;
    const std::int64_t records = dados.RecordCount();
    const int n = static_cast<int>(std::clamp<std::int64_t>(std::min<std::int64_t>(threads, records), 1, 64));
    if (n <= 1) {
        if (!walkSerial(ctx, counts, planned, nullptr, 0)) ctx.arquivoValido = false;
        return;
    }

    // Ranges of whole records in file order, the last one running on to
    // the end of the file as a walk on one thread would.
    const std::int64_t size = (records + n - 1) / n;
    std::vector<std::unique_ptr<Range>> ranges;
    for (int k = 0; k < n; ++k) {
        auto r = std::make_unique<Range>(ctx.observer ? ctx.observer->findingsUsedPerKey() : 0);
        r->first = 1 + k * size;
        r->last = k == n - 1 ? 0 : std::min(records, (k + 1) * size);
        r->ctx = rangeContext(ctx, r->host);
        r->ctx->outcome = &r->outcome;
        ranges.push_back(std::move(r));
    }
    StopSignal stop;
    {
        std::vector<std::jthread> workers;
        std::vector<int> here{0};  // ranges this thread walks itself
        for (int k = 1; k < n; ++k) {
            try {
                workers.emplace_back(walkRange, std::ref(*ranges[static_cast<std::size_t>(k)]), std::ref(dados),
                                     planned, std::ref(stop), k);
            } catch (const std::system_error&) {
                here.push_back(k);  // no thread to be had: the work is the same
            }
        }
        for (const int k : here) walkRange(*ranges[static_cast<std::size_t>(k)], dados, planned, stop, k);
    }

    // Merged in file order: every range before the first that stopped
    // counts in full, that one up to where it stopped, later ones not at
    // all; what a range said is said before its stop.
    for (auto& r : ranges) {
        counts += r->counts;
        mergeOutcome(ctx, *r->ctx);
        r->host.replay(ctx);
        if (r->error) {
            ctx.errorPlace = r->ctx->errorPlace;
            ctx.failedAt = ctx.errorPlace ? ctx.errorPlace->recordNumber : r->errorRecord;
            std::rethrow_exception(r->error);
        }
        if (r->stopped) {
            ctx.arquivoValido = false;
            return;
        }
    }
}

} // namespace ledra::validation
