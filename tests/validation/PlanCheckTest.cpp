// The checking build's comparison of the plan's judgement of a record with
// the general checks': which difference it names first, and how; and, in
// the checking build, that a run whose plan miscounts stops there.
#include "tests/validation/Fixtures.h"
#include "validation/PlanCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ledra::test {
namespace {

using validation::Finding;
using validation::KeptFinding;
using validation::RecordJudgement;
using validation::Rule;

// A judgement of one record with nothing wrong in it. Both count lists get one zero per field, so
// that a case can set an entry by its index, such as dom[1] for CPF, without going out of range.
RecordJudgement counted(int fields) {
    RecordJudgement j;
    j.added.registros = 1;
    j.added.nulo.assign(static_cast<std::size_t>(fields), 0);
    j.added.dom.assign(static_cast<std::size_t>(fields), 0);
    return j;
}

// The record number is 7 because the test passes 7 to firstDifference, and the expected texts
// repeat it.
KeptFinding found(Rule rule, const char* field, const char* value) {
    Finding f;
    f.rule = rule;
    f.fieldName = field;
    f.value = value;
    f.recordNumber = 7;
    return KeptFinding(f);
}

// Both judgements start out equal and each case changes one or both, so the text expected can come
// only from that change. Cases with two differences at once pin down which of them is named.
TEST(PlanCheck, NamesTheFirstDifferenceWithItsRecordAndField) {
    const std::vector<std::string> names{"COD_EMP", "CPF", "DATA_NASC"};
    struct Case {
        const char* what;
        void (*plan)(RecordJudgement&);
        void (*general)(RecordJudgement&);
        std::string said;  // empty: none
    };
    // The order of precedence shows in two cases. With dom[0] and nulo[2] set by the plan and
    // nulo[0] by the general checks, the null count of field 0 is named, ahead of its domain count
    // and of field 2. With an error on one side and a count on the other, the error is named. The
    // monthly cell's index is (month - 1) * 9 + (reason - 1), doubled, plus 1 for F: month 3,
    // reason 5, sex F gives (2 * 9 + 4) * 2 + 1 = 45.
    const Case cases[] = {
        {"alike", [](RecordJudgement&) {}, [](RecordJudgement&) {}, ""},
        {"a field's count", [](RecordJudgement& j) { j.added.dom[1] = 1; }, [](RecordJudgement&) {},
         "registro 7, campo CPF: erroDom 1 pelo plano e 0 pelas regras gerais"},
        {"the first field that differs, nulls before domains",
         [](RecordJudgement& j) { j.added.dom[0] = 1; j.added.nulo[2] = 1; },
         [](RecordJudgement& j) { j.added.nulo[0] = 1; },
         "registro 7, campo COD_EMP: erroNulo 0 pelo plano e 1 pelas regras gerais"},
        {"an error, at the field whose check raised it",
         [](RecordJudgement& j) { j.error = "a"; },
         [](RecordJudgement& j) { j.error = "b"; j.errorField = 2; },
         "registro 7, campo DATA_NASC: o plano termina com \"a\" e as regras gerais com \"b\""},
        {"an error one way only, before any count", [](RecordJudgement& j) { j.added.dom[1] = 1; },
         [](RecordJudgement& j) { j.error = "b"; },
         "registro 7: o plano termina com nenhum erro e as regras gerais com \"b\""},
        {"the company", [](RecordJudgement& j) { j.stopped = true; }, [](RecordJudgement&) {},
         "registro 7, campo cod_emp: o plano para numa segunda empresa e as regras gerais n\xE3o"},
        {"a blank birth date", [](RecordJudgement&) {}, [](RecordJudgement& j) { j.added.prodSemDataNasc = 1; },
         "registro 7, campo DATA_NASC: qtdProdSemDataNasc 0 pelo plano e 1 pelas regras gerais"},
        {"a record check", [](RecordJudgement& j) { j.added.nascMaiorEvento = 1; }, [](RecordJudgement&) {},
         "registro 7, verifica\xE7\xF5" "es do registro: qtdNascMaiorEvento 1 pelo plano e 0 pelas regras gerais"},
        {"a cell of the monthly table", [](RecordJudgement& j) { j.added.mensal[(2 * 9 + 4) * 2 + 1] = 1; },
         [](RecordJudgement&) {},
         "registro 7, verifica\xE7\xF5" "es do registro, tabela mensal (m\xEAs 3, motivo 5, sexo F): sa\xED" "das 1 pelo "
         "plano e 0 pelas regras gerais"},
        {"a finding one way only", [](RecordJudgement&) {},
         [](RecordJudgement& j) { j.findings.push_back(found(Rule::Cpf, "CPF", "123")); },
         "registro 7, campo CPF: o plano relata nenhum e as regras gerais cpf em CPF (registro 7, valor \"123\")"},
        {"findings that differ in a part",
         [](RecordJudgement& j) { j.findings.push_back(found(Rule::Null, "CPF", "")); },
         [](RecordJudgement& j) { j.findings.push_back(found(Rule::Length, "CPF", "")); },
         "registro 7, campo CPF: o plano relata nulo em CPF (registro 7, valor \"\") e as regras gerais tamanho em "
         "CPF (registro 7, valor \"\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordJudgement plan = counted(3), general = counted(3);
        c.plan(plan);
        c.general(general);
        // No difference comes back as an empty optional, which value_or turns into the empty text
        // that the first case expects.
        EXPECT_EQ(validation::firstDifference(7, names, plan, general).value_or(""), c.said);
    }
}

TEST(PlanCheck, ARunWhosePlanMiscountsStopsAtItsFirstRecord) {
#if !defined(QVD_PLAN_CHECK)
    // Reported as skipped rather than passed, so a build that cannot make the comparison does not
    // look as if it had.
    GTEST_SKIP() << "a build without QVD_PLAN_CHECK";
#else
    // In this style the child process starts the test program afresh and runs this test up to the
    // death statement, instead of going on from a bare fork, which is unreliable once threads
    // exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RunFixture fx;
    fx.addTable("AT_SOB", atSobFields());
    fx.addTable("SA_SOB", saSobFields());
    const std::string at = fx.writeInput("at.dbf", atSobFields(),
                                         {{"00001", "52998224725", "19800101", "20200101", "VGA", "M"}});
    // The statement runs in the child, and its text is matched as a pattern against what the child
    // writes to stderr. The skew object must be alive during the run, so it is declared in the
    // same block before it. The general checks find no null in COD_EMP here, so the count of 1 is
    // the skew's.
    EXPECT_DEATH(
        {
            const validation::SkewPlanCounts skew;
            fx.run(0, at, "");
        },
        "divergem: registro 1, campo COD_EMP: erroNulo 1 pelo plano e 0 pelas regras gerais");
#endif
}

} // namespace
} // namespace ledra::test
