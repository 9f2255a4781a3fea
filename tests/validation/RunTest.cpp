// Whole runs: the order of steps, the report's frame and each file's block.
#include "base/Error.h"
#include "tests/validation/ReportLines.h"

#include <gtest/gtest.h>

#include <atomic>

namespace ledra::test {
namespace {

// Both input files are valid in structure but carry planted data errors, so the run completes
// without being clean. The whole report is compared line by line with literal text, which fixes
// the order of the blocks, the column widths and the rounding. The outcome's counters are then
// checked against the same records.
TEST(Run, FullReportOfTwoValidFiles) {
    RunFixture fx;
    survivalCatalogue(fx);
    // The second CPF ends in 26 where its check digits are 25, and the third is blank. A blank
    // counts in both error columns, so CPF shows 1 null (33,33%) and 2 others (66,67%). The third
    // record's birth in 2021 also lies after its entry in 2020.
    const auto at = fx.writeInput("at.dbf", atSobFields(), {
        {"00001", "52998224725", "19800101", "20200101", "VGA", "M"},
        {"00001", "52998224726", "19900101", "20200101", "VGA", "F"},
        {"00001", "", "20210101", "20200101", "VGA", "F"},
    });
    // Each exit lands in the month of its notice date, not of its event: the first has its event
    // in March and its notice in April. The lower-case sexes check that f and m are counted like F
    // and M.
    const auto sa = fx.writeInput("sa.dbf", saSobFields(), {
        {"00001", "19500101", "20250310", "20250415", "300", "f"},
        {"00001", "19600101", "20250101", "20250701", "100", "M"},
        {"00001", "19700101", "20250101", "20251201", "900", "m"},
    });
    fx.run(0, at, sa);

    Lines expected = header();
    // The third header line carries the company, found from the code in the files' records.
    expected[2] = "Empresa: 00001 - " + kCompanyName;
    append(expected, {
        kRule, "Arquivo: " + at, "Total de Registros: 3", "", kHeading,
        "AT_SOB              COD_EMP             0         0,00%     0         0,00%     ",
        "AT_SOB              CPF                 1         33,33%    2         66,67%    ",
        "AT_SOB              DATA_NASC           0         0,00%     0         0,00%     ",
        "AT_SOB              DATA_INGR           0         0,00%     0         0,00%     ",
        "AT_SOB              PRODUTO             0         0,00%     0         0,00%     ",
        "AT_SOB              SEXO                0         0,00%     0         0,00%     ",
        kRule,
        "Data de Nascimento maior que Data de Ingresso: 1  -  33,33%",
        "",
        "Fim Cr\xEDticas no arquivo de Ativos", kRule, "",
    });
    // The literals are split after \xED wherever the next letter is a hexadecimal digit, as in
    // "das", because the escape would otherwise swallow it.
    append(expected, {
        kRule, "Arquivo: " + sa, "Total de Registros: 3", "", kHeading,
        "SA_SOB              COD_EMP             0         0,00%     0         0,00%     ",
        "SA_SOB              DATA_NASC           0         0,00%     0         0,00%     ",
        "SA_SOB              DAT_EVENTO          0         0,00%     0         0,00%     ",
        "SA_SOB              DATA_AVISO          0         0,00%     0         0,00%     ",
        "SA_SOB              MOT_SAIDA           0         0,00%     1         33,33%    ",
        "SA_SOB              SEXO                0         0,00%     0         0,00%     ",
        kRule,
        "Data de Nascimento maior que Data do Evento ou Aviso: 0  -  0,00%",
        "",
        "Tabela Mensal de Sa\xED""das X Motivo, segregado por Sexo", kRule,
        kMonthsFirst, kSexHeading,
        "100       " + kZeroHalf,
        "200       " + kZeroHalf,
        "300       0      0      0      0      0      0      0      1      0      0      0      0      ",
    });
    // Rows 400 to 900 stay at zero in the first half-year. The only exit there is reason 300 in
    // April for F, which is the eighth number of its row: three months of two columns, then M,
    // then F.
    for (int r = 4; r <= 9; ++r) expected.push_back(std::to_string(r * 100) + "       " + kZeroHalf);
    append(expected, {"", kMonthsSecond, kSexHeading,
                      "100       1      0      0      0      0      0      0      0      0      0      0      0      "});
    // In the second half-year July is the first pair of columns, so the exit for reason 100 opens
    // its row. December's M is the eleventh number of row 900.
    for (int r = 2; r <= 8; ++r) expected.push_back(std::to_string(r * 100) + "       " + kZeroHalf);
    expected.push_back("900       0      0      0      0      0      0      0      0      0      0      1      0      ");
    append(expected, {"", "Fim Cr\xEDticas no arquivo de Sa\xED""das", kRule, "", "", kEndLine});
    expectLines(fx.host.lines, expected);

    // The expected lines are built from these same constants, so a wrong width in them could go
    // unnoticed above. Their sizes are therefore fixed separately.
    EXPECT_EQ(kHeading.size(), 80u);
    EXPECT_EQ(std::string(kMonthsFirst).size(), 85u);
    EXPECT_EQ(std::string(kSexHeading).size(), 88u);
    // The 25 belongs to the active file and the 50 to the exits file. The last three values come
    // in a completed run even when neither file is given.
    EXPECT_EQ(fx.host.progress, (std::vector<int>{25, 50, 75, 90, 0}));
    EXPECT_TRUE(fx.host.messages.empty());
    EXPECT_TRUE(fx.outcome.completed);
    EXPECT_FALSE(fx.outcome.clean());
    EXPECT_EQ(fx.outcome.active.fields.at(1).erroDom, 2);
    // The table is indexed from zero by month and then by reason: [3][2] is April and reason 300,
    // [11][8] is December and reason 900.
    EXPECT_EQ(fx.outcome.monthly[3][2].qtdF, 1);
    EXPECT_EQ(fx.outcome.monthly[11][8].qtdM, 1);
    EXPECT_EQ(fx.outcome.codEmpresa, "00001");
}

TEST(Run, ProductsWithoutBirthDateLinesFollowTheErrorTable) {
    RunFixture fx;
    survivalCatalogue(fx);
    // The two records differ only in product, and both leave the birth date blank. The expected
    // count is 1, so the product decides whether a blank birth date is counted.
    const auto at = fx.writeInput("at.dbf", atSobFields(), {
        {"00001", "52998224725", "", "20200101", "VGX", "M"},
        {"00001", "52998224725", "", "20200101", "VGA", "M"},
    });
    fx.run(0, at, "");
    const Lines& l = fx.host.lines;
    const auto table = std::find(l.begin(), l.end(), kHeading) - l.begin();
    // The heading is followed by six field rows, so offset 7 is the rule that closes the table.
    // The eight lines from there take in the rest of the active block up to its closing rule.
    expectLines(Lines(l.begin() + table + 7, l.begin() + table + 15),
                {kRule, "", kRule, "Produtos sem preenchimento da Data de Nascimento: 1",
                 "Data de Nascimento maior que Data de Ingresso: 0  -  0,00%", "",
                 "Fim Cr\xEDticas no arquivo de Ativos", kRule});
}

// For this kind the reasons are 1 to 3 in print, although the counters hold more, and the active
// file's date line speaks of the start date instead of the entry date.
TEST(Run, IncomeKindHasThreeReasonRowsAndTheStartDateLine) {
    RunFixture fx;
    fx.addTable("BE_REN", beRenFields());
    fx.addTable("SB_REN", sbRenFields());
    // The birth date is a year later than the start date in the only record, hence 1 and 100,00%
    // below.
    const auto be = fx.writeInput("be.dbf", beRenFields(), {{"00001", "19800101", "19790101"}});
    // The blanks around the first reason must be trimmed for it to reach row 2. Its notice in
    // February for M makes it the third number of that row.
    const auto sb = fx.writeInput("sb.dbf", sbRenFields(), {
        {"00001", "19500101", "20250101", "20250215", " 2 ", "M"},
        {"00001", "19500101", "20250101", "20250815", "7", "F"},   // counted, never printed
        {"00001", "19500101", "20250101", "20250815", "12", "F"},  // outside the table
    });
    fx.run(3, be, sb);
    const auto& l = fx.host.lines;
    // Gives the position of a line, or the number of lines when it is absent. That is why each
    // result is checked against the size before it is used as an offset.
    auto at = [&](const std::string& s) {
        return std::find(l.begin(), l.end(), s) - l.begin();
    };
    const auto start = at("Data de Nascimento maior que Data de In\xED""cio: 1  -  100,00%");
    ASSERT_LT(start, static_cast<long>(l.size()));
    const auto first = at(kMonthsFirst);
    ASSERT_LT(first, static_cast<long>(l.size()));
    // Eleven lines cover both half-years: two headings and three rows, a blank line, then two
    // headings and three rows again.
    const Lines table(l.begin() + first, l.begin() + first + 11);
    expectLines(table, {
        kMonthsFirst, kSexHeading,
        "1         " + kZeroHalf,
        "2         0      0      1      0      0      0      0      0      0      0      0      0      ",
        "3         " + kZeroHalf,
        "", kMonthsSecond, kSexHeading,
        "1         " + kZeroHalf, "2         " + kZeroHalf, "3         " + kZeroHalf,
    });
    EXPECT_EQ(l.at(static_cast<std::size_t>(first + 11)), "");
    EXPECT_EQ(l.at(static_cast<std::size_t>(first + 12)), "Fim Cr\xEDticas no arquivo de Sa\xED""das");
    // The message comes once, for reason 12. Reason 7 raises none, because it has a place in the
    // counters even though no row prints it.
    EXPECT_EQ(fx.host.messages, (Lines{"Motivo Sa\xED""da ou Data de Aviso inv\xE1lidos! "}));
    // Month index 7 is August and reason index 6 is reason 7, which shows that the unprinted exit
    // was still counted.
    EXPECT_EQ(fx.outcome.monthly[7][6].qtdF, 1);
}

TEST(Run, NoKindShowsOnlyTheMessage) {
    RunFixture fx;
    // A line left from an earlier report makes it visible if the run clears or overwrites the
    // output before it has checked the kind.
    fx.host.lines = {"previous report"};
    fx.run(-1, "at.dbf", "sa.dbf");
    EXPECT_EQ(fx.host.lines, (Lines{"previous report"}));
    EXPECT_EQ(fx.host.messages,
              (Lines{"\xC9 necess\xE1rio especificar o tipo de arquivo a ser criticado !"}));
    EXPECT_TRUE(fx.host.progress.empty());
    // The untouched line alone would not tell whether the host was asked to clear, so the number
    // of requests is checked too.
    EXPECT_EQ(fx.host.clears, 0);
    EXPECT_FALSE(fx.outcome.started);
}

TEST(Run, BothPathsBlankWritesHeaderNoticesAndEnd) {
    RunFixture fx;
    survivalCatalogue(fx);
    fx.companies = {{"00001", "X", "2024", "2024", true}};  // a deleted first row still gives the year
    // A path of blanks only is treated like an empty one, so both files count as not given.
    fx.run(0, "", "   ");
    Lines expected = header("2024");
    // Neither file gets a block of its own. The two notices, each under a rule, follow the header
    // directly, and the end line still comes.
    append(expected, {kRule, "", kActiveEmpty, "", kRule, "", kExitsEmpty, "", "", kEndLine});
    expectLines(fx.host.lines, expected);
    EXPECT_EQ(fx.host.progress, (std::vector<int>{75, 90, 0}));
    // This tells a path left blank from a file that was given but has no records, although both
    // lead to the same notice.
    EXPECT_FALSE(fx.outcome.active.given);
}

TEST(Run, EmptyCompanyListGivesAnEmptyYear) {
    RunFixture fx;
    survivalCatalogue(fx);
    fx.companies.clear();
    fx.run(0, "", "");
    // With no company row to take the year from, the period keeps its fixed days and months and
    // leaves the year's place empty.
    EXPECT_EQ(fx.host.lines.at(1), "Per\xEDodo de an\xE1lise: 01/01/ a 31/12/");
}

TEST(Run, ValidFileWithoutRecordsGetsTheShortBlockAndItsNotice) {
    RunFixture fx;
    survivalCatalogue(fx);
    const auto at = fx.writeInput("at.dbf", atSobFields(), {});
    const auto sa = fx.writeInput("sa.dbf", saSobFields(), {{"00001", "19500101", "20250101", "", "100", "M"}});
    fx.run(0, at, sa);
    const Lines& l = fx.host.lines;
    // The company lookup found nothing in the empty file and ran again on the exits file.
    EXPECT_EQ(l.at(2), "Empresa: 00001 - " + kCompanyName);
    // The short block has the heading but no field rows, and it is followed directly by the exits
    // file's block.
    expectLines(Lines(l.begin() + 3, l.begin() + 13),
                {kRule, "Arquivo: " + at, "Total de Registros: 0", "", kHeading, "",
                 "Arquivo sem registros.....", "", kRule, "Arquivo: " + sa});
    // The active file was given and opened, yet having no records also earns it the notice used
    // for a blank path, placed after both blocks.
    expectLines(Lines(l.end() - 6, l.end()), {kRule, "", kActiveEmpty, "", "", kEndLine});
}

TEST(Run, StructureMismatchSkipsTheFileAndTheExitsFileStillRuns) {
    RunFixture fx;
    survivalCatalogue(fx);
    auto fields = atSobFields();
    // One field more than the catalogue lists is enough to reject the file, even though the others
    // match.
    fields.push_back({"EXTRA", 'C', 2});
    const auto at = fx.writeInput("at.dbf", fields, {{"00001"}});
    // The second company is registered too, so the exits file is refused for differing from the
    // code already found and not for naming an unknown company.
    fx.companies.push_back({"00002", "OUTRA"});
    // The lookup ran on the rejected active file, so its code binds the exits file.
    const auto sa = fx.writeInput("sa.dbf", saSobFields(), {{"00002", "19500101", "20250101", "", "100", "M"}});
    fx.run(0, at, sa);
    Lines expected = header();
    // Both error lines stand directly after the header, since a rejected file gets no block of its
    // own. The active file still ends up in the notice for files without records.
    append(expected, {"Erro: estrutura incorreta na tabela AT_SOB",
                      "Erro: mais de uma empresa encontrada no arquivo da tabela SA_SOB",
                      kRule, "", kActiveEmpty, "", "", kEndLine});
    expectLines(fx.host.lines, expected);
    // The exits file passed the structure check and its record was read before the company error
    // was reported.
    EXPECT_EQ(fx.outcome.exits.records, 1);
    // There is no 25, because the active file was rejected before its records were walked.
    EXPECT_EQ(fx.host.progress, (std::vector<int>{50, 75, 90, 0}));
}

TEST(Run, BlankPathTestIsTrimmedButTheFileIsOpenedAsTyped) {
    RunFixture fx;
    survivalCatalogue(fx);
    const auto at = fx.writeInput("at.dbf", atSobFields(), {});
    // The file exists under the path without the leading space, so the run could only succeed by
    // trimming the path before opening it. The quoted path in the error confirms that the space
    // was kept.
    EXPECT_THROW(fx.run(0, " " + at, ""), Error);
    EXPECT_EQ(fx.outcome.error, "DbfTable.Open: Open error \" " + at + "\"");
}

TEST(Run, AnErrorEndsTheRunAndKeepsTheLinesWritten) {
    RunFixture fx;
    survivalCatalogue(fx);
    const auto at = fx.writeInput("at.dbf", atSobFields(), {{"00001", "52998224725", "19800101", "20200101", "VGA", "M"}});
    // The active file is valid and the exits file does not exist, so the error strikes after one
    // complete block has been written.
    const std::string missing = fx.dir.file("nosuch.dbf");
    try {
        fx.run(0, at, missing);
        ADD_FAILURE() << "the run went on";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "DbfTable.Open: Open error \"" + missing + "\"");
    }
    const Lines& l = fx.host.lines;
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back(), "");  // the active block's last line; no notices, no end line
    EXPECT_EQ(l.at(l.size() - 2), kRule);
    EXPECT_EQ(l.at(l.size() - 3), "Fim Cr\xEDticas no arquivo de Ativos");
    // The run broke off before the exits file's 50, and the closing values, including the return
    // to 0, were not sent.
    EXPECT_EQ(fx.host.progress, (std::vector<int>{25}));
    EXPECT_FALSE(fx.outcome.completed);
    EXPECT_TRUE(fx.outcome.error.has_value());

    // A second run opens everything afresh.
    const auto sa = fx.writeInput("nosuch.dbf", saSobFields(), {});
    // A fresh host keeps the first run's lines and progress out of what is checked next.
    fx.host = RecordingHost{};
    fx.run(0, at, sa);
    EXPECT_EQ(fx.host.lines.back(), kEndLine);
}

TEST(Run, ErrorsBeforeTheHeaderLeaveThePreviousReport) {
    RunFixture fx;
    survivalCatalogue(fx);
    fx.writeCatalogue();
    fx.host.lines = {"previous"};
    // Removing one catalogue file after writing them all makes the run fail while it loads the
    // catalogue, before it writes a line.
    std::filesystem::remove(fx.dir.file("anexos.dbf"));
    validation::RunInput in{0, "", "", {}, {}};
    validation::RunEnvironment env{fx.dir.folder(), &fx.formats, &fx.clock, nullptr};
    // The entry point is called directly, so nothing comes between the removal and the run.
    EXPECT_THROW(validation::executaCritica(in, env, fx.host, &fx.outcome), Error);
    EXPECT_EQ(fx.host.lines, (Lines{"previous"}));
}

TEST(Run, ACatalogueChangedBetweenRunsTakesEffect) {
    RunFixture fx;
    survivalCatalogue(fx);
    const auto at = fx.writeInput("at.dbf", atSobFields(), {{"00001", "", "19800101", "20200101", "VGA", "M"}});
    fx.run(0, at, "");
    EXPECT_EQ(fx.outcome.active.fields.at(1).erroNulo, 1);
    // With "1" the blank CPF is allowed. The input file is the same in both runs, so the count can
    // only drop from 1 to 0 if the second run reads the catalogue again.
    fx.rule("AT_SOB", "CPF").nulo = "1";
    fx.run(0, at, "");
    EXPECT_EQ(fx.outcome.active.fields.at(1).erroNulo, 0);
}

TEST(Run, DeletedInputRecordsAreSkipped) {
    RunFixture fx;
    survivalCatalogue(fx);
    const std::vector<std::string> rec{"00001", "52998224725", "19800101", "20200101", "VGA", "M"};
    // The last list marks the deleted records by position. Only the middle one is, which leaves
    // two of three to be counted.
    const auto at = fx.writeInput("at.dbf", atSobFields(), {rec, rec, rec}, {false, true, false});
    fx.run(0, at, "");
    EXPECT_EQ(fx.outcome.active.records, 2);
}

// A structure side, as "NAME type size" ("-" for no number, "" when absent).
std::string shapeText(const validation::FieldShape& s) {
    if (!s.present) return "";
    auto opt = [](const std::optional<std::int32_t>& v) { return v ? std::to_string(*v) : std::string("-"); };
    return std::string(s.name) + " " + opt(s.type) + " " + opt(s.size);
}

// Holds a finding's text in strings of its own, so the tests can read it after the run whatever
// became of the finding. The observer fills it by position, so the order of members here must
// match the order of values there.
struct Collected {
    validation::Rule rule;
    validation::Role role;
    std::string table, field, value, qualifier, expected, found, errorText;
    std::int64_t record;
    int position;
};

class Collector : public validation::FindingObserver {
public:
    std::vector<Collected> all;
    void onFinding(const validation::Finding& f) override {
        all.push_back({f.rule, f.role, std::string(f.tableName), std::string(f.fieldName), std::string(f.value),
                       std::string(f.qualifier), shapeText(f.expected), shapeText(f.found),
                       std::string(f.errorText), f.recordNumber, f.fieldPosition});
    }
};

TEST(Run, FindingsNameTheRecordFieldAndRawValue) {
    RunFixture fx;
    Collector c;
    fx.observer = &c;
    survivalCatalogue(fx);
    const std::vector<std::string> good{"00001", "52998224725", "19800101", "20200101", "VGA", "M"};
    const auto at = fx.writeInput("at.dbf", atSobFields(),
                                  {good, good, {"00001", "", "20210101", "20200101", "VGA", "M"}},
                                  {false, true, false});
    auto saFields = saSobFields();
    // Only the length changes, so name and type still agree and the finding must show the
    // difference in size alone: 3 expected, 4 found.
    saFields[4].length = 4;  // MOT_SAIDA one wider than the catalogue says
    const auto sa = fx.writeInput("sa.dbf", saFields, {});
    fx.run(0, at, sa);
    using validation::Rule;
    // The findings come in the order of the run. The blank CPF gives two, null and length, then
    // the same record gives its date finding, and the exits file's structure comes last.
    ASSERT_EQ(c.all.size(), 4u);
    EXPECT_EQ(c.all[0].rule, Rule::Null);
    EXPECT_EQ(c.all[0].record, 3);  // deleted records count in the position
    EXPECT_EQ(c.all[0].field, "CPF");
    EXPECT_EQ(c.all[0].position, 2);
    // The value is the field as stored, all eleven blanks of it, not a trimmed text.
    EXPECT_EQ(c.all[0].value, std::string(11, ' '));
    EXPECT_EQ(c.all[0].table, "AT_SOB");
    EXPECT_EQ(c.all[0].role, validation::Role::Active);
    EXPECT_EQ(c.all[1].rule, Rule::Length);
    EXPECT_EQ(c.all[2].rule, Rule::BirthAfterStart);
    EXPECT_EQ(c.all[3].rule, Rule::Structure);
    EXPECT_EQ(c.all[3].role, validation::Role::Exits);
    EXPECT_EQ(c.all[3].expected, "MOT_SAIDA 1 3");
    EXPECT_EQ(c.all[3].found, "MOT_SAIDA 1 4");
}

TEST(Run, FindingsForAMissingFieldAndARunError) {
    RunFixture fx;
    Collector c;
    fx.observer = &c;
    survivalCatalogue(fx);
    auto fields = atSobFields();
    fields.pop_back();
    fx.rules.erase(fx.rules.begin() + 5);  // no SEXO in the catalogue either...
    // The new rule is a copy of the company code's, so it brings that field's type and size. It
    // stands at the end of the list, and only its order number puts it in sixth place.
    fx.rules.push_back(fx.rules[0]);
    fx.rules.back().campo = "SEXO";
    fx.rules.back().ordem = "6";           // ...but it is listed at position 6
    const auto at = fx.writeInput("at.dbf", fields, {});
    fx.run(0, at, "");
    ASSERT_EQ(c.all.size(), 1u);
    // The expected side shows type 1 and size 5, taken from the copied rule. The found side is
    // empty because the file has no field there.
    EXPECT_EQ(c.all[0].expected, "SEXO 1 5");
    EXPECT_EQ(c.all[0].found, "");

    // Drops the first run's finding, so the next count covers only the second run.
    c.all.clear();
    // Reason X00 is first reported as outside the domain. It then fails as a number, and that ends
    // the run.
    const auto bad = fx.writeInput("bad.dbf", saSobFields(), {{"00001", "19500101", "20250101", "202507", "X00", "M"}});
    EXPECT_THROW(fx.run(0, "", bad), Error);
    ASSERT_EQ(c.all.size(), 2u);
    EXPECT_EQ(c.all[0].rule, validation::Rule::Domain);
    EXPECT_EQ(c.all[0].value, "X00");
    EXPECT_EQ(c.all[0].qualifier, "");
    // An error that ends the run is passed to the observer as a last finding, with the table and
    // record where it happened. A requested stop, tested further down, leaves no such finding.
    EXPECT_EQ(c.all[1].rule, validation::Rule::RunError);
    EXPECT_EQ(c.all[1].errorText, "'X' is not a valid integer value");
    EXPECT_EQ(c.all[1].record, 1);
    EXPECT_EQ(c.all[1].table, "SA_SOB");
}

TEST(Run, CleanRunIsClean) {
    RunFixture fx;
    survivalCatalogue(fx);
    const auto at = fx.writeInput("at.dbf", atSobFields(), {{"00001", "52998224725", "19800101", "20200101", "VGA", "M"}});
    const auto sa = fx.writeInput("sa.dbf", saSobFields(), {{"00001", "19500101", "20250101", "20250105", "100", "M"}});
    fx.run(0, at, sa);
    EXPECT_TRUE(fx.outcome.clean());
}

// A run asked to stop ends by RunStopped: at the next block of records when
// the request comes during a file, before the next file otherwise, with no
// end line and no finding for the stop itself.
TEST(Run, AStopRequestEndsTheRunAtTheNextBlockOfRecords) {
    // Raises the flag from within the run, at the first finding. The finding is stored before the
    // flag is set, so the list is not empty when the run ends.
    struct StopAtFirst : Collector {
        std::atomic<bool> stop{false};
        void onFinding(const validation::Finding& f) override {
            Collector::onFinding(f);
            stop = true;
        }
    };
    RunFixture fx;
    StopAtFirst c;
    fx.observer = &c;
    fx.stop = &c.stop;
    survivalCatalogue(fx);
    const std::vector<std::string> blankCpf{"00001", "", "19800101", "20200101", "VGA", "M"};
    // Every record has a blank CPF, so the request comes with the first one. The 20000 records are
    // far more than the limit of 8192 checked below, so a run that ignored the flag would be
    // noticed.
    const auto at = fx.writeInput("at.dbf", atSobFields(), std::vector<std::vector<std::string>>(20000, blankCpf));
    EXPECT_THROW(fx.run(0, at, at), validation::RunStopped);
    EXPECT_TRUE(fx.outcome.stopped);
    EXPECT_FALSE(fx.outcome.completed);
    // A stop is recorded as stopped only: neither as completed nor as an error.
    EXPECT_FALSE(fx.outcome.error.has_value());
    ASSERT_FALSE(c.all.empty());
    EXPECT_LT(c.all.back().record, 8192) << "stopped within a block or two of records";
    for (const auto& f : c.all) EXPECT_NE(f.rule, validation::Rule::RunError);
    ASSERT_FALSE(fx.host.lines.empty());
    // A search from the end limited to position 0 gives 0 only when the line begins with this
    // text, so any other result means the end line was not written.
    EXPECT_NE(fx.host.lines.back().rfind("Fim do processamento", 0), 0u);

    // Without an observer the records go through the rule plan, a buffer at
    // a time: asked as the active file's walk starts, the run stops at once.
    struct StopAtWalk : RecordingHost {
        std::atomic<bool> stop{false};
        void setProgress(int position) override {
            RecordingHost::setProgress(position);
            // Position 25 is reported as the active file's walk begins, so the request arrives
            // before its records are checked.
            if (position == 25) stop = true;
        }
    };
    RunFixture planned;
    survivalCatalogue(planned);
    // The run is started directly, with a host of its own, so the catalogue has to be written by
    // hand first.
    planned.writeCatalogue();
    StopAtWalk host;
    validation::RunEnvironment env;
    env.catalogFolder = planned.dir.folder();
    env.formats = &planned.formats;
    env.clock = &planned.clock;
    env.stop = &host.stop;
    validation::RunOutcome outcome;
    EXPECT_THROW(validation::executaCritica({0, at, at, {}, {}}, env, host, &outcome), validation::RunStopped);
    EXPECT_TRUE(outcome.stopped);
    // Nothing follows the 25, so the run reached neither the exits file nor the closing steps.
    EXPECT_EQ(host.progress, (std::vector<int>{25}));

    // Asked before the first file: nothing of the files is read.
    RunFixture early;
    survivalCatalogue(early);
    std::atomic<bool> already{true};
    early.stop = &already;
    EXPECT_THROW(early.run(0, at, at), validation::RunStopped);
    // The flag was up before the run began, so the active file was not even opened.
    EXPECT_FALSE(early.outcome.active.opened);
}


// A run is clean only when nothing at all was found: the command line's exit
// status rests on this, so each finding on its own must spoil it.
using Record = std::vector<std::string>;

// This record and the next pass every check in the catalogue built below. The cases depart from
// them in one respect each, so a failing case points to one cause.
const Record kGoodActive{"00001", "52998224725", "19800101", "20200101", "VGA", "M"};
const Record kGoodExit{"00001", "19500101", "20250101", "20250105", "100", "M"};

// Takes the record by value and returns the changed copy, so the shared constants stay as they
// are. The index counts from zero and must lie within the record.
Record with(Record r, std::size_t i, const std::string& v) {
    r[i] = v;
    return r;
}

// The defaults describe a faultless pair of files, so a case names only what differs.
struct Submission {
    const char* what;
    std::vector<Record> active{kGoodActive};
    std::vector<Record> exits{kGoodExit};
    bool activeGiven = true, exitsGiven = true;
    bool activeExtraField = false;
};

// Runs one submission in a fixture of its own, so no case can affect another. The outcome is
// returned as a copy, since the fixture ends with the call.
validation::RunOutcome runSubmission(const Submission& s) {
    RunFixture fx;
    fx.addTable("AT_SOB", atSobFields());
    fx.addTable("SA_SOB", saSobFields());
    auto& cpf = fx.rule("AT_SOB", "CPF");
    cpf.nulo = "0";
    cpf.zerosesq = "1";
    fx.rule("AT_SOB", "DATA_NASC").data = "1";
    fx.rule("SA_SOB", "MOT_SAIDA").dominio = "1";
    // Reason 100 is the only one listed, which is what makes 300 a domain error in the cases.
    fx.domain.push_back({"SA_SOB", "MOT_SAIDA", "100", ""});
    auto activeFields = atSobFields();
    std::vector<Record> active = s.active;
    if (s.activeExtraField) {
        activeFields.push_back({"EXTRA", 'C', 1});
        // Each record needs a value for the added field, so that it still matches the widened
        // layout.
        for (auto& r : active) r.push_back("X");
    }
    // A file that is not given is expressed as an empty path, and nothing is written for it.
    const auto at = s.activeGiven ? fx.writeInput("at.dbf", activeFields, active) : std::string();
    const auto sa = s.exitsGiven ? fx.writeInput("sa.dbf", saSobFields(), s.exits) : std::string();
    fx.run(0, at, sa);
    return fx.outcome;
}

TEST(Run, CleanOutcomeIsSpoiledByAnyFindingOrMissingFile) {
    // Were the baseline not clean, every case below would pass for the wrong reason, so the test
    // ends here if it fails.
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
    add({.what = "a product without birth date", .active = {with(with(kGoodActive, 2, ""), 4, "XYZ")}});
    add({.what = "birth after entry", .active = {with(kGoodActive, 2, "20210101")}});
    // The birth date lies after the event of 20250101 but a day before the notice of 20250105, so
    // passing the event is enough to be found.
    add({.what = "birth after the notice", .exits = {with(kGoodExit, 1, "20250104")}});
    // The notice date has month 13, which has no column in the monthly table.
    add({.what = "an exit outside the monthly table", .exits = {with(kGoodExit, 3, "20251305")}});

    for (const auto& c : cases) EXPECT_FALSE(runSubmission(c).clean()) << c.what;
}

} // namespace
} // namespace ledra::test
