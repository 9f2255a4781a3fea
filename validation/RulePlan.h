#pragma once
// The field rules of one input file, worked out once after its structure
// check and then run over each record's bytes. The checks judge through the
// same rule pieces as criticaCampo and criticaRegistro (FieldChecks.h,
// RecordChecks.h, Validators.h); the plan only saves the per-field lookups
// and calls.
// With an observer the plan still passes the values that add no count, and
// every field or record that adds one goes through those checks, which
// report it.
// Fields the plan does not read itself (VisualFoxPro tables, memo, floats
// and dates under any rule but the null check, fields past the record's end,
// a depende or PRODUTO that is not a plain text or is missing, a length rule
// without a length) are handed to criticaCampo, in their place in field order.
#include "dbf/ByteScan.h"
#include "validation/RunContext.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ledra::validation {

class RulePlan {
public:
    // Builds the plan of the current file of ctx; its structure check has
    // passed and ctx.named.byIndex holds its fields.
    void build(RunContext& ctx);
    // Checks every field of the current record, whose bytes are `record`.
    void run(RunContext& ctx, std::string_view record);
    // verificaEmpresa and criticaRegistro of the current record: a company
    // code and dates held as texts are read from the bytes, anything else
    // (and every finding worth a line or a message) through those checks.
    bool company(RunContext& ctx, std::string_view record);
    void crossChecks(RunContext& ctx, std::string_view record);

private:
    enum class Kind : std::uint8_t {
        Generic,    // through criticaCampo
        Text,       // a character field outside VisualFoxPro
        Integer,    // a number without decimals that fits 32 bits
        BlankOnly,  // a number, date or logical under the null check alone
        // Text steps with a short way for the value nearly every record
        // holds, and runText for any other:
        NullText,   // under the null rule alone; a first byte that trimming keeps
        DateText,   // under the date rule alone; six digits of a good year and month
        CpfText,    // a CPF under the length rule; eleven digits
        LengthText, // under the length rule alone, as long as the field: filled to both ends
    };
    struct Step {
        Kind kind = Kind::Generic;
        bool checkNull = false, checkLength = false, checkCpf = false;
        bool checkDate = false, zeroDate = false, birthDate = false;
        bool checkDomain = false, hasDepende = false;
        int index = 0;
        StructureRow* row = nullptr;
        std::uint32_t offset = 0, width = 0;
        std::int32_t size = 0;     // the field's Size, for the nines of "no date"
        std::int32_t tamanho = 0;  // the length rule's expected length
        std::uint32_t depOffset = 0, depWidth = 0;    // the depende field, a text
        std::uint32_t prodOffset = 0, prodWidth = 0;  // PRODUTO, a text
        // The remembered counts by value (an index into memos_), -1 none,
        // and the other field whose bytes the counts also depend on.
        int memo = -1;
        std::uint32_t keyOffset = 0, keyWidth = 0;
        std::uint64_t mask = 0, keyMask = 0;  // the bytes of an eight-byte load kept
        // An eight-byte load from the field (or its key) stays inside the
        // record: the remembered counts and the date's digits take one.
        bool load8 = false, keyLoad8 = false;
    };
    struct MemoSlot {
        std::uint64_t a = 0, b = 0;
        bool used = false;
        bool counts = false;  // any of the three below is not 0
        std::uint8_t nulo = 0, dom = 0, prod = 0;
    };
    struct Memo {
        std::vector<MemoSlot> slots;
        // Where the value and the one it depends on take two bytes or
        // fewer: one bit per such pair, set once it is known to add no
        // count, so that a repeated good value costs a load and a test.
        std::vector<std::uint64_t> good;
        std::uint32_t hits = 0, misses = 0;
    };
    static constexpr int kMemoBits = 8;
    static constexpr std::size_t kMemoSlots = std::size_t{1} << kMemoBits;
    static constexpr std::uint32_t kMemoTrial = 2048;

    // The company check when one masked load cannot settle it.
    [[gnu::noinline]] bool companySlow(RunContext& ctx, std::string_view record) const;
    void runText(RunContext& ctx, const Step& s, const char* rec);
    void runInteger(RunContext& ctx, const Step& s, const char* rec);
    void countText(RunContext& ctx, const Step& s, const char* rec);
    void countInteger(RunContext& ctx, const Step& s, const char* rec);
    // With an observer: the count, and when it counts something (or fails)
    // the field once more through criticaCampo, which counts and reports it.
    [[gnu::noinline]] void countReported(RunContext& ctx, const Step& s, const char* rec,
                                         void (RulePlan::*count)(RunContext&, const Step&, const char*));
    // criticaCampo (and criticaRegistro) on the record where it sits.
    [[gnu::noinline]] static void generic(RunContext& ctx, const Step& s, const char* rec);
    [[gnu::noinline]] static void genericRecord(RunContext& ctx, const char* rec);

    // A text field of the record checks: where it stands, or no offset.
    struct TextAt {
        std::int32_t offset = -1;
        std::uint32_t width = 0;
        std::string_view in(const char* rec) const { return dbf::upToZero(rec + offset, width); }
    };
    TextAt codEmp_, nasc_, start_, evento_, aviso_, motivo_, sexo_;
    bool planCrossChecks_ = false;
    // An observer takes the findings: the places where the plan would count
    // a rule failure itself hand the field or record to the generic checks,
    // so each finding is reported where and as criticaCampo reports it.
    bool reporting_ = false;
    bool companyLoad8_ = false;
    std::uint64_t companyWord_ = 0, companyMask_ = 0;

    std::vector<Step> steps_;
    std::vector<Memo> memos_;
};

// Test hook: while one lives, runs on this thread check every field through
// criticaCampo, so the plan can be compared against it.
class ForceGenericFieldChecks {
public:
    ForceGenericFieldChecks();
    ~ForceGenericFieldChecks();
    ForceGenericFieldChecks(const ForceGenericFieldChecks&) = delete;
    ForceGenericFieldChecks& operator=(const ForceGenericFieldChecks&) = delete;
};
bool genericFieldChecksForced();

} // namespace ledra::validation
