// The place of an error that a record's checks raise: the outcome names the
// file, the record, the field and its bytes, whichever way the records were
// walked (the rule plan or criticaCampo, on one thread or several, with or
// without an observer).
#include "base/Error.h"
#include "tests/validation/Fixtures.h"
#include "validation/RulePlan.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace ledra::test {
namespace {

using validation::ErrorPlace;
using validation::Role;
using Records = std::vector<std::vector<std::string>>;

const std::vector<std::string> kGoodActive{"00001", "52998224725", "19800101", "20200101", "VGA", "M"};
const std::vector<std::string> kGoodExit{"00001", "19500101", "20250101", "20250105", "100", "M"};

// Sixty records, the ones named replaced.
Records sixty(const std::vector<std::string>& good, const std::vector<std::pair<int, std::vector<std::string>>>& bad) {
    Records r(60, good);
    for (const auto& [number, record] : bad) r.at(static_cast<std::size_t>(number - 1)) = record;
    return r;
}

class NoFindings : public validation::FindingObserver {
public:
    void onFinding(const validation::Finding&) override {}
};

// (generic field checks, threads, an observer)
class ErrorPlaceOfRun : public ::testing::TestWithParam<std::tuple<bool, int, bool>> {
protected:
    void SetUp() override {
        if (std::get<0>(GetParam())) generic_ = std::make_unique<validation::ForceGenericFieldChecks>();
        fx.threads = std::get<1>(GetParam());
        if (std::get<2>(GetParam())) fx.observer = &findings_;
        fx.addTable("AT_SOB", atSobFields());
        fx.addTable("SA_SOB", saSobFields());
        fx.rule("AT_SOB", "COD_EMP").nulo = "0";
        auto& cpf = fx.rule("AT_SOB", "CPF");
        cpf.nulo = "0";
        cpf.zerosesq = "1";
        fx.rule("AT_SOB", "DATA_NASC").data = "1";
    }

    // The error's text and the outcome's place after a run that must fail.
    std::pair<std::string, std::optional<ErrorPlace>> failing(const std::string& at, const std::string& sa) {
        try {
            fx.run(0, at, sa);
            ADD_FAILURE() << "the run went on";
        } catch (const Error& e) {
            EXPECT_EQ(fx.outcome.error, std::string(e.what()));
            return {e.what(), fx.outcome.errorPlace};
        }
        return {};
    }

    RunFixture fx;

private:
    std::unique_ptr<validation::ForceGenericFieldChecks> generic_;
    NoFindings findings_;
};

TEST_P(ErrorPlaceOfRun, AFieldCheckNamesItsRecordFieldAndValue) {
    // A second bad CPF later on, in a later range when there are several:
    // the first one ends the run. Record 20 is deleted and still counts.
    Records records = sixty(kGoodActive, {{51, {"00001", "1234567A901", "19800101", "20200101", "VGA", "M"}},
                                          {58, {"00001", "9999999B999", "19800101", "20200101", "VGA", "M"}}});
    std::vector<bool> deleted(60, false);
    deleted[19] = true;
    const auto at = fx.writeInput("AT_SOB.DBF", atSobFields(), records, deleted);
    const auto [error, place] = failing(at, "");
    EXPECT_EQ(error, "'A' is not a valid integer value");
    EXPECT_EQ(place, (ErrorPlace{Role::Active, at, 51, "CPF", "1234567A901"}));
}

TEST_P(ErrorPlaceOfRun, ANullNumberNamesItsField) {
    fx.rules.clear();
    std::vector<dbf::FieldSpec> fields = atSobFields();
    fields.push_back({"QTD", 'N', 3});
    fx.addTable("AT_SOB", fields);
    fx.addTable("SA_SOB", saSobFields());
    fx.rule("AT_SOB", "QTD").dominio = "1";
    fx.domain.push_back({"AT_SOB", "QTD", "1", ""});
    std::vector<std::string> good = kGoodActive;
    good.push_back("  1");
    std::vector<std::string> blank = kGoodActive;
    blank.push_back("   ");
    const auto at = fx.writeInput("at.dbf", fields, sixty(good, {{40, blank}}));
    const auto [error, place] = failing(at, "");
    EXPECT_EQ(error, "Could not convert variant of type (Null) into type (Integer)");
    EXPECT_EQ(place, (ErrorPlace{Role::Active, at, 40, "QTD", "   "}));
}

TEST_P(ErrorPlaceOfRun, ARecordCheckNamesTheFieldItWasReading) {
    const auto at = fx.writeInput("at.dbf", atSobFields(), {kGoodActive});
    struct Case {
        int record;
        std::vector<std::string> bad;
        std::string error, field, value;
    };
    const Case cases[] = {
        {45, {"00001", "19500101", "20250101", "20250105", "X00", "M"}, "'X' is not a valid integer value",
         "MOT_SAIDA", "X00"},
        {7, {"00001", "19500101", "20250101", "2025A101", "100", "M"}, "'A1' is not a valid integer value",
         "DATA_AVISO", "2025A101"},
    };
    for (const Case& c : cases) {
        const auto sa = fx.writeInput("sa.dbf", saSobFields(), sixty(kGoodExit, {{c.record, c.bad}}));
        const auto [error, place] = failing(at, sa);
        EXPECT_EQ(error, c.error) << c.field;
        EXPECT_EQ(place, (ErrorPlace{Role::Exits, sa, c.record, c.field, c.value})) << c.field;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWalk, ErrorPlaceOfRun,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(1, 4), ::testing::Bool()),
                         [](const auto& walk) {
                             return std::string(std::get<0>(walk.param) ? "Generic" : "Plan") + "On"
                                    + std::to_string(std::get<1>(walk.param)) + "Threads"
                                    + (std::get<2>(walk.param) ? "Observed" : "");
                         });

// An error that no record's checks raised has no place.
TEST(ErrorPlace, AnErrorOutsideTheRecordsHasNone) {
    RunFixture fx;
    fx.addTable("AT_SOB", atSobFields());
    fx.addTable("SA_SOB", saSobFields());
    const auto at = fx.writeInput("at.dbf", atSobFields(), {kGoodActive});
    EXPECT_THROW(fx.run(0, at, fx.dir.file("nosuch.dbf")), Error);
    ASSERT_TRUE(fx.outcome.error);
    EXPECT_FALSE(fx.outcome.errorPlace);
}

} // namespace
} // namespace ledra::test
