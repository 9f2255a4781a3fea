// The per-field rules, run on one extra field of a small active file, each
// case through the rule plan and through criticaCampo alone.
#include "base/Error.h"
#include "tests/validation/Fixtures.h"
#include "validation/RulePlan.h"

#include <gtest/gtest.h>

#include <optional>

namespace ledra::test {
namespace {

// Flags as catalogue text. The defaults leave each check off, and cases fill the members by
// position: {"1", "0", "1"} sets nulo, zerosesq and data.
struct Rules {
    std::string nulo = "1", zerosesq = "0", data = "0", zeros = "0", dominio = "0", depende = "";
};

struct Case {
    const char* what;
    dbf::FieldSpec field;  // the field under test, named X unless said
    Rules rules;
    std::vector<std::string> values;
    std::int32_t erroNulo, erroDom;
    std::vector<std::string> domain = {};  // valor1 values of X, valor2 blank
};

// COD_EMP, DATA_NASC, DATA_INGR are what every active file needs for the
// record checks; the field under test comes fourth.
struct Outcome {
    // The first two are counters of the tested field, the third belongs to the whole active file.
    std::int32_t erroNulo = 0, erroDom = 0, semDataNasc = 0;
};

// Runs one active file with a single rule under test and returns the counters. Each value becomes
// a record of its own, so a count tells how many of the values failed. The extra fields and their
// values follow the tested one and are the same in each record.
Outcome runField(const dbf::FieldSpec& field, const Rules& rules, const std::vector<std::string>& values,
                 const std::vector<DomainRow>& domain, const std::vector<dbf::FieldSpec>& more = {},
                 const std::vector<std::string>& moreValues = {}) {
    RunFixture fx;
    std::vector<dbf::FieldSpec> fields{{"COD_EMP", 'C', 5}, {"DATA_NASC", 'C', 8}, {"DATA_INGR", 'C', 8}, field};
    fields.insert(fields.end(), more.begin(), more.end());
    fx.addTable("AT_SOB", fields);
    fx.addTable("SA_SOB", saSobFields());
    // addTable appends one rule per field in order and AT_SOB goes first, so index 3 is the fourth
    // field, both here and in outcome.active.fields. Adding SA_SOB first would break this.
    RuleRow& r = fx.rules[3];
    r.nulo = rules.nulo;
    r.zerosesq = rules.zerosesq;
    r.data = rules.data;
    r.zeros = rules.zeros;
    r.dominio = rules.dominio;
    r.depende = rules.depende;
    fx.domain = domain;
    std::vector<std::vector<std::string>> recs;
    for (const auto& v : values) {
        // Birth in 1980 and entry in 2020 keep the record checks quiet, so that what is counted
        // comes from the tested field.
        std::vector<std::string> rec{"00001", "19800101", "20200101", v};
        rec.insert(rec.end(), moreValues.begin(), moreValues.end());
        recs.push_back(rec);
    }
    fx.run(0, fx.writeInput("at.dbf", fields, recs), "");
    const auto& f = fx.outcome.active.fields.at(3);
    return {f.erroNulo, f.erroDom, fx.outcome.active.prodSemDataNasc};
}

// Builds domain rows for AT_SOB with a blank valor2, the key looked up when a rule names no
// depende field.
std::vector<DomainRow> values(const std::string& campo, const std::vector<std::string>& v1) {
    std::vector<DomainRow> out;
    for (const auto& v : v1) out.push_back({"AT_SOB", campo, v, ""});
    return out;
}

enum class Path { Plan, Generic };

// Every case runs on both paths: a rule changed in one home changes both.
class FieldChecks : public ::testing::TestWithParam<Path> {
protected:
    // The forcing object is created before the test body and held by the fixture, so it stays
    // alive through each run of that test. On the Plan path it is not created at all.
    void SetUp() override {
        if (GetParam() == Path::Generic) generic_.emplace();
    }

private:
    std::optional<validation::ForceGenericFieldChecks> generic_;
};

// The result becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
std::string pathName(const ::testing::TestParamInfo<Path>& p) {
    return p.param == Path::Plan ? "Plan" : "Generic";
}

INSTANTIATE_TEST_SUITE_P(BothPaths, FieldChecks, ::testing::Values(Path::Plan, Path::Generic), pathName);

// Length, CPF, date and domain failures share erroDom, while erroNulo counts nulls alone. The
// first case shows the sum: one blank value fails nulo once, then length and domain, giving 1 and
// 2. In the rounding case 2.5 becomes 2 and is found, 3.5 becomes 4 and 2.6 becomes 3, so two are
// counted. The last case shows that a flag of 2 does not switch a rule on.
TEST_P(FieldChecks, CountsPerRule) {
    const dbf::FieldSpec c3{"X", 'C', 3};
    const dbf::FieldSpec n3{"X", 'N', 3};
    const dbf::FieldSpec cpf{"CPF", 'C', 11};
    const dbf::FieldSpec c8{"X", 'C', 8};
    const Case cases[] = {
        {"blank counts null, length and domain", c3, {"0", "1", "0", "0", "1"}, {"   "}, 1, 2},
        {"nulo 1 lets a blank pass", c3, {"1"}, {"   "}, 0, 0},
        {"nulo 2 lets a blank pass", c3, {"2"}, {"   "}, 0, 0},
        {"nulo without value lets a blank pass", c3, {""}, {"   "}, 0, 0},
        {"null number with nulo 0", n3, {"0"}, {"   ", "  7"}, 1, 0},
        {"number that does not decode is not null", n3, {"0"}, {"7  "}, 0, 0},
        {"length keeps leading zeros", c3, {"1", "1"}, {"012", "12 ", " 12"}, 0, 2},
        {"CPF check digits", cpf, {"1", "1"}, {"52998224725", "52998224726", "5299822472 "}, 0, 2},
        {"no CPF test without the length rule", cpf, {"1", "0"}, {"52998224726"}, 0, 0},
        {"year-month", c8, {"1", "0", "1"}, {"20261301", "        ", "99999999", "20260101"}, 0, 2},
        {"nines stand for no date with zeros 1", c8, {"1", "0", "1", "1"}, {"99999999", "999999  ", "20261301"}, 0, 2},
        {"domain upper-cases a text", c3, {"1", "0", "0", "0", "1"}, {"a", "b", "AB"}, 0, 1, {"A", "AB"}},
        {"domain cuts long texts to 8", {"X", 'C', 9}, {"1", "0", "0", "0", "1"}, {"ABCDEFGHZ"}, 0, 0, {"ABCDEFGH"}},
        {"domain of a number", n3, {"1", "0", "0", "0", "1"}, {"3", "4", "-1"}, 0, 1, {"3", "-1"}},
        {"domain of a number rounds half to even", {"X", 'N', 4, 1}, {"1", "0", "0", "0", "1"}, {" 2.5", " 3.5", " 2.6"}, 0, 2, {"2"}},
        {"other flags switch nothing on", c3, {"1", "2", "2", "1", "2"}, {"   "}, 0, 0},
    };
    for (const auto& c : cases) {
        // The domain rows are filed under the field's own name; a case without a domain list
        // leaves the table empty, so a value checked against it fails.
        const auto out = runField(c.field, c.rules, c.values, values(c.field.name, c.domain));
        EXPECT_EQ(out.erroNulo, c.erroNulo) << c.what;
        EXPECT_EQ(out.erroDom, c.erroDom) << c.what;
    }
}

// The value of the field named by depende is matched against valor2. It is compared without regard
// to case or leading blanks, so " m" meets M.
TEST_P(FieldChecks, DomainQualifiedByAnotherField) {
    const std::vector<DomainRow> domain{{"AT_SOB", "X", "001", "M"}, {"AT_SOB", "X", "002", ""}};
    const std::vector<dbf::FieldSpec> sexo{{"SEXO", 'C', 2}};
    Rules r;
    r.dominio = "1";
    r.depende = "sexo";  // found by name whatever its case
    EXPECT_EQ(runField({"X", 'C', 3}, r, {"001"}, domain, sexo, {" m"}).erroDom, 0);
    EXPECT_EQ(runField({"X", 'C', 3}, r, {"001"}, domain, sexo, {"F"}).erroDom, 1);
    // A blank qualifier is a key too: it matches the row whose valor2 is blank.
    EXPECT_EQ(runField({"X", 'C', 3}, r, {"002"}, domain, sexo, {"  "}).erroDom, 0);
    r.depende = "";
    // With no depende the SEXO value is ignored and valor2 is taken as blank, so 001 is not found
    // and 002 is.
    EXPECT_EQ(runField({"X", 'C', 3}, r, {"001", "002"}, domain, sexo, {"M"}).erroDom, 1);
}

// A blank birth date under the date rule is counted per product, apart from erroDom. VGB and VGC
// are exempt here, with blanks around the code ignored; an empty product code is not exempt.
TEST_P(FieldChecks, BlankBirthDateOfANonExemptProduct) {
    const std::vector<dbf::FieldSpec> produto{{"PRODUTO", 'C', 5}};
    Rules r;
    r.data = "1";
    struct BirthCase { const char* produto; const char* birth; std::int32_t counted; };
    const BirthCase cases[] = {
        {" VGB ", "        ", 0}, {"vga", "        ", 1}, {"", "        ", 1},
        {"XYZ", "19800101", 0}, {"VGC", "", 0},
    };
    for (const auto& c : cases) {
        const auto out = runField({"DATA_NASC2", 'C', 8}, r, {c.birth}, {}, produto, {c.produto});
        // runField fills the real DATA_NASC with a date and leaves its date rule off, so a count
        // here could only come from DATA_NASC2.
        EXPECT_EQ(out.semDataNasc, 0) << "only a field named DATA_NASC is a birth date";
    }
    // The file's own DATA_NASC under the rule.
    for (const auto& c : cases) {
        // runField cannot be used here because it writes a fixed birth date; this loop builds the
        // same small file with the case's own date and product.
        RunFixture fx;
        std::vector<dbf::FieldSpec> fields{{"COD_EMP", 'C', 5}, {"DATA_NASC", 'C', 8}, {"DATA_INGR", 'C', 8}, {"PRODUTO", 'C', 5}};
        fx.addTable("AT_SOB", fields);
        fx.addTable("SA_SOB", saSobFields());
        fx.rule("AT_SOB", "DATA_NASC").data = "1";
        fx.run(0, fx.writeInput("at.dbf", fields, {{"00001", c.birth, "20200101", c.produto}}), "");
        EXPECT_EQ(fx.outcome.active.prodSemDataNasc, c.counted) << c.produto;
        // The blank date shows up in the product counter only and is not also a domain error.
        EXPECT_EQ(fx.outcome.active.fields.at(1).erroDom, 0) << c.produto;
        const std::string line = "Produtos sem preenchimento da Data de Nascimento: 1";
        // The report line is written once when a record was counted and left out when the count is
        // zero.
        EXPECT_EQ(std::count(fx.host.lines.begin(), fx.host.lines.end(), line), c.counted) << c.produto;
    }
}

// These values are not counted as errors: the conversion raises an Error that leaves the run. "7
// " in a number field decodes to no value, so the domain check meets a null just as it does for a
// blank cell.
TEST_P(FieldChecks, ConversionsThatEndTheRun) {
    Rules r;
    r.nulo = "0";
    r.dominio = "1";
    struct ConversionCase { const char* what; dbf::FieldSpec field; Rules rules; std::string value; std::string message; };
    Rules len;
    // The length rule works on text, so the null number fails on its way to String here and not to
    // Integer. For a CPF the same rule also weighs the digits, which is where the letter A stops
    // it.
    len.zerosesq = "1";
    const ConversionCase cases[] = {
        {"number without a value in the domain check", {"X", 'N', 3}, r, "7  ",
         "Could not convert variant of type (Null) into type (Integer)"},
        {"blank number, after the null count", {"X", 'N', 3}, r, "   ",
         "Could not convert variant of type (Null) into type (Integer)"},
        {"null number in the length check", {"X", 'N', 3}, len, "   ",
         "Could not convert variant of type (Null) into type (String)"},
        {"CPF that cannot be weighed", {"CPF", 'C', 11}, len, "5299A224725",
         "'A' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        try {
            runField(c.field, c.rules, {c.value}, {});
            // Reached only when the run ends normally, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << c.what;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
    }
    Rules dep;
    dep.dominio = "1";
    // The name is looked up in the data file, hence tbDados in the message; a catalogue naming an
    // absent field ends the run.
    dep.depende = "NOSUCH";
    try {
        runField({"X", 'C', 3}, dep, {"001"}, {});
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "tbDados: Field 'NOSUCH' not found");
    }
}

// What was gathered before the failure can still be read from the outcome. The first record's 1 is
// not in the empty domain and is counted, then the x of the second has no integer value and ends
// the run.
TEST_P(FieldChecks, NullErrorKeepsTheReportLinesWrittenAndNoBlock) {
    RunFixture fx;
    std::vector<dbf::FieldSpec> fields{{"COD_EMP", 'C', 5}, {"DATA_NASC", 'C', 8}, {"DATA_INGR", 'C', 8}, {"X", 'N', 3}};
    fx.addTable("AT_SOB", fields);
    fx.addTable("SA_SOB", saSobFields());
    fx.rules[3].dominio = "1";
    const auto at = fx.writeInput("at.dbf", fields, {{"00001", "19800101", "20200101", "  1"}, {"00001", "19800101", "20200101", "x"}});
    EXPECT_THROW(fx.run(0, at, ""), Error);
    EXPECT_EQ(fx.host.lines.size(), 3u);  // header only
    // The failing record is included, so a record is counted before its fields are judged.
    EXPECT_EQ(fx.outcome.active.records, 2);
    EXPECT_EQ(fx.outcome.active.fields.at(3).erroDom, 1);
}

} // namespace
} // namespace ledra::test

namespace ledra::test {
namespace {

// A dBase 7 O field of eight zero bytes was never written: the field checks
// see no value, exactly as for a blank N field under the same rules, instead
// of a NaN that no domain conversion survives.
TEST(FieldChecks, ADBase7NumberNeverWrittenIsJudgedLikeABlankNumber) {
    // Returns "nulls/domain errors", a blank and the error text, so two storage forms can be
    // compared as one string. An error is caught here because the counters are still wanted after
    // it.
    const auto outcomeOf = [](const dbf::FieldSpec& field, const std::string& stored, const Rules& rules,
                              std::uint8_t version) {
        RunFixture fx;
        const std::vector<dbf::FieldSpec> fields{{"COD_EMP", 'C', 5}, {"DATA_NASC", 'C', 8}, {"DATA_INGR", 'C', 8}};
        fx.addTable("AT_SOB", fields);
        fx.addTable("SA_SOB", saSobFields());
        // Built by hand because addTable refuses the letter O. Type 6 with size 0 is what addTable
        // gives a number with decimals, so both storage forms are judged under one rule.
        RuleRow r;
        r.tabela = "AT_SOB";
        r.campo = "X";
        r.tipo = "6";
        r.tamanho = "0";
        r.ordem = "4";
        r.nulo = rules.nulo;
        r.dominio = rules.dominio;
        // Goes after the three AT_SOB rules and before those of SA_SOB, keeping file order and
        // position in step.
        fx.rules.insert(fx.rules.begin() + 3, r);
        fx.domain = {{"AT_SOB", "X", "1", ""}};
        auto withX = fields;
        withX.push_back(field);
        dbf::DbfWriter w(withX, version);
        // Three equal records tell a counted error from one that ends the run: the null rule
        // reaches 3, the domain rule stops at the first with 0.
        for (int i = 0; i < 3; ++i) w.addRecord({"00001", "19800101", "20200101", stored});
        w.writeFile(fx.dir.file("at.dbf"));
        std::string error;
        try {
            fx.run(0, fx.dir.file("at.dbf"), "");
        } catch (const Error& e) {
            error = e.what();
        }
        const auto& f = fx.outcome.active.fields.at(3);
        return std::to_string(f.erroNulo) + "/" + std::to_string(f.erroDom) + " " + error;
    };
    Rules required;
    required.nulo = "0";
    Rules domain;
    domain.dominio = "1";
    const std::string blankRequired = outcomeOf({"X", 'N', 8, 2}, "        ", required, 0x03);
    // The blank at the end stays because the error text after it is empty.
    EXPECT_EQ(blankRequired, "3/0 ");
    EXPECT_EQ(outcomeOf({"X", 'O', 8}, std::string(8, '\0'), required, 0x04), blankRequired);
    // Under a domain rule a null number ends the run as the domain check
    // words it for a blank N field, never with a conversion of a NaN.
    const std::string blankDomain = outcomeOf({"X", 'N', 8, 2}, "        ", domain, 0x03);
    EXPECT_EQ(blankDomain, "0/0 Could not convert variant of type (Null) into type (Integer)");
    EXPECT_EQ(outcomeOf({"X", 'O', 8}, std::string(8, '\0'), domain, 0x04), blankDomain);
    // A stored zero is a value like any other.
    EXPECT_EQ(outcomeOf({"X", 'O', 8}, std::string("\x80\0\0\0\0\0\0\0", 8), required, 0x04), "0/0 ");
}

} // namespace
} // namespace ledra::test
