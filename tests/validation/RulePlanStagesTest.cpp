// The stages the rule plan is built in, each on its own: what a field's step
// is, how its counts are remembered, what the masks settle of each kind of
// step, and which quick list asks what is left.
#include "validation/RulePlan.h"

#include <gtest/gtest.h>

#include <string>

namespace ledra::validation {
namespace {

using Kind = RulePlan::Kind;
using Facts = RulePlan::FieldFacts;

// A text field the plan reads, of `width` bytes, under no rule yet.
Facts text(std::uint32_t width) {
    Facts f;
    // Four facts start true, and a row clears one to see the plan give way: the same five-byte
    // text under null is NullText as built here, but Generic once readable or plainText is false.
    f.readable = f.plainText = f.inRecord = f.isText = true;
    f.letter = 'C';
    f.dataType = dbf::ftString;
    f.width = width;
    return f;
}
// Facts for a field that is not plain text. Unlike text(), this leaves plainText and isText as
// FieldFacts sets them, so the letter and data type decide the kind.
Facts field(char letter, int dataType, std::uint32_t width) {
    Facts f;
    f.readable = f.inRecord = true;
    f.letter = letter;
    f.dataType = dataType;
    f.width = width;
    return f;
}
// The facts come in by value, so the lambda edits a copy and each table row can build its own
// variant in one expression without touching another row.
template <class Set>
Facts with(Facts f, Set set) {
    set(f);
    return f;
}

// Classification is a function of the facts alone, so no catalogue, file or run is needed. Many
// rows differ from a neighbour by a single fact, which shows which fact moves the kind.
TEST(RulePlanStages, ClassificationByRulesAndWhatTheReaderMakesOfTheField) {
    struct Case {
        const char* what;
        Facts facts;
        Kind kind;
    };
    // The boundaries come in pairs. A date of eight bytes is DateText, but one of five cannot hold
    // the six digits of a year and month and falls to Text. A tamanho of 6 in a six-byte field is
    // LengthText, while 5 in the same field is Text, since a value there can be longer than
    // allowed. Adding a domain to a null or date rule also gives Text.
    const Case cases[] = {
        {"null alone", with(text(5), [](Facts& f) { f.checkNull = true; }), Kind::NullText},
        {"null and a domain", with(text(5), [](Facts& f) { f.checkNull = f.checkDomain = true; }), Kind::Text},
        {"a date", with(text(8), [](Facts& f) { f.checkDate = true; }), Kind::DateText},
        {"a date and null", with(text(8), [](Facts& f) { f.checkDate = f.checkNull = true; }), Kind::DateText},
        {"a date too narrow for a year and month", with(text(5), [](Facts& f) { f.checkDate = true; }), Kind::Text},
        {"a date under a domain", with(text(8), [](Facts& f) { f.checkDate = f.checkDomain = true; }), Kind::Text},
        {"a CPF of eleven", with(text(11), [](Facts& f) { f.checkLength = f.checkCpf = true; f.tamanho = 11; }),
         Kind::CpfText},
        {"a CPF of fourteen", with(text(14), [](Facts& f) { f.checkLength = f.checkCpf = true; f.tamanho = 14; }),
         Kind::Text},
        {"a length as wide as the field", with(text(6), [](Facts& f) { f.checkLength = true; f.tamanho = 6; }),
         Kind::LengthText},
        {"a length short of the field", with(text(6), [](Facts& f) { f.checkLength = true; f.tamanho = 5; }),
         Kind::Text},
        {"what the rules need is not read by the plan", with(text(5), [](Facts& f) { f.checkNull = true; f.readable = false; }),
         Kind::Generic},
        {"a text that is not its bytes", with(text(5), [](Facts& f) { f.checkNull = true; f.plainText = false; }),
         Kind::Generic},
        {"a number under null alone", with(field('N', dbf::ftInteger, 5), [](Facts& f) { f.checkNull = true; }),
         Kind::BlankOnly},
        {"a date field under null alone", with(field('D', dbf::ftDate, 8), [](Facts& f) { f.checkNull = true; }),
         Kind::BlankOnly},
        {"a logical under null alone", with(field('L', dbf::ftBoolean, 1), [](Facts& f) { f.checkNull = true; }),
         Kind::BlankOnly},
        {"an integer under a domain", with(field('N', dbf::ftInteger, 3), [](Facts& f) { f.checkDomain = true; }),
         Kind::Integer},
        {"a large integer under a domain", with(field('N', dbf::ftLargeint, 12), [](Facts& f) { f.checkDomain = true; }),
         Kind::Generic},
        {"a memo under null", with(field('M', dbf::ftMemo, 10), [](Facts& f) { f.checkNull = true; }), Kind::Generic},
        {"a number past the record", with(field('N', dbf::ftInteger, 5), [](Facts& f) { f.checkNull = true; f.inRecord = false; }),
         Kind::Generic},
        {"a number in VisualFoxPro", with(field('N', dbf::ftInteger, 5), [](Facts& f) { f.checkNull = true; f.visualFoxPro = true; }),
         Kind::Generic},
    };
    // EXPECT, not ASSERT, so one wrong row does not hide the rows after it.
    for (const Case& c : cases) EXPECT_EQ(RulePlan::classify(c.facts), c.kind) << c.what;
}

TEST(RulePlanStages, MemoFormByTheBytesOfTheValueAndItsKey) {
    using F = RulePlan::MemoForm;
    struct Case {
        std::uint32_t width, keyWidth;
        F form;
    };
    // The form follows the bytes of value and key together, then the limits of each. Up to two
    // bytes in all give Bits (1 + 1), three to seven Known (3 + 4 = 7), and from eight on
    // KnownPairs (1 + 7 = 8, 8 + 7 = 15). A key of eight bytes takes Slots even with a short value
    // (2 + 8), and nine bytes in either part leave None.
    const Case cases[] = {
        {1, 0, F::Bits},       {1, 1, F::Bits},       {2, 0, F::Bits},       {3, 0, F::Known},
        {3, 4, F::Known},      {7, 0, F::Known},      {8, 0, F::KnownPairs}, {1, 7, F::KnownPairs},
        {8, 7, F::KnownPairs}, {2, 8, F::Slots},      {8, 8, F::Slots},      {9, 0, F::None},
        {1, 9, F::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(RulePlan::memoForm(c.width, c.keyWidth)), static_cast<int>(c.form))
            << c.width << " " << c.keyWidth;
}

// What each kind's masks settle: the bytes required, and what is left.
TEST(RulePlanStages, MasksOfEachKind) {
    using B = RulePlan::ByteClass;
    // A run of bytes that must all be of one class. Offsets count from the same origin as the
    // field's own, so the last byte of an eight-byte field at 10 is 10 + 8 - 1 = 17.
    struct Need {
        std::uint32_t offset, width;
        B bytes;
    };
    // dropped means the masks settle the whole step; otherwise left is the kind that still has to
    // be asked. Rows with dropped true fill left only to complete the initializer.
    struct Case {
        const char* what;
        Kind kind;
        bool rightAligned, windowExact;
        std::vector<Need> need;
        bool dropped;
        Kind left;
    };
    // A field at offset 10, eight bytes wide (eleven for a CPF).
    const Case cases[] = {
        {"null text: a kept first byte", Kind::NullText, false, true, {{10, 1, B::Kept}}, true, Kind::NullText},
        {"length: no zero byte, kept at both ends", Kind::LengthText, false, true,
         {{10, 8, B::NonZero}, {10, 1, B::Kept}, {17, 1, B::Kept}}, true, Kind::LengthText},
        {"blank of a text-like field: its first byte", Kind::BlankOnly, false, true, {{10, 1, B::Kept}}, true,
         Kind::BlankOnly},
        {"blank of a number: its last byte", Kind::BlankOnly, true, true, {{17, 1, B::Kept}}, true, Kind::BlankOnly},
        {"date: six digits, the window left", Kind::DateText, false, true, {{10, 6, B::Digit}}, false, Kind::DateRange},
        {"date where the window is not in digits: nothing", Kind::DateText, false, false, {}, false, Kind::DateText},
        {"CPF: eleven digits, the check digits left", Kind::CpfText, false, true, {{10, 11, B::Digit}}, false,
         Kind::CpfWeigh},
        {"a text: nothing", Kind::Text, false, true, {}, false, Kind::Text},
        {"a memo: nothing", Kind::MemoSlots, false, true, {}, false, Kind::MemoSlots},
        {"the generic step: nothing", Kind::Generic, false, true, {}, false, Kind::Generic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t width = c.kind == Kind::CpfText ? 11 : 8;
        const RulePlan::Masked m = RulePlan::masksOf(c.kind, 10, width, c.rightAligned, c.windowExact);
        // ASSERT because the loop indexes the expected runs by m.count: a larger count would read
        // past the end of c.need.
        ASSERT_EQ(m.count, static_cast<int>(c.need.size()));
        // Runs are compared by position, so their order is fixed too: for a length, the NonZero
        // run over the field comes before the two Kept bytes at its ends.
        for (int k = 0; k < m.count; ++k) {
            EXPECT_EQ(m.need[k].offset, c.need[static_cast<std::size_t>(k)].offset);
            EXPECT_EQ(m.need[k].width, c.need[static_cast<std::size_t>(k)].width);
            EXPECT_EQ(m.need[k].bytes, c.need[static_cast<std::size_t>(k)].bytes);
        }
        EXPECT_EQ(m.dropped, c.dropped);
        // A dropped step has nothing left to ask, so its left is not held to any value.
        if (!m.dropped) {
            EXPECT_EQ(m.left, c.left);
        }
    }
}

// The kinds that masksOf leaves, DateRange and CpfWeigh, each have a list of their own, while the
// memo kinds are divided further by form and key width.
TEST(RulePlanStages, QuickListOfWhatIsLeft) {
    using F = RulePlan::MemoForm;
    using Q = RulePlan::Quick;
    struct Case {
        Kind kind;
        F form;
        std::uint32_t keyWidth;
        Q quick;
    };
    // A key width above zero turns Bits into KeyedBits and Known into KeyedKnown, but KnownPairs
    // stays the same with a key of 0 or 5. DateText, which masksOf keeps when the window is not
    // exact, gets no quick list, like Text and Generic.
    const Case cases[] = {
        {Kind::DateRange, F::None, 0, Q::Date},        {Kind::CpfWeigh, F::None, 0, Q::Cpf},
        {Kind::MemoBits, F::Bits, 0, Q::Bits},         {Kind::MemoBits, F::Bits, 1, Q::KeyedBits},
        {Kind::MemoSlots, F::Known, 0, Q::Known},      {Kind::MemoSlots, F::Known, 2, Q::KeyedKnown},
        {Kind::MemoSlots, F::KnownPairs, 0, Q::KnownPairs}, {Kind::MemoSlots, F::KnownPairs, 5, Q::KnownPairs},
        {Kind::MemoSlots, F::Slots, 8, Q::KeyedSlots}, {Kind::Text, F::None, 0, Q::None},
        {Kind::DateText, F::None, 0, Q::None},         {Kind::Generic, F::None, 0, Q::None},
    };
    // These rows carry no description, so the message prints the kind, form and key width as
    // numbers to tell which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(RulePlan::quickOf(c.kind, c.form, c.keyWidth)), static_cast<int>(c.quick))
            << static_cast<int>(c.kind) << " " << static_cast<int>(c.form) << " " << c.keyWidth;
}

} // namespace
} // namespace ledra::validation
