#pragma once
// The checking build (CMake option QVD_PLAN_CHECK): the rule plan stands in
// for criticaCampo and criticaRegistro, and there every record it judges is
// judged again by them, in a context of its own, and the two judgements
// compared: the counts each added, the findings each reported and the error
// each raised. The first difference stops the process with the record and
// the field, so a fuzz target or a run over generated files reports it as a
// crash. Other builds have none of it but the comparison of two judgements,
// so its wording is tested in every build.
#include "validation/FileCounts.h"
#include "validation/Findings.h"
#include "validation/RunContext.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ledra::validation {

class RulePlan;

// Whether this build checks the plan.
constexpr bool kPlanChecked =
#if defined(QVD_PLAN_CHECK)
    true;
#else
    false;
#endif

// The counts of a file's walk as the comparison reads them, by field where
// the rule is a field's.
struct WalkCounts {
    std::int64_t registros = 0, nascMaiorInicio = 0, nascMaiorEvento = 0, prodSemDataNasc = 0;
    std::vector<std::int64_t> nulo, dom;         // by field index
    std::array<std::int64_t, 12 * 9 * 2> mensal{};  // [month][reason][M, F]
    bool operator==(const WalkCounts&) const = default;
};

#if defined(QVD_PLAN_CHECK)
// What a walk has counted so far, as the comparison reads it. Reuses out's
// storage.
void readCounts(const FileCounts& counts, WalkCounts& out);
#endif

// A finding with texts of its own, to be compared after the record's buffers
// are gone.
struct KeptFinding {
    explicit KeptFinding(const Finding& f);
    Role role;
    std::int64_t recordNumber, foundLength, expectedLength;
    int fieldPosition;
    Rule rule;
    std::int32_t month, reason;
    std::string tableName, fieldName, value, qualifier, product, comparedField, comparedValue,
        alsoComparedField, expectedCompany, errorText;
    bool operator==(const KeptFinding&) const = default;
};

// What one way of judging one record left.
struct RecordJudgement {
    WalkCounts added;  // counts after the record less those before it
    std::vector<KeptFinding> findings;
    std::optional<std::string> error;  // the text of the error it raised
    bool stopped = false;              // by a second company
    // The general checks' only: the field whose check raised the error, or
    // -1 (the company check or the record's own checks).
    int errorField = -1;
};

// The first difference between the plan's and the general checks' judgement
// of a record, worded with the record's number and the field's name
// (fieldNames by index); none when they agree.
std::optional<std::string> firstDifference(std::int64_t recordNumber, const std::vector<std::string>& fieldNames,
                                           const RecordJudgement& plan, const RecordJudgement& general);

#if defined(QVD_PLAN_CHECK)
// The comparison over one walk of ctx's current file. While it lives, ctx's
// findings pass through it on their way to ctx's observer.
class PlanCheck {
public:
    // makeShadow gives a context like ctx's with every count at 0 that says
    // what it finds to host and observer: the record walk's own.
    using ShadowMaker = std::unique_ptr<RunContext> (*)(const RunContext& main, RunHost& host,
                                                        FindingObserver* observer);
    // planCounts: what the plan counts into, as the walk gave it.
    PlanCheck(RunContext& ctx, FileCounts& planCounts, ShadowMaker makeShadow);
    ~PlanCheck();
    PlanCheck(const PlanCheck&) = delete;
    PlanCheck& operator=(const PlanCheck&) = delete;

    // plan.records(ctx, data, count, last), a record at a time, each judged
    // again and compared; the plan's error propagates once compared.
    const char* records(RulePlan& plan, const char* data, int count, const char*& last);

private:
    class Recorder;
    RunContext& ctx_;
    FileCounts& planCounts_;
    FileCounts shadowCounts_;
    FindingObserver* const runObserver_;
    std::unique_ptr<Recorder> planSeen_, generalSeen_;
    // The general checks' lines and message boxes are the plan's again:
    // the run has them from the plan.
    std::unique_ptr<SilentHost> silent_;
    std::unique_ptr<RunContext> shadow_;
    std::vector<std::string> fieldNames_;
    WalkCounts before_, after_;
};

// Test hook, in the checking build: while one lives, the check sees the
// plan count one more null on the first field of every record it compares,
// as a plan that miscounts would.
class SkewPlanCounts {
public:
    SkewPlanCounts();
    ~SkewPlanCounts();
    SkewPlanCounts(const SkewPlanCounts&) = delete;
    SkewPlanCounts& operator=(const SkewPlanCounts&) = delete;
};
#endif

} // namespace ledra::validation
