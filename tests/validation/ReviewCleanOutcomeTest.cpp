// A run is clean only when nothing at all was found: the command line's exit
// status rests on this, so each finding on its own must spoil it.
#include "tests/validation/Fixtures.h"

#include <gtest/gtest.h>

namespace ledra::test {
namespace {

using Record = std::vector<std::string>;

// Runs small submissions and asks the outcome whether it is clean. A baseline of one good active
// and one good exit record must come out clean first; after that each case departs from it in one
// respect, so a clean answer means that departure went unnoticed. A case travels as a Submission
// into runSubmission, which builds its own catalogue and files, so cases share no state beyond the
// two constant records.
const Record kGoodActive{"00001", "52998224725", "19800101", "20200101", "VGA", "M"};
const Record kGoodExit{"00001", "19500101", "20250101", "20250105", "100", "M"};

// Takes the record by value, so the shared good record stays as it was. The index is zero-based
// and must lie within the record, as operator[] does not check it.
Record with(Record r, std::size_t i, const std::string& v) {
    r[i] = v;
    return r;
}

struct Submission {
    const char* what;
    std::vector<Record> active{kGoodActive};
    std::vector<Record> exits{kGoodExit};
    bool activeGiven = true, exitsGiven = true;
    bool activeExtraField = false;
};

validation::RunOutcome runSubmission(const Submission& s) {
    RunFixture fx;
    fx.addTable("AT_SOB", atSobFields());
    fx.addTable("SA_SOB", saSobFields());
    auto& cpf = fx.rule("AT_SOB", "CPF");
    cpf.nulo = "0";
    cpf.zerosesq = "1";
    fx.rule("AT_SOB", "DATA_NASC").data = "1";
    fx.rule("SA_SOB", "MOT_SAIDA").dominio = "1";
    // With 100 as the one listed reason, a reason of 300 is a domain error.
    fx.domain.push_back({"SA_SOB", "MOT_SAIDA", "100", ""});
    auto activeFields = atSobFields();
    // A copy, since the extra field's value is appended to its records below and the submission is
    // const.
    std::vector<Record> active = s.active;
    if (s.activeExtraField) {
        activeFields.push_back({"EXTRA", 'C', 1});
        for (auto& r : active) r.push_back("X");
    }
    const auto at = s.activeGiven ? fx.writeInput("at.dbf", activeFields, active) : std::string();
    const auto sa = s.exitsGiven ? fx.writeInput("sa.dbf", saSobFields(), s.exits) : std::string();
    fx.run(0, at, sa);
    return fx.outcome;
}

TEST(CleanOutcome, AnyFindingOrMissingFileSpoilsIt) {
    ASSERT_TRUE(runSubmission({"baseline"}).clean());

    std::vector<Submission> cases;
    auto add = [&cases](Submission s) { cases.push_back(std::move(s)); };
    add({.what = "active path blank", .activeGiven = false});
    add({.what = "exits path blank", .exitsGiven = false});
    add({.what = "active file without records", .active = {}});
    add({.what = "exits file without records", .exits = {}});
    add({.what = "active structure mismatch", .activeExtraField = true});
    add({.what = "second company in the exits file", .exits = {with(kGoodExit, 0, "00002")}});
    add({.what = "a null error", .active = {with(kGoodActive, 1, "")}});
    add({.what = "a length error", .active = {with(kGoodActive, 1, "5299822472")}});
    add({.what = "a check digit error", .active = {with(kGoodActive, 1, "52998224726")}});
    add({.what = "a domain error", .exits = {with(kGoodExit, 4, "300")}});
    // Two fields change here because a blank birth date counts for some products and not for
    // others.
    add({.what = "a product without birth date", .active = {with(with(kGoodActive, 2, ""), 4, "XYZ")}});
    add({.what = "birth after entry", .active = {with(kGoodActive, 2, "20210101")}});
    add({.what = "birth after the notice", .exits = {with(kGoodExit, 1, "20250104")}});
    add({.what = "an exit outside the monthly table", .exits = {with(kGoodExit, 3, "20251305")}});

    for (const auto& c : cases) EXPECT_FALSE(runSubmission(c).clean()) << c.what;
}

} // namespace
} // namespace ledra::test
