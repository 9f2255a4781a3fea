/*
 * Judges each record twice, first by the rule plan and then by the general checks, and ends the
 * process where the two disagree. Counters are read before and after each way; their differences,
 * the findings, the error text and the stop fill two RecordJudgement values, and firstDifference
 * words the first mismatch between them. The general way has a context and counts of its own but
 * shares the table, so the cursor is moved for it and put back afterwards. Without QVD_PLAN_CHECK,
 * just the comparison and its wording are compiled.
 */
#include "validation/PlanCheck.h"

#include "validation/CompanyChecks.h"
#include "validation/FieldChecks.h"
#include "validation/RecordChecks.h"
#include "validation/RulePlan.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

namespace ledra::validation {

namespace {

#if defined(QVD_PLAN_CHECK)
// Ranges of a walk on several threads each run a check of their own.
std::atomic<int> skewed{0};
#endif

// Keeps no error apart from an error with an empty text, which comes out as a pair of quotes;
// exceptions not derived from std::exception are recorded that way.
std::string quoted(const std::optional<std::string>& error) { return error ? "\"" + *error + "\"" : "nenhum erro"; }

// Null stands for a list of findings that ended before the other one did.
std::string described(const KeptFinding* f) {
    if (!f) return "nenhum";
    std::string s = ruleCode(f->rule);
    if (!f->fieldName.empty()) s += " em " + f->fieldName;
    s += " (registro " + std::to_string(f->recordNumber) + ", valor \"" + f->value + "\"";
    if (!f->qualifier.empty()) s += ", depende \"" + f->qualifier + "\"";
    return s + ")";
}

#if defined(QVD_PLAN_CHECK)
// What was counted between two readings.
WalkCounts since(const WalkCounts& after, const WalkCounts& before) {
    // dom is subtracted under nulo's bounds, which relies on readCounts giving both vectors one
    // entry per field.
    WalkCounts d = after;
    for (std::size_t i = 0; i < d.nulo.size() && i < before.nulo.size(); ++i) {
        d.nulo[i] -= before.nulo[i];
        d.dom[i] -= before.dom[i];
    }
    for (std::size_t i = 0; i < d.mensal.size(); ++i) d.mensal[i] -= before.mensal[i];
    d.registros -= before.registros;
    d.nascMaiorInicio -= before.nascMaiorInicio;
    d.nascMaiorEvento -= before.nascMaiorEvento;
    d.prodSemDataNasc -= before.prodSemDataNasc;
    return d;
}
#endif

} // namespace

#if defined(QVD_PLAN_CHECK)
void readCounts(const FileCounts& counts, WalkCounts& out) {
    out.registros = counts.records;
    out.nascMaiorInicio = counts.nascMaiorInicio;
    out.nascMaiorEvento = counts.nascMaiorEvento;
    out.prodSemDataNasc = counts.prodSemDataNasc;
    out.nulo.assign(counts.fields.size(), 0);
    out.dom.assign(counts.fields.size(), 0);
    for (std::size_t i = 0; i < counts.fields.size(); ++i) {
        out.nulo[i] = counts.fields[i].erroNulo;
        out.dom[i] = counts.fields[i].erroDom;
    }
    // Flattens the table by month, then reason, then M before F, so March, reason 4, F lands at 2
    // * 18 + 3 * 2 + 1 = 43. firstDifference undoes this arithmetic to name the cell; the two have
    // to change together.
    std::size_t k = 0;
    for (const auto& month : counts.monthly)
        for (const MonthlyCell& cell : month) {
            out.mensal[k++] = cell.qtdM;
            out.mensal[k++] = cell.qtdF;
        }
}
#endif

// Copies the texts, since a Finding's views point into storage that may be reused for the next
// record. The finding's expected, found and fileSize parts are not kept, so they take no part in
// the comparison.
KeptFinding::KeptFinding(const Finding& f)
    : role(f.role), recordNumber(f.recordNumber), foundLength(f.foundLength), expectedLength(f.expectedLength),
      fieldPosition(f.fieldPosition), rule(f.rule), month(f.month), reason(f.reason), tableName(f.tableName),
      fieldName(f.fieldName), value(f.value), qualifier(f.qualifier), product(f.product),
      comparedField(f.comparedField), comparedValue(f.comparedValue), alsoComparedField(f.alsoComparedField),
      expectedCompany(f.expectedCompany), errorText(f.errorText) {}

// The order of the comparisons decides what gets named: an error or a stop cuts a record's checks
// short and so alters the counts and findings after it, which is why both are compared before
// them.
std::optional<std::string> firstDifference(std::int64_t recordNumber, const std::vector<std::string>& fieldNames,
                                           const RecordJudgement& plan, const RecordJudgement& general) {
    const std::string at = "registro " + std::to_string(recordNumber);
    // An index past the known names is worded as a one-based position: index 4 becomes position 5.
    const auto fieldName = [&](std::size_t i) {
        return i < fieldNames.size() ? fieldNames[i] : "de posi\xE7\xE3o " + std::to_string(i + 1);
    };
    const auto counted = [&](const std::string& where, const char* what, std::int64_t p, std::int64_t g) {
        return where + ": " + what + " " + std::to_string(p) + " pelo plano e " + std::to_string(g)
               + " pelas regras gerais";
    };

    // The field comes from the general checks alone, so an error that only the plan raised is
    // placed by record number.
    if (plan.error != general.error) {
        const std::string where = general.errorField >= 0
                                      ? at + ", campo " + fieldName(static_cast<std::size_t>(general.errorField))
                                      : at;
        return where + ": o plano termina com " + quoted(plan.error) + " e as regras gerais com "
               + quoted(general.error);
    }
    // Exactly one side stopped here, so plan.stopped alone settles both halves of the sentence.
    if (plan.stopped != general.stopped)
        return at + ", campo cod_emp: " + (plan.stopped ? "o plano para" : "as regras gerais param")
               + " numa segunda empresa e " + (plan.stopped ? "as regras gerais n\xE3o" : "o plano n\xE3o");
    const WalkCounts &p = plan.added, &g = general.added;
    // A shorter list counts as zeros to the longer one's end: {1} against {1, 2} differs at index
    // 1 as 0 and 2, while an empty list equals one of zeros.
    for (std::size_t i = 0; i < p.nulo.size() || i < g.nulo.size(); ++i) {
        const std::int64_t pn = i < p.nulo.size() ? p.nulo[i] : 0, gn = i < g.nulo.size() ? g.nulo[i] : 0;
        const std::int64_t pd = i < p.dom.size() ? p.dom[i] : 0, gd = i < g.dom.size() ? g.dom[i] : 0;
        if (pn != gn) return counted(at + ", campo " + fieldName(i), "erroNulo", pn, gn);
        if (pd != gd) return counted(at + ", campo " + fieldName(i), "erroDom", pd, gd);
    }
    if (p.prodSemDataNasc != g.prodSemDataNasc)
        return counted(at + ", campo DATA_NASC", "qtdProdSemDataNasc", p.prodSemDataNasc, g.prodSemDataNasc);
    if (p.registros != g.registros) return counted(at, "qtdRegistros", p.registros, g.registros);
    const std::string record = at + ", verifica\xE7\xF5" "es do registro";
    if (p.nascMaiorInicio != g.nascMaiorInicio)
        return counted(record, "qtdNascMaiorInicio", p.nascMaiorInicio, g.nascMaiorInicio);
    if (p.nascMaiorEvento != g.nascMaiorEvento)
        return counted(record, "qtdNascMaiorEvento", p.nascMaiorEvento, g.nascMaiorEvento);
    for (std::size_t k = 0; k < p.mensal.size(); ++k)
        if (p.mensal[k] != g.mensal[k]) {
            // For k = 43: 43 / 18 + 1 is month 3, 43 / 2 % 9 + 1 is reason 4, and an odd k is F.
            const std::string cell = record + ", tabela mensal (m\xEAs " + std::to_string(k / 18 + 1) + ", motivo "
                                     + std::to_string(k / 2 % 9 + 1) + ", sexo " + (k % 2 ? "F" : "M") + ")";
            return counted(cell, "sa\xED" "das", p.mensal[k], g.mensal[k]);
        }
    // Findings are matched by position, so the same findings in another order are a difference
    // too.
    for (std::size_t k = 0; k < plan.findings.size() || k < general.findings.size(); ++k) {
        const KeptFinding* pf = k < plan.findings.size() ? &plan.findings[k] : nullptr;
        const KeptFinding* gf = k < general.findings.size() ? &general.findings[k] : nullptr;
        if (pf && gf && *pf == *gf) continue;
        // k is below at least one of the two sizes, so one pointer is set; the general checks'
        // finding is preferred for naming the field.
        const KeptFinding* named = gf ? gf : pf;
        const std::string where = named->fieldName.empty() ? at : at + ", campo " + named->fieldName;
        return where + ": o plano relata " + described(pf) + " e as regras gerais " + described(gf);
    }
    return std::nullopt;
}

#if defined(QVD_PLAN_CHECK)
// Keeps the findings of the record being judged and hands them on.
class PlanCheck::Recorder final : public FindingObserver {
public:
    explicit Recorder(FindingObserver* next) : next_(next) {}
    void onFinding(const Finding& f) override {
        seen.emplace_back(f);
        if (next_) next_->onFinding(f);
    }
    // Code that asks through ctx.observer gets the run observer's own number. The general checks'
    // recorder has no next observer and answers 0.
    std::int64_t findingsUsedPerKey() const override { return next_ ? next_->findingsUsedPerKey() : 0; }
    void onFindingsLeftOut(const Finding& like, std::int64_t count) override {
        // Expands the count into single entries, so three findings left out in one call compare
        // equal to three identical ones reported one by one.
        for (std::int64_t i = 0; i < count; ++i) seen.emplace_back(like);
        if (next_) next_->onFindingsLeftOut(like, count);
    }
    std::vector<KeptFinding> seen;

private:
    FindingObserver* next_;
};


PlanCheck::PlanCheck(RunContext& ctx, FileCounts& planCounts, ShadowMaker makeShadow)
    : ctx_(ctx), planCounts_(planCounts), shadowCounts_(static_cast<std::size_t>(ctx.dados->FieldCount())),
      runObserver_(ctx.observer), silent_(std::make_unique<SilentHost>()) {
    // Without an observer neither way reports anything: counts and errors
    // alone are compared.
    if (runObserver_) {
        // runObserver_ was saved in the initializer list, before ctx.observer is replaced here;
        // the destructor needs the saved pointer.
        planSeen_ = std::make_unique<Recorder>(runObserver_);
        generalSeen_ = std::make_unique<Recorder>(nullptr);
        ctx.observer = planSeen_.get();
    }
    shadow_ = makeShadow(ctx, *silent_, generalSeen_.get());
    // Both contexts read through the same table and field objects, so one StandOn positions the
    // record for either. The table must already be open here, as its field count sizes
    // shadowCounts_.
    shadow_->dados = ctx.dados;
    shadow_->named = ctx.named;
    for (int i = 0; i < ctx.dados->FieldCount(); ++i) fieldNames_.push_back(ctx.dados->Fields(i).FullName());
}

// Runs before the members are destroyed, so ctx is never left pointing at a dead Recorder; ctx has
// to outlive this object.
PlanCheck::~PlanCheck() { ctx_.observer = runObserver_; }

const char* PlanCheck::records(RulePlan& plan, const char* data, int count, const char*& last) {
    dbf::DbfTable& dados = *ctx_.dados;
    RunContext& sh = *shadow_;
    const int fieldCount = dados.FieldCount();
    for (int k = 0; k < count; ++k) {
        const char* rec = data + static_cast<std::ptrdiff_t>(k) * dados.RecordLength();
        if (dados.SkipDeleted() && rec[0] == '*') continue;

        RecordJudgement byPlan, byRules;
        readCounts(planCounts_, before_);
        // Besides dropping old findings, this gives the vector a known empty state after the move
        // that took the previous record's.
        if (planSeen_) planSeen_->seen.clear();
        const char* other = nullptr;
        std::exception_ptr planError;
        try {
            // One record per call, so that the counts, findings and error gathered around it
            // belong to that record alone.
            other = plan.records(ctx_, rec, 1, last);
        } catch (const std::exception& e) {
            // Held back rather than thrown on, so that the general checks still judge the record
            // and the errors can be compared.
            planError = std::current_exception();
            byPlan.error = e.what();
        } catch (...) {
            planError = std::current_exception();
            byPlan.error = "";
        }
        readCounts(planCounts_, after_);
        byPlan.added = since(after_, before_);
        // Where the plan left the cursor, for the walk to find it there.
        const std::string_view planAt = dados.RecordBytes();
        byPlan.stopped = other != nullptr;
        if (planSeen_) byPlan.findings = std::move(planSeen_->seen);
        // Changes just the copied difference; the run's real counts stay as the plan left them.
        if (skewed.load(std::memory_order_relaxed) > 0 && !byPlan.added.nulo.empty()) ++byPlan.added.nulo[0];

        // The same record as the walk without a plan judges it.
        readCounts(shadowCounts_, before_);
        if (generalSeen_) generalSeen_->seen.clear();
        dados.StandOn(rec);
        int field = -1;
        try {
            // Follows the order of the walk without a plan: the record is counted before the
            // company check, so a record that stops the walk is counted as well.
            ++shadowCounts_.records;
            if (!verificaEmpresa(sh)) {
                byRules.stopped = true;
            } else {
                for (field = 0; field < fieldCount; ++field)
                    criticaCampo(sh, shadowCounts_, field, sh.catalogue.findStructure(sh.role, field + 1));
                // After the loop field equals fieldCount; back at -1, an error from the record
                // checks is not ascribed to a field.
                field = -1;
                criticaRegistro(sh, shadowCounts_);
            }
        } catch (const std::exception& e) {
            byRules.error = e.what();
            byRules.errorField = field;
        } catch (...) {
            byRules.error = "";
            byRules.errorField = field;
        }
        readCounts(shadowCounts_, after_);
        byRules.added = since(after_, before_);
        if (generalSeen_) byRules.findings = std::move(generalSeen_->seen);
        // Read while the cursor is still on rec, before it goes back to where the plan left it.
        const std::int64_t recordNumber = dados.RecNo();
        if (!planAt.empty()) dados.StandOn(planAt.data());

        if (const auto diff = firstDifference(recordNumber, fieldNames_, byPlan, byRules)) {
            std::fprintf(stderr, "o plano e as regras gerais divergem: %s\n", diff->c_str());
            std::fflush(stderr);
            std::abort();
        }
        // The caller gets the plan's original exception, and only once both ways agreed on it.
        if (planError) std::rethrow_exception(planError);
        if (other) return other;
    }
    return nullptr;
}

// A counter rather than a flag, so overlapping hooks keep the skew until the last one is gone.
SkewPlanCounts::SkewPlanCounts() { ++skewed; }
SkewPlanCounts::~SkewPlanCounts() { --skewed; }
#endif

} // namespace ledra::validation
