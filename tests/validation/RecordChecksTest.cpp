// Birth dates against the record's other dates (and the word forms of that
// comparison against the texts' one), and the monthly exits table.
#include "base/Error.h"
#include "rulebook/Kind.h"
#include "tests/validation/Fixtures.h"
#include "validation/RecordChecks.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>

namespace ledra::test {
namespace {

// The blank at the end belongs to the message, which is compared whole. The literal is split after
// the escape because the d and a that follow are hex digits and would be read as part of it.
const char* kOutOfTable = "Motivo Sa\xED""da ou Data de Aviso inv\xE1lidos! ";

// Takes the table names from the kind, so the same field lists can serve under different kinds.
void catalogue(RunFixture& fx, const std::vector<dbf::FieldSpec>& active, const std::vector<dbf::FieldSpec>& exits,
               int kind) {
    fx.addTable(validation::kindOf(kind).activeTable, active);
    fx.addTable(validation::kindOf(kind).exitsTable, exits);
}

// A blank entry date counts as earlier than a birth date, while a blank birth date is later than
// nothing. Records two and four are counted, and 2 of 4 gives the 50,00% of the report line.
TEST(RecordChecks, ActiveBirthDateAgainstTheEntryDate) {
    RunFixture fx;
    catalogue(fx, atSobFields(), saSobFields(), 0);
    const auto at = fx.writeInput("at.dbf", atSobFields(), {
        {"00001", "", "20200101", "20200101"},          // equal: not counted
        {"00001", "", "19800101", ""},                  // entry blank: counted
        {"00001", "", "        ", "20200101"},          // birth blank: not counted
        {"00001", "", "20200102", "20200101"},          // later: counted
    });
    fx.run(0, at, "");
    EXPECT_EQ(fx.outcome.active.nascMaior, 2);
    EXPECT_NE(std::find(fx.host.lines.begin(), fx.host.lines.end(),
                        "Data de Nascimento maior que Data de Ingresso: 2  -  50,00%"),
              fx.host.lines.end());
}

// The same record is run under two kinds. Under kind 3 the birth date 20000101 is later than
// DAT_INICIO 19990101 and counts once; under kind 0 the check asks for DATA_INGR, and its absence
// ends the run with an error.
TEST(RecordChecks, IncomeActiveFileComparesTheStartDateOnly) {
    RunFixture fx;
    catalogue(fx, beRenFields(), sbRenFields(), 3);
    // No DATA_INGR in this file: it is never asked for.
    const auto be = fx.writeInput("be.dbf", beRenFields(), {{"00001", "20000101", "19990101"}});
    fx.run(3, be, "");
    EXPECT_EQ(fx.outcome.active.nascMaior, 1);

    RunFixture survival;
    catalogue(survival, beRenFields(), saSobFields(), 0);
    const auto at = survival.writeInput("at.dbf", beRenFields(), {{"00001", "20000101", "19990101"}});
    try {
        survival.run(0, at, "");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "tbDados: Field 'DATA_INGR' not found");
    }
}

struct Exit {
    std::string nasc, evento, aviso, mot, sexo;
};

using validation::MonthlyCell;

// One run over an exits file alone. Call go once per object: it adds the rules of both tables each
// time, so a second call would double them.
struct ExitsRun {
    RunFixture fx;
    void go(int kind, const std::vector<Exit>& exits) {
        catalogue(fx, validation::kindOf(kind).income ? beRenFields() : atSobFields(), saSobFields(), kind);
        std::vector<std::vector<std::string>> recs;
        for (const auto& e : exits) recs.push_back({"00001", e.nasc, e.evento, e.aviso, e.mot, e.sexo});
        fx.run(kind, "", fx.writeInput("sa.dbf", saSobFields(), recs));
    }
    // Takes month and reason from 1, while the table counts from 0: cell(7, 3) reads
    // monthly[6][2]. Neither index is checked, so 0 would read out of bounds.
    const MonthlyCell& cell(int month, int reason) const {
        return fx.outcome.monthly[static_cast<std::size_t>(month - 1)][static_cast<std::size_t>(reason - 1)];
    }
    // The sum over both sexes and all cells; beside a check of single cells it shows that nothing
    // was entered elsewhere.
    std::int32_t total() const {
        std::int32_t n = 0;
        for (const auto& m : fx.outcome.monthly)
            for (const auto& c : m) n += c.qtdM + c.qtdF;
        return n;
    }
};

// Under kind 0 the first character of the reason decides, so 300, 3 and 399 all land in reason 3.
// The notice date 20250701 gives month 7. A lower-case m counts as male; f, X and a blank all go
// to F, which makes three. The two notices without a month are still counted as records, but enter
// no cell and show no message.
TEST(RecordChecks, ExitsAreCountedByNoticeMonthReasonAndSex) {
    ExitsRun r;
    r.go(0, {
        {"19500101", "20250101", "20250701", "300", "f"},
        {"19500101", "20250101", "20250701", "3", "m"},
        {"19500101", "20250101", "20250701", "399", "X"},
        {"19500101", "20250101", "20250701", "3", ""},
        {"19500101", "20250101", "2025", "100", "M"},       // a year alone: not entered
        {"19500101", "20250101", "2025  01", "100", "M"},   // blank month: not entered
    });
    EXPECT_EQ(r.cell(7, 3).qtdF, 3);
    EXPECT_EQ(r.cell(7, 3).qtdM, 1);
    EXPECT_EQ(r.total(), 4);
    EXPECT_TRUE(r.fx.host.messages.empty());
    EXPECT_EQ(r.fx.outcome.exits.records, 6);
}

// At width 2 even a lone m is filled up with a blank, so none of the three equals a single M and
// all go to F. The blanks are part of the comparison here, unlike those around an income reason.
TEST(RecordChecks, SexIsMaleOnlyForExactlyOneM) {
    RunFixture fx;
    auto exits = saSobFields();
    // Index 5 is SEXO in saSobFields; reordering that list would widen another field.
    exits[5].length = 2;
    catalogue(fx, atSobFields(), exits, 0);
    const auto sa = fx.writeInput("sa.dbf", exits, {
        {"00001", "19500101", "20250101", "20250301", "1", "M "},
        {"00001", "19500101", "20250101", "20250301", "1", " M"},
        {"00001", "19500101", "20250101", "20250301", "1", "m"},
    });
    fx.run(0, "", sa);
    EXPECT_EQ(fx.outcome.monthly[2][0].qtdM, 0);
    EXPECT_EQ(fx.outcome.monthly[2][0].qtdF, 3);
}

// Month 13, month 00 and reason 0 each give one message and enter no cell, and the run still
// completes. The other two records make the total of 2, the notice month with a leading blank
// being read as 7.
TEST(RecordChecks, OutOfTableExitsShowTheMessageOncePerRecord) {
    ExitsRun r;
    r.go(0, {
        {"20300101", "20250101", "20251301", "100", "M"},   // month 13; birth later than both
        {"19500101", "20250101", "20250001", "100", "M"},   // month 00
        {"19500101", "20250101", "20250501", "000", "M"},   // reason 0
        {"19500101", "20250101", "2025 7  ", "100", "M"},   // ' 7': a leading blank converts
        {"19500101", "20250101", "20250501", "100", "M"},
    });
    EXPECT_EQ(r.fx.host.messages, (std::vector<std::string>(3, kOutOfTable)));
    EXPECT_EQ(r.total(), 2);
    EXPECT_EQ(r.cell(7, 1).qtdM, 1);
    EXPECT_EQ(r.fx.outcome.exits.nascMaior, 1);  // once, though later than both dates
    EXPECT_TRUE(r.fx.outcome.completed);
    EXPECT_EQ(r.fx.outcome.messages.size(), 3u);
}

// Under kind 3 the text 12 is reason twelve, beyond the table's nine, and gives the one message;
// taking its first character, as kind 0 does, would have entered it under reason 1.
TEST(RecordChecks, IncomeReasonIsTheWholeTrimmedText) {
    ExitsRun r;
    r.go(3, {
        {"19500101", "20250101", "20250201", " 2 ", "M"},
        {"19500101", "20250101", "20250201", "12", "M"},
        {"19500101", "20250101", "20250201", "9", "F"},
    });
    EXPECT_EQ(r.cell(2, 2).qtdM, 1);
    EXPECT_EQ(r.cell(2, 9).qtdF, 1);
    EXPECT_EQ(r.fx.host.messages.size(), 1u);
}

// The quoted text shows what was converted. A blank reason is one blank under kind 0, which takes
// a character, and empty under kind 3, which trims. A month with a trailing blank fails, though
// one with a leading blank converts.
TEST(RecordChecks, TextsThatAreNotIntegersEndTheRun) {
    struct Case { int kind; Exit exit; const char* message; };
    const Case cases[] = {
        {0, {"19500101", "20250101", "20250701", "A00", "M"}, "'A' is not a valid integer value"},
        {0, {"19500101", "20250101", "20250701", "", "M"}, "' ' is not a valid integer value"},
        {3, {"19500101", "20250101", "20250701", "", "M"}, "'' is not a valid integer value"},
        {0, {"19500101", "20250101", "20257 01", "100", "M"}, "'7 ' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, because go adds rules and the line count below must be of
        // this run alone.
        ExitsRun r;
        try {
            r.go(c.kind, {c.exit});
            ADD_FAILURE() << c.message;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // Header and nothing more: no block for the exits file, no closing lines.
        EXPECT_EQ(r.fx.host.lines.size(), 3u) << c.message;
    }
}

// The second run goes through fx.run and not go, so the rules are not added again. Both runs fill
// the same outcome: a cell of 1, not 2, shows that the table does not carry over.
TEST(RecordChecks, TwoRunsOnTheSameFileGiveTheSameTable) {
    ExitsRun r;
    r.go(0, {{"19500101", "20250101", "20250701", "300", "F"}});
    const auto first = r.fx.host.lines;
    // The first run's lines were copied above, and a fresh host makes sure that those compared
    // come from the second run.
    r.fx.host = RecordingHost{};
    r.fx.run(0, "", r.fx.dir.file("sa.dbf"));
    EXPECT_EQ(r.fx.host.lines, first);
    EXPECT_EQ(r.cell(7, 3).qtdF, 1);
}

} // namespace
} // namespace ledra::test

namespace ledra::validation {
namespace {

// Compares the word forms with dataMaior on random fields of 1 to 8 bytes. The seed is fixed, so a
// failing round number comes back on the next run.
TEST(DataMaior, FieldsInWordsAsTheTextsOne) {
    std::mt19937 rng(9);
    // Few values make ties frequent. The zero byte cuts a text short, and the byte above 0x7F
    // would show a comparison made on signed characters.
    const char bytes[] = {'0', '1', '9', ' ', '\0', '\xE9', 'A'};
    for (int round = 0; round < 200000; ++round) {
        const std::uint32_t width = 1 + rng() % 8;
        char a[16], b[16];
        for (int k = 0; k < 16; ++k) {
            a[k] = bytes[rng() % sizeof bytes];
            // About half of the bytes are copied from a, so the two often agree for several bytes
            // before they differ.
            b[k] = rng() % 2 ? a[k] : bytes[rng() % sizeof bytes];
        }
        // Bytes past the width are random as well, so a result that let them in would differ from
        // the texts' one.
        const int words = dataMaiorWords(a, b, dbf::wordMask(width));
        const std::string_view ta = dbf::upToZero(a, width), tb = dbf::upToZero(b, width);
        // A view shorter than the width means a zero byte inside the field; the word form must
        // then answer -1 instead of 0 or 1.
        if (ta.size() == width && tb.size() == width) ASSERT_EQ(words, dataMaior(ta, tb) ? 1 : 0) << round;
        else ASSERT_EQ(words, -1) << round;
        // Against two dates at once: the third is a or b with a byte or
        // two changed, or a fresh one.
        char c[16];
        for (int k = 0; k < 16; ++k) c[k] = rng() % 3 ? (rng() % 2 ? a[k] : b[k]) : bytes[rng() % sizeof bytes];
        const std::string_view tc = dbf::upToZero(c, width);
        // Asks whether a is later than b or than c. A zero byte in any one of the three gives -1,
        // even where the other two alone would settle it.
        const int either = dataMaiorQueAlgumaWords(a, b, c, dbf::wordMask(width));
        if (ta.size() == width && tb.size() == width && tc.size() == width)
            ASSERT_EQ(either, dataMaior(ta, tb) || dataMaior(ta, tc) ? 1 : 0) << round;
        else
            ASSERT_EQ(either, -1) << round;
    }
}

} // namespace
} // namespace ledra::validation
