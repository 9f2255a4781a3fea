#pragma once
// The field rules of one input file, worked out once after its structure
// check and then run over each record's bytes. The checks judge through the
// same rule pieces as criticaCampo and criticaRegistro (FieldChecks.h,
// RecordChecks.h, Validators.h); the plan only saves the per-field lookups
// and calls.
// With an observer the plan still passes the values that add no count, and
// every field or record that adds one goes through those checks, which
// report it.
// Most records hold the value each rule expects: a record is first judged
// whole against byte-range masks made once per file from the rules (digits
// where a date or a CPF starts, a byte that trimming keeps where a text must
// not be blank, no zero byte across a field of fixed length), a chunk of 16
// or 32 bytes at a time; a record that fits them takes only what the masks
// cannot settle (the year window, the check digits, the remembered codes),
// and any other record takes every step in full.
// Fields the plan does not read itself (VisualFoxPro tables, memo, floats
// and dates under any rule but the null check, fields past the record's end,
// a depende or PRODUTO that is not a plain text or is missing, a length rule
// without a length) are handed to criticaCampo, in their place in field order.
#include "dbf/ByteScan.h"
#include "validation/RunContext.h"
#include "validation/Validators.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ledra::validation {

class RulePlan {
public:
    RulePlan() = default;
    // Its steps point into its own memos: a copy would share them.
    RulePlan(const RulePlan&) = delete;
    RulePlan& operator=(const RulePlan&) = delete;

    // Builds the plan of the current file of ctx; its structure check has
    // passed and ctx.named.byIndex holds its fields. The records it judges
    // count into counts, which must outlive it and keep its size.
    void build(RunContext& ctx, FileCounts& counts);
    // Counts and checks the `count` records at `data` (as the reader's
    // Buffered gives them, with the slack after them that whole-vector and
    // eight-byte loads may read) one after the other: the deleted ones skipped when
    // the table skips them, then the company check, the field rules and the
    // record checks. Returns the record whose company stopped the walk, or
    // null; `last` is left on the last record walked.
    const char* records(RunContext& ctx, const char* data, int count, const char*& last);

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
        // What is left of a DateText or CpfText step for a record whose
        // bytes fit the plan's masks (its digits are known):
        DateRange,  // the year and month in the window
        CpfWeigh,   // the check digits
        // A Text or Integer step (its `base`) with its counts remembered by
        // value: a bit per value for the good ones, or slots of counts.
        MemoBits,
        MemoSlots,
    };
    // ---- the stages of build, each a small judgement of its own ----

    // Classification: what one field's step is, from its rules and what the
    // reader makes of it.
    struct FieldFacts {
        bool readable = false;  // what the rules need besides the field (a length, PRODUTO, depende) the plan reads
        bool plainText = false; // a value that is its bytes, in the record (dbf::valueIsItsBytes)
        bool inRecord = false;  // the field's bytes are in the record
        bool visualFoxPro = false;
        char letter = 'C';
        int dataType = 0;
        std::uint32_t width = 0;
        std::int32_t tamanho = 0;
        bool isText = false, checkNull = false, checkLength = false, checkCpf = false, checkDate = false,
             checkDomain = false;
    };
    static Kind classify(const FieldFacts& f);

    // How a Text or Integer step of `width` bytes, under a key of
    // `keyWidth` (0 none), has its counts remembered by value.
    enum class MemoForm : std::uint8_t {
        None,        // not remembered: the value or its key is too wide
        Bits,        // a bit per value and key of kBitsBytes or fewer
        Known,       // slots, and the good ones packed in a word (kPackedBytes or fewer)
        KnownPairs,  // slots, and the good ones by pairs (a key of kPackedBytes or fewer)
        Slots,       // slots alone (a key of eight bytes)
    };
    static MemoForm memoForm(std::uint32_t width, std::uint32_t keyWidth);

    // Masks: what the bytes of a record must be for a step's short way to
    // hold with no look of its own, and what is left of the step for a
    // record whose bytes fit (one row per kind in masksOf).
    enum class ByteClass : std::uint8_t { Digit, Kept, NonZero };
    struct Requirement {
        std::uint32_t offset = 0, width = 0;
        ByteClass bytes = ByteClass::Digit;
    };
    struct Masked {
        Requirement need[3];
        int count = 0;
        bool dropped = false;    // the masks settle the step whole
        Kind left = Kind::Generic;  // else what is left of it
    };
    static Masked masksOf(Kind kind, std::uint32_t offset, std::uint32_t width, bool rightAligned, bool windowExact);

    // Quick lists: which of them asks a fitting record a step's question
    // all at once, or none (the step runs as itself).
    enum class Quick : std::uint8_t { None, Date, Cpf, Bits, KeyedBits, Known, KeyedKnown, KnownPairs, KeyedSlots };
    static Quick quickOf(Kind kind, MemoForm form, std::uint32_t keyWidth);

private:
    // verificaEmpresa and criticaRegistro of the current record: a company
    // code and dates held as texts are read from the bytes, anything else
    // (and every finding worth a line or a message) through those checks.
    bool company(RunContext& ctx, std::string_view record);
    // fit: the record fits the plan's masks.
    void crossChecks(RunContext& ctx, std::string_view record, bool fit);

    struct MemoSlot {
        std::uint64_t a = 0, b = 0;
        bool used = false;
        bool counts = false;  // any of the three below is not 0
        bool good = false;    // used, and counts nothing
        std::uint8_t nulo = 0, dom = 0, prod = 0;
    };
    struct KnownPair {
        std::uint64_t a = 0, b = 0;
    };
    struct Memo {
        MemoForm form = MemoForm::None;
        std::vector<MemoSlot> slots;
        // Where the value and the one it depends on take two bytes or
        // fewer: one bit per such pair, set once it is known to add no
        // count, so that a repeated good value costs a load and a test.
        std::vector<std::uint64_t> good;
        // Where they take seven bytes or fewer, packed into one number: the
        // good ones met, one a place (knownAt), each with kKnownGood set, so
        // that a record fitting the masks asks for its value in one load.
        std::vector<std::uint64_t> known;
        // Else, where the one it depends on takes seven bytes or fewer: the
        // same by pairs, kKnownGood set in the second.
        std::vector<KnownPair> knownPairs;
        std::uint32_t misses = 0;
        bool off = false;  // given up: the field's values do not repeat enough
    };
    struct Step {
        Kind kind = Kind::Generic;
        bool checkNull = false, checkLength = false, checkCpf = false;
        bool checkDate = false, zeroDate = false, birthDate = false;
        bool checkDomain = false, hasDepende = false;
        bool rightAligned = false;  // a number, whose text stands to the right
        bool nines8 = false;        // "no date" is eight nines filling the field
        int index = 0;
        const StructureRow* row = nullptr;
        FieldCounts* counts = nullptr;  // the field's, in counts_
        std::uint32_t offset = 0, width = 0;
        std::int32_t size = 0;     // the field's Size, for the nines of "no date"
        std::int32_t tamanho = 0;  // the length rule's expected length
        std::uint32_t depOffset = 0, depWidth = 0;    // the depende field, a text
        std::uint32_t prodOffset = 0, prodWidth = 0;  // PRODUTO, a text
        // The remembered counts by value (an index into memos_), -1 none,
        // and the other field whose bytes the counts also depend on.
        int memo = -1;
        Memo* memoAt = nullptr;
        Kind base = Kind::Generic;
        std::uint32_t keyOffset = 0, keyWidth = 0;
        std::uint64_t mask = 0, keyMask = 0;  // the bytes of an eight-byte load kept
    };
    // What a record fitting the masks holds where a date or a CPF starts.
    static constexpr std::uint32_t kYearMonthDigits = 6;
    static constexpr std::uint32_t kCpfDigits = 11;
    // "No date" in a field of eight, as one load.
    static constexpr std::uint64_t kEightNines = 0x3939393939393939ULL;
    // The masks' chunks: 32 bytes where the processor has AVX2, else 16.
    static constexpr std::uint32_t kWideChunk = 32, kNarrowChunk = 16;
    // A value remembered takes up to a word's bytes, and so does its key.
    static constexpr std::uint32_t kWordBytes = 8;
    // The slots of a memo: 1 << kMemoBits, two per value.
    static constexpr int kMemoBits = 8;
    static constexpr std::size_t kMemoSlots = std::size_t{1} << kMemoBits;
    // The records a memo is given before it may give up.
    static constexpr std::uint32_t kMemoTrial = 2048;
    // A value and key of kBitsBytes or fewer: one bit per pair, in words
    // of 64 bits.
    static constexpr std::uint32_t kBitsBytes = 2;
    static constexpr int kBitsPerWordLog = 6;
    static constexpr std::size_t kBitsWords = (std::size_t{1} << (8 * kBitsBytes)) >> kBitsPerWordLog;
    static bool goodBit(const std::uint64_t* good, std::uint64_t pair) {
        return (good[pair >> kBitsPerWordLog] >> (pair & 63)) & 1;
    }
    static void setGoodBit(std::uint64_t* good, std::uint64_t pair) {
        good[pair >> kBitsPerWordLog] |= std::uint64_t{1} << (pair & 63);
    }
    // A value and key of kPackedBytes or fewer pack into a word whose top
    // bit, kKnownGood, marks a place taken.
    static constexpr std::uint32_t kPackedBytes = 7;
    static constexpr int kKnownBits = 12;
    static constexpr std::size_t kKnownPlaces = std::size_t{1} << kKnownBits;
    static constexpr std::uint64_t kKnownGood = std::uint64_t{1} << 63;
    // Multiplicative hashing: the top bits of two products, which every
    // byte of a value and of the one it depends on reaches.
    static constexpr std::uint64_t kValueFactor = 0x9E3779B97F4A7C15ULL;
    static constexpr std::uint64_t kKeyFactor = 0xC2B2AE3D27D4EB4FULL;
    static std::uint64_t hashOf(std::uint64_t a, std::uint64_t b) { return (a * kValueFactor) ^ (b * kKeyFactor); }
    static std::size_t knownAt(std::uint64_t packed) { return static_cast<std::size_t>(hashOf(packed, 0) >> (64 - kKnownBits)); }
    static std::size_t knownAt(std::uint64_t a, std::uint64_t b) {
        return static_cast<std::size_t>(hashOf(a, b) >> (64 - kKnownBits));
    }

    // The company check when one masked load cannot settle it.
    [[gnu::noinline]] bool companySlow(RunContext& ctx, std::string_view record) const;
    // The record's bytes fit every mask chunk.
    template <bool Wide>
    bool fits(const char* rec) const {
#if defined(LEDRA_HAVE_WIDE_RANGES)
        if constexpr (Wide) return dbf::inRanges32(rec, chunkAt_.data(), lo_.data(), hi_.data(), chunkAt_.size());
#endif
        return dbf::inRanges16(rec, chunkAt_.data(), lo_.data(), hi_.data(), chunkAt_.size());
    }
    // The walk of records and the rules of one, with the masks in chunks of
    // 32 bytes (Wide) or 16; the wide ones are built for AVX2. runWith tells
    // whether the record fits the masks.
    template <bool Wide>
    bool runWith(RunContext& ctx, const char* rec);
    template <bool Wide>
    const char* recordsWith(RunContext& ctx, const char* rec, int count, const char*& last);
    const char* recordsWide(RunContext& ctx, const char* rec, int count, const char*& last);
    const char* recordsNarrow(RunContext& ctx, const char* rec, int count, const char*& last);
    // Bytes [offset, offset + width) must be of a class: within [lo, hi].
    void require(std::uint32_t offset, std::uint32_t width, unsigned char lo, unsigned char hi);
    // The stages of build, in their order: the steps and their memos, the
    // masks and the steps left for a fitting record, the quick lists, and
    // what the company and record checks read off the bytes.
    void classifyFields(RunContext& ctx);
    void makeMasks(const RunContext& ctx);
    void makeQuickLists();
    void readRecordChecks(const RunContext& ctx);
    void step(RunContext& ctx, const Step& s, const char* rec);
    // The counts of a value (a) and the one it depends on (b), remembered
    // or counted and kept; true when they are not 0.
    [[gnu::noinline]] bool remembered(RunContext& ctx, const Step& s, const char* rec, std::uint64_t a, std::uint64_t b);
    // A value (and the one it depends on) found to count nothing.
    static void know(const Step& s, std::uint64_t a, std::uint64_t b);
    // One of the two slots of a value holds it as a good one.
    static bool goodHit(const MemoSlot* slot, std::uint64_t a, std::uint64_t b) {
        return ((slot[0].a == a) & (slot[0].b == b) & slot[0].good) | ((slot[1].a == a) & (slot[1].b == b) & slot[1].good);
    }
    // The first of the two slots of a value and the one it depends on (two
    // per value, so that two values that meet in one still fit).
    static std::size_t slotOf(std::uint64_t a, std::uint64_t b) {
        return static_cast<std::size_t>(hashOf(a, b) >> (64 - kMemoBits)) & ~std::size_t{1};
    }
    // The whole rule of a field, for a value the short ways do not settle.
    [[gnu::noinline]] void runText(RunContext& ctx, const Step& s, const char* rec);
    [[gnu::noinline]] void runInteger(RunContext& ctx, const Step& s, const char* rec);
    void countText(RunContext& ctx, const Step& s, const char* rec);
    void countInteger(RunContext& ctx, const Step& s, const char* rec);
    // With an observer: the count, and when it counts something (or fails)
    // the field once more through criticaCampo, which counts and reports it.
    [[gnu::noinline]] void countReported(RunContext& ctx, const Step& s, const char* rec,
                                         void (RulePlan::*count)(RunContext&, const Step&, const char*));
    // criticaCampo (and criticaRegistro) on the record where it sits.
    [[gnu::noinline]] void generic(RunContext& ctx, const Step& s, const char* rec);
    [[gnu::noinline]] void genericRecord(RunContext& ctx, const char* rec);

    // A text field of the record checks: where it stands, or no offset.
    struct TextAt {
        std::int32_t offset = -1;
        std::uint32_t width = 0;
        // The record has slack for the eight-byte load of a short field.
        std::string_view in(const char* rec) const {
            return width <= 8 ? dbf::upToZeroShort(rec + offset, width) : dbf::upToZero(rec + offset, width);
        }
    };
    TextAt codEmp_, nasc_, start_, evento_, aviso_, motivo_, sexo_;
    bool planCrossChecks_ = false;
    // An observer takes the findings: the places where the plan would count
    // a rule failure itself hand the field or record to the generic checks,
    // so each finding is reported where and as criticaCampo reports it.
    bool reporting_ = false;
    FileCounts* counts_ = nullptr;  // where the records count
    // Records of the buffer under way, added to counts_->records when its
    // walk ends: a count on the plan itself, which the walk holds at hand.
    std::int32_t walked_ = 0;
    std::int64_t recordsBefore_ = 0;  // of the file, when the plan was built
    // The birth date and the dates it is compared with are of one width, up
    // to eight bytes: compared a word at a time.
    bool startWords_ = false, exitWords_ = false;
    // The exit's notice date takes six bytes or more, its reason is read
    // from its first byte and its sex takes one: the monthly table's cell is
    // read off the bytes.
    bool exitBytes_ = false;
    bool avisoDigits_ = false;  // a record that fits the masks has six digits there
    std::uint64_t datesMask_ = 0;
    bool companyLoad8_ = false;
    std::uint64_t companyWord_ = 0, companyMask_ = 0;

    std::vector<Step> steps_;
    // For a record that fits the masks: the steps with work left, in the
    // same order, the masked ones dropped or cut down to what the masks do
    // not settle.
    std::vector<Step> fitSteps_;
    // Of those, the ones whose short way only asks whether the record's
    // bytes hold what needs no count (a year and month in the window, right
    // check digits, a value remembered as good), asked for a record all at
    // once and without a branch each; a record that is settled by them takes
    // only restSteps_, the other fit steps in their order, and any other
    // takes fitSteps_. A settled step would have done nothing.
    struct QuickDate {
        std::uint32_t offset = 0;
        std::uint64_t nines = 0;  // eight nines, where they stand for no date; else 0
    };
    struct QuickMemo {
        std::uint32_t offset = 0, keyOffset = 0, shift = 0;
        std::uint64_t mask = 0, keyMask = 0;
        const std::uint64_t* good = nullptr;  // MemoBits
        const MemoSlot* slots = nullptr;      // MemoSlots
        const std::uint64_t* known = nullptr;  // MemoSlots of seven bytes or fewer
        const KnownPair* knownPairs = nullptr;  // other MemoSlots with a key of seven or fewer
    };
    template <bool Wide>
    bool settled(const char* rec) const;
    bool quick_ = false;
    std::vector<QuickDate> quickDates_;
    // The same, four at a time: padded with copies of the first.
    struct QuickDates4 {
        std::uint32_t offset[4];
        std::uint64_t nines[4];
    };
    std::vector<QuickDates4> quickDatesByFour_;
    std::vector<std::uint32_t> quickCpfs_;
    // The memos by how a record asks them: a bit per value, a value known
    // good in one word, or by pairs, or (for a key of eight bytes) the slots
    // themselves; without a key (the value alone), or with one.
    std::vector<QuickMemo> quickBits_, quickKeyedBits_, quickKeyedSlots_, quickKnown_, quickKeyedKnown_, quickKnownPairs_;
    bool quickOthers_ = false;  // any keyed bits, keyed known values or keyed slots
    std::vector<Step> restSteps_;
    // The masks, in chunks of chunkWidth_ bytes of the record: where each
    // starts, and the range each of its bytes must lie in.
    std::uint32_t chunkWidth_ = kNarrowChunk;
    std::size_t length_ = 0;  // of a record
    bool skipDeleted_ = false;
    std::vector<std::uint32_t> chunkAt_;
    std::vector<unsigned char> lo_, hi_;
    bool masked_ = false;
    AnoMesDigitos window_{0};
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

// Test hook: while one lives, plans built on this thread judge records
// sixteen bytes at a time even where the processor could take 32.
class ForceNarrowRanges {
public:
    ForceNarrowRanges();
    ~ForceNarrowRanges();
    ForceNarrowRanges(const ForceNarrowRanges&) = delete;
    ForceNarrowRanges& operator=(const ForceNarrowRanges&) = delete;
};
bool narrowRangesForced();

} // namespace ledra::validation
