// Ways of the rule plan that ordinary files never take: a memo given up on
// a field of many values, the birth date's counts kept by PRODUTO, a company
// code the one masked load cannot read, a number too wide to be kept by
// value. Each file is judged by the plan and by the general checks, with a
// listing and without, and the two must agree on every count, finding,
// report line and error; the counts each case is about are checked too.
#include "listing/FindingListing.h"
#include "tests/validation/Fixtures.h"
#include "validation/RulePlan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace ledra::test {
namespace {

struct Judged {
    std::string text;  // everything the run left, for the two ways to be compared
    validation::RunOutcome outcome;
};

Judged judge(const RunFixture& fx, const validation::RunInput& in, bool generic, bool listed) {
    std::optional<validation::ForceGenericFieldChecks> force;
    if (generic) force.emplace();
    validation::RunEnvironment env;
    env.catalogFolder = fx.dir.folder();
    env.formats = &fx.formats;
    env.clock = &fx.clock;
    env.threads = 1;
    std::ostringstream rows;
    listing::FindingListing observer(rows, listing::ListingFormat::JsonLines, 100000, in.kind);
    if (listed) env.observer = &observer;
    RecordingHost host;
    Judged j;
    std::ostringstream o;
    try {
        validation::executaCritica(in, env, host, &j.outcome);
    } catch (const std::exception& e) {
        o << "thrown: " << e.what() << "\n";
    }
    if (listed) observer.finish(j.outcome.error);
    const validation::FileOutcome& a = j.outcome.active;
    o << "valid " << a.valid << " records " << a.records << " semDataNasc " << a.prodSemDataNasc << " nascMaior "
      << a.nascMaior << "\n";
    for (const auto& f : a.fields) o << f.name << " nulo " << f.erroNulo << " dom " << f.erroDom << "\n";
    o << "--- report\n" << host.text() << "\n--- listing\n" << rows.str();
    j.text = o.str();
    return j;
}

// The plan's judgement of the active file `records` (of `fields`), after it
// has been found equal to the general checks' with a listing and without.
validation::RunOutcome judgedAlike(const RunFixture& fx, const std::vector<dbf::FieldSpec>& fields,
                                   const std::vector<std::vector<std::string>>& records) {
    fx.writeCatalogue();
    validation::RunInput in;
    in.kind = 0;
    in.activePath = fx.writeInput("at.dbf", fields, records);
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "with a listing" : "without a listing");
        const Judged plan = judge(fx, in, false, listed), general = judge(fx, in, true, listed);
        EXPECT_EQ(plan.text, general.text);
    }
    return judge(fx, in, false, false).outcome;
}

const validation::FieldOutcome& field(const validation::RunOutcome& out, const std::string& name) {
    for (const auto& f : out.active.fields)
        if (f.name == name) return f;
    throw std::logic_error("no field " + name);
}

std::string number(int n, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d", width, n);
    return buf;
}

// A code and a number under a closed list, every record a new value: past
// the memo's trial it is given up, and the records after that are judged
// in full, the good values and the bad ones.
TEST(RulePlanWays, MemoGivenUpOnAFieldOfManyValues) {
    RunFixture fx;
    const std::vector<dbf::FieldSpec> fields{{"COD_EMP", 'C', 5}, {"DATA_NASC", 'C', 8}, {"DATA_INGR", 'C', 8},
                                             {"X", 'C', 5}, {"Y", 'N', 5}};
    fx.addTable("AT_SOB", fields);
    fx.addTable("SA_SOB", saSobFields());
    fx.rule("AT_SOB", "X").dominio = "1";
    fx.rule("AT_SOB", "Y").dominio = "1";
    const int records = 6000;  // the trial is a few thousand records
    std::vector<std::vector<std::string>> recs;
    for (int i = 0; i < records; ++i) {
        recs.push_back({"00001", "19800101", "20200101", number(i, 5), std::to_string(i)});
        if (i % 3 == 0) fx.domain.push_back({"AT_SOB", "X", number(i, 5), ""});
        if (i % 4 == 0) fx.domain.push_back({"AT_SOB", "Y", std::to_string(i), ""});
    }
    const validation::RunOutcome out = judgedAlike(fx, fields, recs);
    EXPECT_EQ(field(out, "X").erroDom, records - records / 3);
    EXPECT_EQ(field(out, "Y").erroDom, records - records / 4);
}

// A birth date under the length rule as well (so not a date step of its
// own) keeps its counts by its bytes and those of PRODUTO: a blank date
// counts for a product that needs one and not for one that does not, each
// met again and again.
TEST(RulePlanWays, BirthDateCountsKeptWithTheProduct) {
    RunFixture fx;
    const std::vector<dbf::FieldSpec> fields{{"COD_EMP", 'C', 5}, {"DATA_NASC", 'C', 8}, {"DATA_INGR", 'C', 8},
                                             {"PRODUTO", 'C', 5}};
    fx.addTable("AT_SOB", fields);
    fx.addTable("SA_SOB", saSobFields());
    RuleRow& nasc = fx.rule("AT_SOB", "DATA_NASC");
    nasc.data = "1";
    nasc.zerosesq = "1";
    const std::vector<std::vector<std::string>> kinds{
        {"", "VGA"}, {"", "XYZ"}, {"20240101", "XYZ"}, {"20241301", "VGA"}, {"", " VGB "}, {"2024", "XYZ"}};
    std::vector<std::vector<std::string>> recs;
    for (int round = 0; round < 50; ++round)
        for (const auto& k : kinds) recs.push_back({"00001", k[0], "20200101", k[1]});
    const validation::RunOutcome out = judgedAlike(fx, fields, recs);
    EXPECT_EQ(out.active.prodSemDataNasc, 50);                  // the blank dates of XYZ
    // Blank thrice, the month 13, and the short one twice (its length, its month).
    EXPECT_EQ(field(out, "DATA_NASC").erroDom, 50 * 6);
}

// The company code is the last field, too near the record's end for the one
// masked load that reads it: read as text, and the second company stops the
// file where it comes.
TEST(RulePlanWays, CompanyCodeAtTheRecordsEnd) {
    RunFixture fx;
    const std::vector<dbf::FieldSpec> fields{{"DATA_NASC", 'C', 8}, {"DATA_INGR", 'C', 8}, {"X", 'C', 1},
                                             {"COD_EMP", 'C', 5}};
    fx.addTable("AT_SOB", fields);
    fx.addTable("SA_SOB", saSobFields());
    fx.rule("AT_SOB", "X").nulo = "0";
    const validation::RunOutcome out = judgedAlike(
        fx, fields,
        {{"19800101", "20200101", "A", "00001"}, {"19800101", "20200101", " ", "00001"},
         {"19800101", "20200101", "B", "00002"}, {"19800101", "20200101", " ", "00001"}});
    EXPECT_FALSE(out.active.valid);
    EXPECT_EQ(out.active.records, 3);
    EXPECT_EQ(field(out, "X").erroNulo, 1);
}

// Numbers of nine digits under a closed list and the length rule: too wide
// to be kept by value, each is judged in full.
TEST(RulePlanWays, WideNumbersJudgedEveryTime) {
    RunFixture fx;
    const std::vector<dbf::FieldSpec> fields{{"COD_EMP", 'C', 5}, {"DATA_NASC", 'C', 8}, {"DATA_INGR", 'C', 8},
                                             {"V", 'N', 9}, {"W", 'N', 9}};
    fx.addTable("AT_SOB", fields);
    fx.addTable("SA_SOB", saSobFields());
    fx.rule("AT_SOB", "V").dominio = "1";
    fx.rule("AT_SOB", "W").zerosesq = "1";  // a number's length in the catalogue is 0
    fx.domain = {{"AT_SOB", "V", "3", ""}, {"AT_SOB", "V", "123456789", ""}};
    const validation::RunOutcome out =
        judgedAlike(fx, fields,
                    {{"00001", "19800101", "20200101", "        3", "123456789"},
                     {"00001", "19800101", "20200101", "       12", "        7"},
                     {"00001", "19800101", "20200101", "123456789", "   -12345"},
                     {"00001", "19800101", "20200101", "       -3", "987654321"}});
    EXPECT_TRUE(out.active.valid) << out.error.value_or("");
    EXPECT_EQ(field(out, "V").erroDom, 2);
    EXPECT_EQ(field(out, "W").erroDom, 4);
}

// A wide number that holds no number ends the run in its domain check, after
// the records before it are counted: the same error, the same counts.
TEST(RulePlanWays, WideNumberWithoutValueEndsTheRun) {
    RunFixture fx;
    const std::vector<dbf::FieldSpec> fields{{"COD_EMP", 'C', 5}, {"DATA_NASC", 'C', 8}, {"DATA_INGR", 'C', 8},
                                             {"V", 'N', 9}};
    fx.addTable("AT_SOB", fields);
    fx.addTable("SA_SOB", saSobFields());
    fx.rule("AT_SOB", "V").dominio = "1";
    fx.domain = {{"AT_SOB", "V", "3", ""}};
    const validation::RunOutcome out = judgedAlike(
        fx, fields,
        {{"00001", "19800101", "20200101", "        4"}, {"00001", "19800101", "20200101", "         "}});
    EXPECT_TRUE(out.error.has_value());
}

} // namespace
} // namespace ledra::test
