// Runs the built qvd-critica as a child process on small submissions built
// here, and checks what it prints, what files it writes and how it exits.
#include "dbf/DbfWriter.h"
#include "platform/Encoding.h"
#include "platform/SystemError.h"
#include "platform/ExecutableFolder.h"
#include "platform/Sha256.h"
#include "tests/support/CatalogueWriter.h"
#include "tests/support/MiniJson.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace {

using ledra::dbf::DbfWriter;
using ledra::dbf::FieldSpec;
using ledra::platform::cp1252ToUtf8;
using ledra::platform::utf8ToCp1252;
using ledra::test::ChildRun;
using ledra::test::DomainRow;
using ledra::test::Json;
using ledra::test::JsonParser;
using ledra::test::RuleRow;
using ledra::test::TempDir;
using ledra::test::utf8Path;
using Result = ledra::test::ChildResult;

// The built qvd-critica, next to this test program.
std::string cliPath() {
    return ledra::platform::executableFolder() + ledra::test::programFile("qvd-critica");
}

// Paths here are UTF-8, as the program gets them.
std::string readFile(const std::string& path) {
    return ledra::test::readFile(utf8Path(path));
}

// A report without its two clock lines, for runs at different times.
// The report without its two lines of the clock, in UTF-8 as the terminal
// gets it or in Windows-1252 as its file holds it.
std::string withoutClock(const std::string& report) {
    std::string out;
    for (const auto& line : Result::lines(report))
        if (line.rfind("In\xC3\xAD" "cio do processamento: ", 0) != 0 && line.rfind("In\xED" "cio do processamento: ", 0) != 0
            && line.rfind("Fim do processamento: ", 0) != 0)
            out += line + '\n';
    return out;
}

// Tests fill this by position, as in {folder, false, program}, so the first three members must
// keep their order and a new one belongs at the end with a default.
struct Spawn {
    std::string workingFolder;  // empty: the test's own
    bool unwritableStdout = false;
    std::string program;        // empty: the built qvd-critica
    bool closedPipe = false;    // stdout a pipe nobody reads (as `| head` that has quit)
    std::string stdoutPath = {};  // empty: captured
    bool appendStdout = false;  // stdoutPath opened as `>>` does
};

// Copies the options one by one into the ChildRun that runChild takes, so a member added to Spawn
// has no effect until it is copied here too.
Result runCli(const std::vector<std::string>& args, const Spawn& how = {}) {
    ChildRun run;
    run.workingFolder = how.workingFolder;
    run.unwritableStdout = how.unwritableStdout;
    run.closedPipe = how.closedPipe;
    run.stdoutPath = how.stdoutPath;
    run.appendStdout = how.appendStdout;
    return ledra::test::runChild(how.program.empty() ? cliPath() : how.program, args, run);
}

// ---- Fixtures ---------------------------------------------------------------

std::vector<FieldSpec> textFields(const std::vector<std::pair<const char*, int>>& fieldSpec) {
    // Each column becomes a character column, in line with the tipo 1 that writeCatalogue gives to
    // the rules of both tables.
    std::vector<FieldSpec> fields;
    for (const auto& [name, width] : fieldSpec) fields.push_back({name, 'C', width});
    return fields;
}

// A survival catalogue: every rule switched on somewhere.
void writeCatalogue(const TempDir& dir) {
    //                  campo        depende tam  dom nulo data ordem zerosesq
    const std::vector<std::vector<std::string>> active = {
        {"COD_EMP", "", "5", "0", "0", "0", "1", "1"},
        {"CPF", "", "11", "0", "0", "0", "2", "1"},
        {"NOME", "", "20", "0", "1", "0", "3", "1"},
        {"DATA_NASC", "", "8", "0", "1", "1", "4", "0"},
        {"DATA_INGR", "", "8", "0", "0", "1", "5", "0"},
        {"PRODUTO", "", "3", "1", "1", "0", "6", "0"},
        {"SEXO", "", "1", "1", "0", "0", "7", "0"},
        {"TABUA", "SEXO", "8", "1", "1", "0", "8", "0"},
    };
    const std::vector<std::vector<std::string>> exits = {
        {"COD_EMP", "", "5", "0", "0", "0", "1", "1"},
        {"DATA_NASC", "", "8", "0", "0", "1", "2", "0"},
        {"DAT_EVENTO", "", "8", "0", "0", "1", "3", "0"},
        {"DATA_AVISO", "", "8", "0", "0", "1", "4", "0"},
        {"MOT_SAIDA", "", "3", "1", "0", "0", "5", "0"},
        {"SEXO", "", "1", "1", "0", "0", "6", "0"},
    };
    std::vector<RuleRow> rules;
    for (const auto& [table, rows] : {std::pair{"AT_SOB", &active}, std::pair{"SA_SOB", &exits}})
        for (const auto& r : *rows) {
            RuleRow rule;
            rule.tabela = table;
            rule.campo = r[0];
            rule.depende = r[1];
            rule.tipo = "1";
            rule.tamanho = r[2];
            rule.dominio = r[3];
            rule.nulo = r[4];
            rule.data = r[5];
            rule.ordem = r[6];
            rule.zerosesq = r[7];
            rules.push_back(rule);
        }
    ledra::test::writeTabelas(dir.file("tabelas.dbf"), rules);

    std::vector<DomainRow> domain;
    for (const char* v : {"VGA", "ABC"}) domain.push_back({"AT_SOB", "PRODUTO", v, ""});
    for (const char* v : {"M", "F"}) domain.push_back({"AT_SOB", "SEXO", v, ""});
    domain.push_back({"AT_SOB", "TABUA", "AT83M", "M"});
    domain.push_back({"AT_SOB", "TABUA", "AT83F", "F"});
    for (const char* v : {"100", "200", "300", "400"}) domain.push_back({"SA_SOB", "MOT_SAIDA", v, ""});
    for (const char* v : {"M", "F"}) domain.push_back({"SA_SOB", "SEXO", v, ""});
    ledra::test::writeAnexos(dir.file("anexos.dbf"), domain);

    ledra::test::writeCompanies(dir.file("DadosOrn.DBF"),
                                {{"00001", "Seguradora A\xE7\xE3o", "2023", "2023"}, {"00002", "Outra", "2023", "2023"}});
}

// Names, order and widths repeat the AT_SOB rules of writeCatalogue. Changing one side alone makes
// the validator report a structure error, which StructureAndSecondCompanyRows does on purpose with
// SEXO.
const std::vector<std::pair<const char*, int>> kActiveFields = {
    {"COD_EMP", 5}, {"CPF", 11}, {"NOME", 20}, {"DATA_NASC", 8},
    {"DATA_INGR", 8}, {"PRODUTO", 3}, {"SEXO", 1}, {"TABUA", 8}};
const std::vector<std::pair<const char*, int>> kExitsFields = {
    {"COD_EMP", 5}, {"DATA_NASC", 8}, {"DAT_EVENTO", 8}, {"DATA_AVISO", 8}, {"MOT_SAIDA", 3}, {"SEXO", 1}};

using Row = std::vector<std::string>;
// NOME fills its 20 characters because a shorter name is reported under the tamanho rule, as
// record 5 of everyRuleSubmission shows. Tests change single values by index: 1 is CPF, 3
// DATA_NASC, 4 DATA_INGR, 5 PRODUTO, 6 SEXO, 7 TABUA.
const Row kGoodActive = {"00001", "52998224725", "ABCDEFGHIJKLMNOPQRST", "19800101", "20200101", "VGA", "M", "AT83M"};
// Birth, event and notice are in order and in 2023 where it matters. The indexes used with it are
// 0 for COD_EMP, 1 DATA_NASC, 3 DATA_AVISO, 4 MOT_SAIDA and 5 SEXO.
const Row kGoodExit = {"00001", "19500101", "20230315", "20230320", "100", "M"};

struct Submission {
    std::vector<std::pair<Row, bool>> active, exits;  // values, deleted
    // Lets a test write the active file with columns that differ from the catalogue; the exits
    // file has its fixed kExitsFields.
    std::vector<std::pair<const char*, int>> activeFields = kActiveFields;
};

struct Fixture {
    TempDir dir;
    std::string activePath, exitsPath;
    // Puts the catalogue and both data files into one temporary folder, so that folder serves as
    // --catalogo too. The deleted flag of each row goes on to addRecord, which keeps the record in
    // the file but marks it.
    explicit Fixture(const Submission& s) {
        writeCatalogue(dir);
        activePath = dir.file("AT_SOB.DBF");
        exitsPath = dir.file("SA_SOB.DBF");
        DbfWriter a(textFields(s.activeFields));
        for (const auto& [r, deleted] : s.active) a.addRecord(r, deleted);
        a.writeFile(activePath);
        DbfWriter e(textFields(kExitsFields));
        for (const auto& [r, deleted] : s.exits) e.addRecord(r, deleted);
        e.writeFile(exitsPath);
    }
    // Tests overwrite values by position: args[1] is the kind and args[7] the catalogue folder.
    // Extra options are therefore added at the end, where they move nothing.
    std::vector<std::string> args(std::vector<std::string> extra = {}) const {
        std::vector<std::string> a{"--tipo", "0", "--ativos", activePath, "--saidas", exitsPath, "--catalogo", dir.folder()};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
};

// Takes the row by value, so the shared constants stay as they are and calls can be nested to
// change several columns.
Row with(Row r, std::size_t i, std::string v) {
    r[i] = std::move(v);
    return r;
}

Submission cleanSubmission() {
    Submission s;
    s.active = {{kGoodActive, false}, {with(kGoodActive, 6, "F"), false}};
    // The second record is female, and TABUA depends on SEXO, so its AT83M has to become AT83F or
    // the submission would not be clean.
    s.active[1].first[7] = "AT83F";
    s.exits = {{kGoodExit, false}, {with(kGoodExit, 5, "F"), false}};
    return s;
}

// Every record rule at least once, with deleted records ahead of the failures.
Submission everyRuleSubmission() {
    Submission s;
    // Record 3 breaks the domain rule twice with one change: X is no listed SEXO, and AT83M is not
    // listed for X either. Its CPF ends in 4 where the good one ends in 5, and its birth date has
    // month 13. The CPF of record 4 has 10 digits instead of 11.
    s.active = {
        {with(kGoodActive, 1, "11111111111"), true},  // deleted: never judged, but counted in positions
        {kGoodActive, false},                            // 2
        {with(with(with(kGoodActive, 1, "52998224724"), 3, "19801301"), 6, "X"), false},  // 3: cpf, ano_mes, dominio x2
        {with(with(with(with(kGoodActive, 1, "5299822472"), 3, ""), 4, ""), 5, "ABC"), false},  // 4: tamanho, blank birth, nulo
        {with(with(kGoodActive, 3, "20210101"), 2, "Jo\xE3o, \"Z\xE9\" \x81"), false},          // 5: birth after entry, tamanho
    };
    // 300 is a listed reason, so record 4 passes the domain rule; its notice date 20231320 has
    // month 13, which gives the ano_mes finding and also keeps the exit out of the monthly table.
    // Records 5 and 6 are the two domain errors of MOT_SAIDA that the capped listing relies on.
    s.exits = {
        {kGoodExit, true},                                                                // 1 deleted
        {kGoodExit, false},                                                               // 2
        {with(with(kGoodExit, 1, "20240101"), 5, "f"), false},                            // 3: birth after event
        {with(with(kGoodExit, 3, "20231320"), 4, "300"), false},                          // 4: ano_mes, exit outside table
        {with(kGoodExit, 4, "500"), false},                                               // 5: dominio
        {with(with(kGoodExit, 4, "600"), 5, "X"), false},                                 // 6: dominio twice
    };
    return s;
}

std::vector<Json> jsonLines(const std::string& text) {
    std::vector<Json> rows;
    for (const auto& line : Result::lines(text)) rows.push_back(JsonParser::parse(line));
    return rows;
}

// RFC 4180 reader for the listing: rows of fields.
std::vector<std::vector<std::string>> parseCsv(const std::string& s) {
    // Starts with one open row. A comma closes a field, CR LF closes the field and the row and
    // opens the next one, and inside quotes both are plain text. A line feed without a CR outside
    // quotes becomes part of the field.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quoted) {
            // Two quotes in a row inside a quoted field stand for one; the extra ++i steps over
            // the second, which would otherwise end the quoted part.
            if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') field += '"', ++i;
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field), field.clear();
        } else if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            rows.back().push_back(field), field.clear(), ++i;
            rows.emplace_back();
        } else {
            field += c;
        }
        any = true;
    }
    // The CR LF at the end of the last line has opened a row that stays empty, and an empty text
    // leaves the row made at the start; both are dropped, so an empty text gives no rows.
    if (!any || rows.back().empty()) rows.pop_back();
    return rows;
}

// The listing as JSON-like rows, whichever format it was written in.
std::vector<std::map<std::string, std::string>> listingRows(const std::string& text, bool csv) {
    std::vector<std::map<std::string, std::string>> out;
    if (csv) {
        // The first row gives the column names that become the keys. A row with fewer cells than
        // the header gets empty texts for the rest, so at() finds each column.
        const auto rows = parseCsv(text);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            std::map<std::string, std::string> m;
            for (std::size_t c = 0; c < rows[0].size(); ++c) m[rows[0][c]] = c < rows[i].size() ? rows[i][c] : "";
            out.push_back(m);
        }
        return out;
    }
    for (const Json& j : jsonLines(text)) {
        std::map<std::string, std::string> m;
        // Null becomes an empty text and booleans become words, as the CSV form has them. The
        // checks can then compare texts such as registro 3 without knowing which format was
        // written.
        for (const auto& [k, v] : j.members) m[k] = v.isNull() ? "" : v.type == Json::Type::Bool ? (v.boolean ? "true" : "false") : v.text;
        out.push_back(m);
    }
    return out;
}

// For every field and rule: the rows written plus those said to be left out
// equal the run's counters.
void expectListingMatchesCounters(const std::vector<std::map<std::string, std::string>>& rows, const Json& summary) {
    std::map<std::string, std::int64_t> byKey;  // "ativos|CPF|nulo"
    for (const auto& r : rows) {
        // A row with a number in omitidas stands for that many findings left out; any other row
        // counts as one. Two errors under a cap of 1 thus give 1 for the written row and 1 for the
        // left-out row, which adds up to the counter of 2.
        const std::int64_t n = r.count("omitidas") && !r.at("omitidas").empty() ? std::stoll(r.at("omitidas")) : 1;
        byKey[r.at("arquivo") + "|" + r.at("campo") + "|" + r.at("regra")] += n;
        // The same finding is also added under * for the whole file, because the birth-date and
        // out-of-table counters of the summary are not split by field.
        byKey[r.at("arquivo") + "|*|" + r.at("regra")] += n;
    }
    for (const char* role : {"ativos", "saidas"}) {
        const Json& file = summary["arquivos"][role];
        for (const Json& f : file["campos"].items) {
            const std::string k = std::string(role) + "|" + f["campo"].text + "|";
            EXPECT_EQ(byKey[k + "nulo"], f["erroNulo"].integer()) << k;
            // The summary has one counter for what the listing tells apart as four rules, so the
            // four are added up. A rule without rows reads as 0 through operator[].
            EXPECT_EQ(byKey[k + "tamanho"] + byKey[k + "cpf"] + byKey[k + "ano_mes"] + byKey[k + "dominio"],
                      f["erroDom"].integer())
                << k;
        }
        const std::string k = std::string(role) + "|*|";
        EXPECT_EQ(byKey[k + "data_nasc_em_branco"], file["produtosSemDataNascimento"].integer()) << role;
        // The rule has a different name in each file, since births are compared with the start in
        // the active file and with the event in the exits.
        EXPECT_EQ(byKey[k + (std::string(role) == "ativos" ? "nasc_maior_inicio" : "nasc_maior_evento")],
                  file["nascimentoMaior"]["quantidade"].integer())
            << role;
    }
    // The run gives one message for each exit outside the table, so the number of messages must
    // equal the rows with that rule, left-out ones included.
    EXPECT_EQ(byKey["saidas|*|saida_fora_da_tabela"], static_cast<std::int64_t>(summary["mensagens"].items.size()));
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream in(line);
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

// "1.234,50%" as the JSON number "1234.50".
std::string brazilianPercent(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == ',') out += '.';
        else if (c != '.' && c != '%') out += c;
    }
    return out;
}

// The summary's figures against the text report's.
void expectSummaryMatchesReport(const Json& summary, const std::vector<std::string>& report) {
    for (const char* role : {"ativos", "saidas"}) {
        const Json& file = summary["arquivos"][role];
        // A file without a block in the report has no lines to compare, so it is passed over
        // instead of failing.
        if (!file["blocoNoRelatorio"].boolean) continue;
        const std::string table = file["tabela"].text;
        EXPECT_NE(std::find(report.begin(), report.end(), "Total de Registros: " + file["registros"].text), report.end());
        std::size_t seen = 0;
        for (const auto& line : report) {
            const auto w = words(line);
            // A field line is known by its shape: six words, the first being the table name, then
            // field, null count and percentage, domain count and percentage. Field lines are taken
            // in report order, so they must follow the order of campos in the summary.
            if (w.size() != 6 || w[0] != table) continue;
            const Json& f = file["campos"][seen++];
            EXPECT_EQ(w[1], f["campo"].text);
            EXPECT_EQ(w[2], f["erroNulo"].text);
            EXPECT_EQ(w[3], f["percentualNuloTexto"].text);
            EXPECT_EQ(w[4], f["erroDom"].text);
            EXPECT_EQ(w[5], f["percentualDomTexto"].text);
            EXPECT_EQ(brazilianPercent(f["percentualNuloTexto"].text), f["percentualNulo"].text);
            EXPECT_EQ(brazilianPercent(f["percentualDomTexto"].text), f["percentualDom"].text);
        }
        // Without this count, a report lacking some or all of the field lines would pass, as the
        // loop compares only lines it finds.
        EXPECT_EQ(seen, file["campos"].items.size()) << role;
        const Json& birth = file["nascimentoMaior"];
        // Rebuilds the start of the report's birth line from the summary's label, count and
        // percentage. It is matched as a prefix, so text after the percentage is left open.
        const std::string birthLine = birth["descricao"].text + ": " + birth["quantidade"].text + "  -  " + birth["percentualTexto"].text;
        EXPECT_TRUE(std::any_of(report.begin(), report.end(), [&](const std::string& l) { return l.rfind(birthLine, 0) == 0; }))
            << birthLine;
    }
    if (!summary["tabelaMensal"].isNull()) {
        // Reason rows of the two halves: label, then M F for six months.
        std::vector<std::vector<std::string>> rows;
        for (const auto& line : report) {
            const auto w = words(line);
            // A reason row has 13 words: the numeric label and an M and F pair for each of six
            // months. Asking for digits in the first word keeps other lines of 13 words out.
            if (w.size() == 13 && std::all_of(w[0].begin(), w[0].end(), ::isdigit)) rows.push_back(w);
        }
        const auto& reasons = summary["tabelaMensal"]["motivos"].items;
        ASSERT_EQ(rows.size(), 2 * reasons.size());
        for (std::size_t r = 0; r < reasons.size(); ++r)
            for (std::size_t half = 0; half < 2; ++half) {
                // The report lists the reasons for January to June first and then again for July
                // to December. With 3 reasons, the second half of the reason at index 1 is rows[1
                // * 3 + 1], that is rows[4], and its first M value, w[1], belongs to M[6].
                const auto& w = rows[half * reasons.size() + r];
                EXPECT_EQ(w[0], reasons[r]["motivo"].text);
                for (std::size_t m = 0; m < 6; ++m) {
                    EXPECT_EQ(w[1 + 2 * m], reasons[r]["M"][half * 6 + m].text);
                    EXPECT_EQ(w[2 + 2 * m], reasons[r]["F"][half * 6 + m].text);
                }
            }
    }
    for (const Json& notice : summary["avisos"].items)
        EXPECT_NE(std::find(report.begin(), report.end(), notice.text), report.end()) << notice.text;
}

const std::string kNoKind = "\xC3\x89 necess\xC3\xA1rio especificar o tipo de arquivo a ser criticado !";
// The literal is split after \xAD because the d and a that follow are hex digits and would be read
// as part of the escape.
const std::string kExitMessage = "Motivo Sa\xC3\xAD" "da ou Data de Aviso inv\xC3\xA1lidos! ";

// ---- Tests ----------------------------------------------------------------

TEST(CliRun, CleanSubmissionExitsZeroAndPrintsTheReportInUtf8) {
    Fixture fx(cleanSubmission());
    const Result r = runCli(fx.args());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto lines = r.outLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("In\xC3\xAD" "cio do processamento: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "Per\xC3\xAD" "odo de an\xC3\xA1lise: 01/01/2023 a 31/12/2023");
    // The fixture stores the name with the single bytes E7 and E3; finding C3 A7 and C3 A3 here
    // shows that the report is converted to UTF-8 for the standard output.
    EXPECT_EQ(lines[2].rfind("Empresa: 00001 - Seguradora A\xC3\xA7\xC3\xA3o", 0), 0u) << lines[2];
    EXPECT_EQ(lines.back().rfind("Fim do processamento: ", 0), 0u);
}

TEST(CliRun, KindSpellings) {
    Fixture fx(cleanSubmission());
    // One kind in four spellings: its number, its name without the accent, with it, and in
    // capitals, where the accented letter has to be matched across case as well.
    for (const char* kind : {"0", "sobrevivencia", "Sobreviv\xC3\xAAncia", "SOBREVIV\xC3\x8ANCIA"}) {
        auto args = fx.args();
        args[1] = kind;
        const Result r = runCli(args);
        EXPECT_EQ(r.status, 0) << kind << ": " << r.err;
        EXPECT_NE(r.out.find("Arquivo: " + fx.activePath), std::string::npos) << kind;
    }
    // Another kind reads the same files against tables the catalogue lacks.
    auto args = fx.args();
    args[1] = "morte";
    // Tables the catalogue lacks count as findings, status 1, and not as a run that broke off,
    // which would be 3.
    EXPECT_EQ(runCli(args).status, 1);
}

TEST(CliRun, NoKindAndUsageErrorsExitTwo) {
    Fixture fx(cleanSubmission());
    auto args = fx.args();
    // Removes the first two arguments, --tipo and its value, and leaves the rest of a valid
    // command.
    args.erase(args.begin(), args.begin() + 2);
    const Result noKind = runCli(args);
    EXPECT_EQ(noKind.status, 2);
    EXPECT_EQ(noKind.out, "");
    // The whole of stderr is this one sentence, without the program's name in front that the usage
    // errors below must carry.
    EXPECT_EQ(noKind.err, kNoKind + "\n");

    // One command for each kind of usage error: an unknown kind, an unknown option, a limit that
    // is no number, an option given twice, the same with its second value joined by an equals
    // sign, and a limit without a listing to apply it to.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--tipo", "9"}, {"--tipo", "0", "--bogus"}, {"--tipo", "0", "--limite-detalhes", "x"},
          {"--tipo", "0", "--tipo", "1"}, {"--tipo", "0", "--json", "a.json", "--json=b.json"},
          {"--tipo", "0", "--limite-detalhes", "5"}}) {
        const Result r = runCli(bad);
        EXPECT_EQ(r.status, 2) << bad.back();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("--help"), std::string::npos);
        // The program's own lines, the hint included, say whose they are.
        for (const auto& line : r.errLines()) EXPECT_EQ(line.rfind("qvd-critica: ", 0), 0u) << line;
    }
    const Result help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--limite-detalhes"), std::string::npos);
    const Result version = runCli({"--version"});
    EXPECT_EQ(version.status, 0);
    // Pins only the major version, so a new minor version does not break the test.
    EXPECT_EQ(version.out.rfind("qvd-critica 1.", 0), 0u) << version.out;
    EXPECT_EQ(version.err, "");
}

// Every output that is the same file as an input, a catalogue file or another
// output, however spelled, is refused before the run: status 2, a line of the
// program's own, no file created or changed.
TEST(CliRun, AnOutputThatWouldWriteOverAnotherFileIsRefusedBeforeTheRun) {
    Fixture fx(cleanSubmission());
    std::filesystem::create_directory(fx.dir.path() / "sub");
    // Symbolic links need a right Windows users seldom have (and MinGW's C++
    // library makes none there): the case is left out where none can be made.
    std::error_code noSymlinks;
    std::filesystem::create_symlink(fx.exitsPath, fx.dir.path() / "link.DBF", noSymlinks);
    std::filesystem::create_hard_link(fx.activePath, fx.dir.path() / "hard.DBF");
    { std::ofstream(fx.dir.file("old.txt"), std::ios::binary) << "old"; }
    { std::ofstream(fx.dir.file("VERSAO.TXT"), std::ios::binary) << "2026.1\r\n"; }
    const std::string sub = fx.dir.file("sub/../");
    struct Case {
        std::vector<std::string> outputs;
        const char* said;  // the two options the message names
    };
    std::vector<Case> cases = {
        {{"--detalhes", fx.exitsPath}, "--detalhes"},
        {{"--relatorio", sub + "AT_SOB.DBF"}, "--ativos"},
        {{"--json", fx.dir.file("link.DBF")}, "--saidas"},
        {{"--relatorio", fx.dir.file("hard.DBF")}, "--ativos"},
        {{"--detalhes", sub + "tabelas.dbf"}, "o cat\xC3\xA1logo"},
        {{"--json", fx.dir.file("DadosOrn.DBF")}, "o cat\xC3\xA1logo"},
        {{"--relatorio", fx.dir.file("VERSAO.TXT")}, "o cat\xC3\xA1logo"},
        {{"--relatorio", fx.dir.file("new.txt"), "--json", fx.dir.file("new.txt")}, "--relatorio"},
        {{"--relatorio", fx.dir.file("new.txt"), "--detalhes", sub + "new.txt"}, "--relatorio"},
        {{"--detalhes", fx.dir.file("old.txt"), "--json", sub + "old.txt"}, "--detalhes"},
    };
    if (noSymlinks) std::erase_if(cases, [&](const Case& c) { return c.outputs[1] == fx.dir.file("link.DBF"); });
    std::map<std::string, std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(fx.dir.path()))
        if (e.is_regular_file()) before[e.path().filename().string()] = readFile(e.path().string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outputs[1]);
        const Result r = runCli(fx.args(c.outputs));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        ASSERT_EQ(r.errLines().size(), 1u) << r.err;
        const std::string line = r.errLines()[0];
        EXPECT_EQ(line.rfind("qvd-critica: ", 0), 0u) << line;
        EXPECT_NE(line.find(c.said), std::string::npos) << line;
        EXPECT_NE(line.find("mesmo arquivo"), std::string::npos) << line;
        std::map<std::string, std::string> after;
        for (const auto& e : std::filesystem::directory_iterator(fx.dir.path()))
            if (e.is_regular_file()) after[e.path().filename().string()] = readFile(e.path().string());
        EXPECT_EQ(after, before);
    }
    // The standard output sent to an input (`>> SA_SOB.DBF`) or to an output file.
    for (const auto& [target, outputs] : {std::pair{fx.exitsPath, std::vector<std::string>{}},
                                          std::pair{fx.dir.file("old.txt"), std::vector<std::string>{"--json", sub + "old.txt"}}}) {
        SCOPED_TRACE(target);
        Spawn how;
        how.stdoutPath = target;
        how.appendStdout = true;
        const Result r = runCli(fx.args(outputs), how);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("a sa\xC3\xAD" "da padr\xC3\xA3o"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(target), before[std::filesystem::path(target).filename().string()]);
    }
    // Distinct files, new or old, are no clash; nor is a device written twice.
    const Result fine = runCli(fx.args({"--relatorio", fx.dir.file("old.txt"), "--json", fx.dir.file("sub/new.txt"),
                                        "--detalhes", fx.dir.file("new.txt")}));
    EXPECT_EQ(fine.status, 0) << fine.err;
#ifdef _WIN32
    const std::string nullDevice = "NUL";
#else
    const std::string nullDevice = "/dev/null";
#endif
    Spawn toNull;
    toNull.stdoutPath = nullDevice;
    const Result devices = runCli(fx.args({"--relatorio", nullDevice, "--json", nullDevice}), toNull);
    EXPECT_EQ(devices.status, 0) << devices.err;
}

// The system's own words for a pipe whose reader has gone.
#ifdef _WIN32
const std::string kBrokenPipeReason = cp1252ToUtf8(ledra::platform::systemErrorText(232));  // ERROR_NO_DATA
#else
const std::string kBrokenPipeReason = "Broken pipe";
#endif

// `| head` that has quit: the program is not killed by SIGPIPE; it says the
// report did not reach its reader, exits 3 and still writes every file.
TEST(CliRun, ABrokenPipeIsAnErrorThatStillWritesTheFiles) {
    Fixture fx(everyRuleSubmission());
    const std::string report = fx.dir.file("r.txt"), listing = fx.dir.file("d.jsonl"), summary = fx.dir.file("s.json");
    Spawn how;
    how.closedPipe = true;
    const Result r = runCli(fx.args({"--relatorio", report, "--detalhes", listing, "--json", summary}), how);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("qvd-critica: n\xC3\xA3o foi poss\xC3\xADvel gravar o relat\xC3\xB3rio na sa\xC3\xAD" "da padr\xC3\xA3o"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("qvd-critica: motivo: " + kBrokenPipeReason), std::string::npos) << r.err;
    EXPECT_NE(readFile(report).find("Fim do processamento"), std::string::npos);
    const Json s = JsonParser::parse(readFile(summary));
    EXPECT_EQ(s["statusSaida"].integer(), 3);
    EXPECT_TRUE(s["concluida"].boolean);
    expectListingMatchesCounters(listingRows(readFile(listing), false), s);

    // The listing on the standard output, into the same broken pipe.
    const Result l = runCli(fx.args({"--detalhes", "-", "--json", summary}), how);
    EXPECT_EQ(l.status, 3) << l.err;
    EXPECT_NE(l.err.find("gravar a listagem na sa\xC3\xAD" "da padr\xC3\xA3o"), std::string::npos) << l.err;
    // The reason of the first write that failed, as the report's case gives it.
    EXPECT_NE(l.err.find("qvd-critica: motivo: " + kBrokenPipeReason), std::string::npos) << l.err;
    EXPECT_EQ(JsonParser::parse(readFile(summary))["statusSaida"].integer(), 3);

    // The summary on the standard output, into the same broken pipe.
    const Result j = runCli(fx.args({"--json", "-", "--relatorio", report}), how);
    EXPECT_EQ(j.status, 3) << j.err;
    EXPECT_NE(j.err.find("gravar o resumo JSON na sa\xC3\xAD" "da padr\xC3\xA3o"), std::string::npos) << j.err;
    EXPECT_NE(j.err.find("qvd-critica: motivo: " + kBrokenPipeReason), std::string::npos) << j.err;
}

// "-" is the standard output for each output option: the summary, or the
// report as its file holds it (Windows-1252, CR LF), in place of the UTF-8
// report; no file named "-" is made.
TEST(CliRun, EachOutputMayBeTheStandardOutput) {
    Fixture fx(everyRuleSubmission());
    const std::string report = fx.dir.file("r.txt"), summary = fx.dir.file("s.json");
    const Result plain = runCli(fx.args({"--relatorio", report, "--json", summary}));
    ASSERT_EQ(plain.status, 1) << plain.err;

    const Result j = runCli(fx.args({"--json", "-", "--relatorio", report}));
    ASSERT_EQ(j.status, 1) << j.err;
    const Json fromStdout = JsonParser::parse(j.out);
    const Json fromFile = JsonParser::parse(readFile(summary));
    EXPECT_EQ(fromStdout["statusSaida"].integer(), 1);
    EXPECT_EQ(fromStdout["arquivos"]["ativos"]["registros"].text, fromFile["arquivos"]["ativos"]["registros"].text);
    EXPECT_EQ(j.out.find("Fim do processamento"), std::string::npos);
    EXPECT_NE(readFile(report).find("Fim do processamento"), std::string::npos);
    EXPECT_EQ(j.err, plain.err);

    const Result r = runCli(fx.args({"--relatorio", "-", "--json", summary}));
    ASSERT_EQ(r.status, 1) << r.err;
    std::string expected = readFile(report);
#ifdef _WIN32
    // What the child wrote is read with CR LF as LF: a CR LF written as
    // CR CR LF would still show.
    std::string lf;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (!(expected[i] == '\r' && i + 1 < expected.size() && expected[i + 1] == '\n')) lf += expected[i];
    expected = lf;
#endif
    EXPECT_EQ(withoutClock(r.out), withoutClock(expected));
    EXPECT_NE(r.out.find("In\xED" "cio do processamento"), std::string::npos);  // Windows-1252
    EXPECT_EQ(JsonParser::parse(readFile(summary))["statusSaida"].integer(), 1);

    EXPECT_FALSE(std::filesystem::exists(fx.dir.file("-")));
    EXPECT_FALSE(std::filesystem::exists("-"));

    const Result two = runCli(fx.args({"--relatorio", "-", "--json", "-"}));
    EXPECT_EQ(two.status, 2);
    EXPECT_EQ(two.out, "");
    EXPECT_NE(two.err.find("qvd-critica: s\xC3\xB3 uma das op\xC3\xA7\xC3\xB5" "es --relatorio, --detalhes, --json e --comprovante pode ser -"),
              std::string::npos) << two.err;
}

#ifndef _WIN32
// A control character in a path (POSIX names may hold a line break) is shown
// as '?' in the report, its export and the messages; the file is still
// opened by its name.
TEST(CliRun, AControlCharacterInAPathIsShownAsAQuestionMark) {
    Fixture fx(cleanSubmission());
    const std::string odd = fx.dir.file("AT\nSOB\x1B.DBF");
    std::filesystem::copy_file(utf8Path(fx.activePath), utf8Path(odd));
    const std::string report = fx.dir.file("r.txt");
    auto args = fx.args({"--relatorio", report});
    args[3] = odd;
    const Result r = runCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string shown = fx.dir.file("AT?SOB?.DBF");
    const auto out = r.outLines();
    EXPECT_NE(std::find(out.begin(), out.end(), "Arquivo: " + shown), out.end()) << r.out;
    const std::string bytes = readFile(report);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a bare LF at " << i;
        }
    }
    EXPECT_NE(bytes.find("Arquivo: " + shown + "\r\n"), std::string::npos);
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos);

    // A message names it the same way.
    args.push_back("--json");
    args.push_back(odd);
    const Result clash = runCli(args);
    EXPECT_EQ(clash.status, 2);
    EXPECT_EQ(clash.err.find('\x1B'), std::string::npos) << clash.err;
    EXPECT_EQ(clash.errLines().size(), 1u) << clash.err;
}
#endif

// `--detalhes -`: the listing, as JSON Lines, is the standard output; the
// report is not printed there, but still goes to --relatorio.
TEST(CliListing, TheListingOnTheStandardOutputTakesThePlaceOfTheReport) {
    Fixture fx(everyRuleSubmission());
    const std::string report = fx.dir.file("r.txt"), summary = fx.dir.file("s.json"), listing = fx.dir.file("d.jsonl");
    const Result r = runCli(fx.args({"--detalhes", "-", "--relatorio", report, "--json", summary}));
    // Status 1 is the expected result here, as the submission breaks rules on purpose.
    ASSERT_EQ(r.status, 1) << r.err;
    // This text begins the report's closing line, so its absence from the output and its presence
    // in the file show where the report went.
    EXPECT_EQ(r.out.find("Fim do processamento"), std::string::npos);
    EXPECT_NE(readFile(report).find("Fim do processamento"), std::string::npos);
    expectListingMatchesCounters(listingRows(r.out, false), JsonParser::parse(readFile(summary)));
    EXPECT_FALSE(std::filesystem::exists(fx.dir.file("-")));
    // The same rows as a listing file.
    ASSERT_EQ(runCli(fx.args({"--detalhes", listing})).status, 1);
    // Byte for byte the same, so the listing does not depend on whether it goes to the output or
    // to a file.
    EXPECT_EQ(r.out, readFile(listing));
}

TEST(CliRun, ReportFileIsWindows1252WithCrLf) {
    Fixture fx(cleanSubmission());
    const std::string report = fx.dir.folder() + "relat\xC3\xB3rio final.txt";  // UTF-8 name with a blank
    const Result r = runCli(fx.args({"--relatorio", report}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected;
    // The expected file is made from this run's own output, each line turned back into
    // Windows-1252 and ended with CR LF. As both come from one run, the clock lines can be
    // compared too.
    for (const auto& line : r.outLines()) expected += utf8ToCp1252(line) + "\r\n";
    const std::string bytes = readFile(report);
    EXPECT_EQ(bytes, expected);
    EXPECT_NE(bytes.find("In\xED" "cio do processamento"), std::string::npos);
}

TEST(CliListing, EveryRuleCountsMatchInBothFormatsWithAndWithoutTheCap) {
    Fixture fx(everyRuleSubmission());
    const std::string summaryPath = fx.dir.file("resumo.json");
    struct Variant {
        const char* file;
        const char* limit;
    } variants[] = {{"detalhes.jsonl", "0"}, {"detalhes.CSV", "1"}};
    // The format follows the file name, and the capitals in .CSV show that the case of the
    // extension does not matter. A limit of 0 writes each finding, a limit of 1 writes one row for
    // a field and rule and then the number left out.
    for (const auto& v : variants) {
        SCOPED_TRACE(v.file);
        const std::string listingPath = fx.dir.file(v.file);
        const Result r = runCli(fx.args({"--detalhes", listingPath, "--limite-detalhes", v.limit, "--json", summaryPath}));
        ASSERT_EQ(r.status, 1) << r.err;
        // Only record 4 of the exits falls outside the monthly table, so its message is all that
        // stderr holds.
        EXPECT_EQ(r.errLines(), std::vector<std::string>{kExitMessage});

        const Json summary = JsonParser::parse(readFile(summaryPath));
        const bool csv = std::string(v.file).find(".CSV") != std::string::npos;
        const auto rows = listingRows(readFile(listingPath), csv);
        expectListingMatchesCounters(rows, summary);
        expectSummaryMatchesReport(summary, r.outLines());
        EXPECT_EQ(summary["statusSaida"].integer(), 1);
        EXPECT_TRUE(summary["concluida"].boolean);
        EXPECT_TRUE(summary["erro"].isNull());

        // The rules are gathered from the rows of both variants alike, since even a cap of 1
        // leaves a row for each field and rule that had a finding.
        std::set<std::string> rules;
        for (const auto& row : rows) rules.insert(row.at("regra"));
        for (const char* rule : {"nulo", "tamanho", "cpf", "ano_mes", "dominio", "data_nasc_em_branco",
                                 "nasc_maior_inicio", "nasc_maior_evento", "saida_fora_da_tabela"})
            EXPECT_TRUE(rules.count(rule)) << rule;

        // Gives the first row with this file, rule and field, or rows.end(), which is why each use
        // is followed by an assertion before the row is read.
        const auto find = [&](const char* role, const char* rule, const char* field) {
            return std::find_if(rows.begin(), rows.end(), [&](const auto& row) {
                return row.at("arquivo") == role && row.at("regra") == rule && row.at("campo") == field;
            });
        };
        // Deleted records keep their place in the numbering.
        auto cpf = find("ativos", "cpf", "CPF");
        ASSERT_NE(cpf, rows.end());
        // Record 1 is the deleted one and record 2 the good one, so the wrong CPF is in record 3;
        // counting only live records would give 2.
        EXPECT_EQ(cpf->at("registro"), "3");
        EXPECT_EQ(cpf->at("valor"), "52998224724");
        EXPECT_EQ(cpf->at("posicao"), "2");
        auto name = find("ativos", "tamanho", "NOME");
        ASSERT_NE(name, rows.end());
        EXPECT_EQ(name->at("registro"), "5");
        // The name has 12 characters and the column 20, hence the 8 blanks. Byte 81 has no
        // character of its own in Windows-1252 and comes out as U+0081, C2 81 in UTF-8.
        EXPECT_EQ(name->at("valor"), "Jo\xC3\xA3o, \"Z\xC3\xA9\" \xC2\x81" + std::string(8, ' '));  // as it stands, blanks too
        auto qualified = find("ativos", "dominio", "TABUA");
        ASSERT_NE(qualified, rows.end());
        // The qualifier is the SEXO of the same record, the X that AT83M is not listed for. Only
        // its first character is compared, so padding after it does no harm.
        EXPECT_EQ(qualified->at("qualificador").substr(0, 1), "X");
        auto outside = find("saidas", "saida_fora_da_tabela", "");
        // Falls back to a search by rule alone, so the row is accepted whether or not it names a
        // field.
        if (outside == rows.end()) outside = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.at("regra") == "saida_fora_da_tabela"; });
        ASSERT_NE(outside, rows.end());
        EXPECT_EQ(outside->at("registro"), "4");
        auto birth = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.at("regra") == "nasc_maior_evento"; });
        ASSERT_NE(birth, rows.end());
        EXPECT_EQ(birth->at("registro"), "3");

        if (std::string(v.limit) == "1") {
            // Two domain errors of MOT_SAIDA: one row, then the left-out row.
            const auto capped = std::find_if(rows.begin(), rows.end(), [](const auto& row) {
                return row.at("campo") == "MOT_SAIDA" && row.at("regra") == "dominio" && !row.at("omitidas").empty();
            });
            ASSERT_NE(capped, rows.end());
            EXPECT_EQ(capped->at("omitidas"), "1");
        }
    }
}

// A run on several threads writes what a run on one writes: the listing in
// both formats (capped, so left-out rows show), the report and the summary.
TEST(CliListing, SeveralThreadsWriteWhatOneThreadWrites) {
    // Each range of records holds several findings of a field and rule.
    Submission s = everyRuleSubmission();
    for (auto* records : {&s.active, &s.exits}) {
        // Copies the records first, because inserting a vector's own range into itself is not
        // allowed. Nine more copies make 50 active records and 60 exits, enough to give several
        // ranges to four threads.
        const auto once = *records;
        for (int i = 0; i < 9; ++i) records->insert(records->end(), once.begin(), once.end());
    }
    Fixture fx(s);
    // Start and end time stand on lines of their own in the summary. They are matched with their
    // indentation of two blanks, so only the entries at that level are taken out.
    const auto withoutRunClock = [](const std::string& summary) {
        std::string out;
        for (const auto& line : Result::lines(summary))
            if (line.rfind("  \"inicio\": ", 0) != 0 && line.rfind("  \"fim\": ", 0) != 0) out += line + '\n';
        return out;
    };
    // Runs the command once for each listing format and joins status, stderr, output and files
    // into one text, with headings that show where a difference lies. The thread count goes into
    // the file names so that the two runs do not write over each other's files.
    const auto run = [&](const std::string& threads) {
        std::string all;
        for (const char* listing : {"d.csv", "d.jsonl"}) {
            const std::string name = threads + listing, report = fx.dir.file(threads + "r.txt"),
                              summary = fx.dir.file(threads + "s.json");
            const Result r = runCli(fx.args({"--threads", threads, "--detalhes", fx.dir.file(name), "--limite-detalhes",
                                             "1", "--relatorio", report, "--json", summary}));
            EXPECT_EQ(r.status, 1) << r.err;
            // The report file is converted to UTF-8 before its clock lines are removed, because
            // withoutClock looks for the label with a UTF-8 accent and would miss the Windows-1252
            // one.
            all += "status " + std::to_string(r.status) + "\n--- stderr\n" + r.err + "--- stdout\n" + withoutClock(r.out)
                   + "--- listing\n" + readFile(fx.dir.file(name)) + "--- report\n" + withoutClock(cp1252ToUtf8(readFile(report)))
                   + "--- summary\n" + withoutRunClock(readFile(summary));
        }
        return all;
    };
    const std::string one = run("1");
    // Makes sure that the cap left something out; otherwise the comparison below would say nothing
    // about left-out rows.
    EXPECT_NE(one.find("omitida"), std::string::npos) << one;
    EXPECT_EQ(run("4"), one);
}

TEST(CliListing, StructureAndSecondCompanyRows) {
    Submission s = cleanSubmission();
    s.activeFields[6].second = 2;  // SEXO two wide where the catalogue says one
    // The exits now hold two records of company 00001, one of 00002 and another of 00001. The run
    // stops at the third, so the fourth, though good, is not counted.
    s.exits.push_back({with(kGoodExit, 0, "00002"), false});
    s.exits.push_back({kGoodExit, false});
    Fixture fx(s);
    const std::string listing = fx.dir.file("d.jsonl"), summaryPath = fx.dir.file("s.json");
    const Result r = runCli(fx.args({"--detalhes", listing, "--json", summaryPath}));
    ASSERT_EQ(r.status, 1) << r.err;
    const auto rows = jsonLines(readFile(listing));
    std::vector<std::string> rules;
    for (const auto& row : rows) rules.push_back(row["regra"].text);
    EXPECT_EQ(std::count(rules.begin(), rules.end(), "estrutura"), 1);
    const auto structure = std::find_if(rows.begin(), rows.end(), [](const Json& j) { return j["regra"].text == "estrutura"; });
    ASSERT_NE(structure, rows.end());
    EXPECT_EQ((*structure)["arquivo"].text, "ativos");
    // SEXO is the seventh active column, and positions count from 1.
    EXPECT_EQ((*structure)["posicao"].integer(), 7);
    const auto second = std::find_if(rows.begin(), rows.end(), [](const Json& j) { return j["regra"].text == "segunda_empresa"; });
    ASSERT_NE(second, rows.end());
    EXPECT_EQ((*second)["arquivo"].text, "saidas");
    // The exits company is bound by the active file's first record, so the
    // exits file stops at its third record.
    EXPECT_EQ((*second)["registro"].integer(), 3);

    const Json summary = JsonParser::parse(readFile(summaryPath));
    const auto& errors = summary["errosDeArquivo"].items;
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].text, "Erro: estrutura incorreta na tabela AT_SOB");
    EXPECT_EQ(errors[1].text, "Erro: mais de uma empresa encontrada no arquivo da tabela SA_SOB");
    ASSERT_EQ(summary["avisos"].items.size(), 1u);
    EXPECT_EQ(summary["avisos"][0].text, "Arquivo de Ativos vazio, n\xC3\xA3o selecionado ou inv\xC3\xA1lido.");
    EXPECT_FALSE(summary["arquivos"]["ativos"]["estruturaOk"].boolean);
    // The record that names the second company is itself counted, hence 3 and not 2.
    EXPECT_EQ(summary["arquivos"]["saidas"]["registros"].integer(), 3);
    // Both files were turned down, the active one for its structure and the exits for the second
    // company, and the summary then has null in place of the monthly table.
    EXPECT_TRUE(summary["tabelaMensal"].isNull());
}

TEST(CliRun, AnErrorEndsTheRunWithStatusThreeAndKeepsWhatWasWritten) {
    Submission s = cleanSubmission();
    s.exits.push_back({with(kGoodExit, 4, "X00"), false});  // 3: a reason that is not a number
    Fixture fx(s);
    const std::string report = fx.dir.file("r.txt"), listing = fx.dir.file("d.jsonl"), summaryPath = fx.dir.file("s.json");
    const Result r = runCli(fx.args({"--relatorio", report, "--detalhes", listing, "--json", summaryPath}));
    ASSERT_EQ(r.status, 3) << r.err;
    const auto err = r.errLines();
    ASSERT_FALSE(err.empty());
    // The message quotes X and not X00, which shows that the first character of the reason alone
    // is converted to a number.
    EXPECT_EQ(err.back(), "'X' is not a valid integer value");
    const auto out = r.outLines();
    ASSERT_FALSE(out.empty());
    // The active file was finished before the error came up in the exits, so its closing line has
    // been printed, while the closing line of the whole report is missing.
    EXPECT_NE(std::find(out.begin(), out.end(), "Fim Cr\xC3\xADticas no arquivo de Ativos"), out.end());
    EXPECT_EQ(r.out.find("Fim do processamento"), std::string::npos);
    std::string expected;
    for (const auto& line : out) expected += utf8ToCp1252(line) + "\r\n";
    // The file must hold the same unfinished report as the output, line for line: what was written
    // before the error is neither dropped nor completed.
    EXPECT_EQ(readFile(report), expected);

    const auto rows = jsonLines(readFile(listing));
    ASSERT_FALSE(rows.empty());
    // The error takes the last row of the listing, after the findings made up to that point, so a
    // reader of the listing alone can tell that it is not complete.
    EXPECT_EQ(rows.back()["regra"].text, "erro_de_execucao");
    EXPECT_NE(rows.back()["mensagem"].text.find("'X' is not a valid integer value"), std::string::npos);
    const Json summary = JsonParser::parse(readFile(summaryPath));
    EXPECT_EQ(summary["erro"].text, "'X' is not a valid integer value");
    EXPECT_EQ(summary["statusSaida"].integer(), 3);
    EXPECT_FALSE(summary["concluida"].boolean);
}

// An error a record's checks raise says where: a "local" line before the
// error's (the error stays last), the same place in the summary, and bytes
// that would act on a terminal shown escaped, never written raw.
TEST(CliRun, AnErrorInARecordSaysItsPlaceBeforeTheErrorLine) {
    struct Case {
        const char* what;
        bool exits;
        std::size_t field;
        std::string value, local, error;
    };
    const Case cases[] = {
        {"a CPF with a letter", false, 1, "1234567A901", "registro 3, campo CPF, valor \"1234567A901\"",
         "'A' is not a valid integer value"},
        {"a reason with an escape byte", true, 4, "X\x1B" "1", "registro 3, campo MOT_SAIDA, valor \"X\\x1B1\"",
         "'X' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        Submission s = cleanSubmission();
        auto& rows = c.exits ? s.exits : s.active;
        rows.push_back({with(rows[0].first, c.field, c.value), false});
        Fixture fx(s);
        const std::string summaryPath = fx.dir.file("s.json");
        const Result r = runCli(fx.args({"--json", summaryPath, "--threads", "2"}));
        ASSERT_EQ(r.status, 3) << c.what << r.err;
        const std::string path = c.exits ? fx.exitsPath : fx.activePath;
        const std::string local = std::string("arquivo de ") + (c.exits ? "sa\xC3\xAD" "das '" : "ativos '") + path + "', " + c.local;
        const auto err = r.errLines();
        ASSERT_GE(err.size(), 2u) << c.what;
        EXPECT_EQ(err[err.size() - 2], "qvd-critica: local: " + local) << c.what;
        EXPECT_EQ(err.back(), c.error) << c.what;
        EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << c.what;

        const Json place = JsonParser::parse(readFile(summaryPath))["localErro"];
        EXPECT_EQ(place["arquivo"].text, c.exits ? "saidas" : "ativos") << c.what;
        EXPECT_EQ(place["caminho"].text, path) << c.what;
        EXPECT_EQ(place["registro"].integer(), 3) << c.what;
        EXPECT_EQ(place["campo"].text, c.exits ? "MOT_SAIDA" : "CPF") << c.what;
        EXPECT_EQ(place["valor"].text, c.value) << c.what;
        EXPECT_EQ(place["texto"].text, local) << c.what;
    }

    // An error that no record raised has no place, and its summary no key.
    Fixture fx(cleanSubmission());
    std::filesystem::remove(utf8Path(fx.exitsPath));
    const std::string summaryPath = fx.dir.file("s.json");
    const Result r = runCli(fx.args({"--json", summaryPath}));
    ASSERT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err.find("qvd-critica: local:"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(summaryPath).find("localErro"), std::string::npos);
}

TEST(CliRun, MissingCatalogueEndsTheRunBeforeTheReport) {
    Fixture fx(cleanSubmission());
    TempDir empty;
    auto args = fx.args();
    args[7] = empty.path().string();  // no trailing separator: the program adds it
    const Result r = runCli(args);
    EXPECT_EQ(r.status, 3);
    // Not even the line with the start time is printed, so the catalogue is opened before the
    // report begins.
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.errLines().empty());
    EXPECT_FALSE(r.errLines().back().empty());
}

// The catalogue folder as users write it: absolute or relative, with or
// without its closing separator, with blanks and accents in its name. A
// folder taken without the separator it lacks would open
// ".../espa\xC3\xA7osDadosOrn.DBF" and end the run.
TEST(CliRun, CatalogueFolderWithAndWithoutItsSeparator) {
    Fixture fx(cleanSubmission());
    const std::string name = "cat\xC3\xA1logo com espa\xC3\xA7os";
    const std::string folder = fx.dir.folder() + name;
    std::filesystem::create_directory(utf8Path(folder));
    for (const char* f : {"tabelas.dbf", "anexos.dbf", "DadosOrn.DBF"})
        std::filesystem::copy_file(fx.dir.path() / f, utf8Path(folder) / f);
#ifdef _WIN32
    const char native = '\\';
#else
    const char native = '/';
#endif
    // A relative catalogue is paired with the folder that holds it, which becomes the child's
    // working folder; an empty working folder leaves the child in the test's own.
    struct Case {
        std::string catalogue;
        std::string workingFolder;
    };
    std::vector<Case> cases = {
        {folder + native, ""},
        {folder, ""},
        {name, fx.dir.folder()},
        {name + native, fx.dir.folder()},
    };
#ifdef _WIN32
    // Windows takes either slash, also mixed in one path.
    cases.push_back({folder + '/', ""});
    std::string forward = folder;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    cases.push_back({forward, ""});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.catalogue);
        auto args = fx.args();
        args[7] = c.catalogue;
        const Result r = runCli(args, {c.workingFolder, false, ""});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Empresa: 00001 - Seguradora A\xC3\xA7\xC3\xA3o"), std::string::npos);
    }
}

TEST(CliRun, CatalogueDefaultsToTheExecutablesFolder) {
    // A copy of the program next to a catalogue of its own, started from a
    // folder that has none: the shared build folder is left to other suites.
    Fixture fx(cleanSubmission());
    // The program is copied into the fixture's folder, next to the fixture's tables, and started
    // from an empty folder. A search in the working folder would therefore find no catalogue.
    const std::string program = fx.dir.file(ledra::test::programFile("qvd-critica"));
    std::filesystem::copy_file(utf8Path(cliPath()), program);
    TempDir elsewhere;
    const Result r = runCli({"--tipo", "0", "--ativos", fx.activePath, "--saidas", fx.exitsPath},
                            {elsewhere.path().string(), false, program});
    EXPECT_EQ(r.status, 0) << r.err;
    // This is the name the fixture wrote for company 00001, so it tells which company list was
    // read.
    EXPECT_NE(r.out.find("Empresa: 00001 - Seguradora A\xC3\xA7\xC3\xA3o"), std::string::npos);
}

TEST(CliRun, AReportThatCannotBeWrittenIsNoSuccess) {
    Fixture fx(cleanSubmission());
    // The second value is unwritableStdout. The submission is clean, so the status 3 below can
    // come only from the report that could not be written.
    const Result r = runCli(fx.args(), {"", true, ""});
    EXPECT_EQ(r.status, 3);
    EXPECT_FALSE(r.err.empty());
}

// Every output file the run is asked for that cannot be created fails the
// command, naming the file; the report still reaches the terminal unless the
// file was needed before the run.
TEST(CliRun, OutputFilesThatCannotBeCreatedEndWithStatusThree) {
    Fixture fx(cleanSubmission());
    const std::string missing = fx.dir.file("no such folder");
    for (const auto& [option, file] : {std::pair{"--relatorio", "r.txt"}, {"--json", "s.json"}, {"--detalhes", "d.csv"}}) {
        SCOPED_TRACE(option);
        const std::string path = missing + "/" + file;
        const Result r = runCli(fx.args({option, path}));
        EXPECT_EQ(r.status, 3);
        // The path must appear in quotes exactly as it was given, so the user can see which of
        // several outputs failed.
        EXPECT_NE(r.err.find("\"" + path + "\""), std::string::npos) << r.err;
        // The listing is the file needed before the run, so its case makes no demand on the
        // report; the other two are written after it.
        if (std::string(option) != "--detalhes") {
            EXPECT_NE(r.out.find("Fim do processamento"), std::string::npos);
        }
    }
}

// The shipped examples of every kind, run on copies (the build folder's files
// are opened exclusively by other suites): the listing adds up to the counters
// and the summary says what the report says.
TEST(CliListing, ShippedExamplesOfEveryKindAgreeWithTheReport) {
    const std::filesystem::path bin = utf8Path(ledra::platform::executableFolder());
    const char* pairs[][2] = {{"AT_SOB", "SA_SOB"}, {"AT_MOR", "SA_MOR"}, {"AT_INV", "SA_INV"}, {"BE_REN", "SB_REN"}};
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(pairs[kind][0]);
        TempDir dir;
        std::vector<std::string> paths;
        // The order matters: paths[3] and paths[4] are used below as the active and the exits
        // file, after the three catalogue files.
        for (const std::filesystem::path& source :
             {bin / "tabelas.dbf", bin / "anexos.dbf", bin / "DadosOrn.DBF", bin / "examples" / (std::string(pairs[kind][0]) + ".DBF"),
              bin / "examples" / (std::string(pairs[kind][1]) + ".DBF")}) {
            if (!std::filesystem::exists(source)) GTEST_SKIP() << source << " is not built";
            std::filesystem::copy_file(source, dir.path() / source.filename());
            paths.push_back((dir.path() / source.filename()).string());
        }
        const std::string listing = dir.file("d.jsonl"), summaryPath = dir.file("s.json");
        const Result r = runCli({"--tipo", std::to_string(kind), "--ativos", paths[3], "--saidas", paths[4], "--catalogo",
                                 dir.folder(), "--detalhes", listing, "--limite-detalhes", "0", "--json", summaryPath});
        // The examples contain faults, so 0 and 1 both pass here; 2 and 3 would mean that the run
        // did not take place or broke off.
        ASSERT_LE(r.status, 1) << r.err;
        const Json summary = JsonParser::parse(readFile(summaryPath));
        EXPECT_EQ(summary["statusSaida"].integer(), r.status);
        EXPECT_EQ(summary["tipo"]["codigo"].integer(), kind);
        expectListingMatchesCounters(listingRows(readFile(listing), false), summary);
        expectSummaryMatchesReport(summary, r.outLines());
        if (kind == 3) {
            ASSERT_FALSE(summary["tabelaMensal"].isNull());
            // The exits of the last kind have the three reasons 1 to 3, so its monthly table has
            // three rows.
            EXPECT_EQ(summary["tabelaMensal"]["motivos"].items.size(), 3u);
        }
    }
}

// The summary names the program's version as --version does, its own
// layout's version, the catalogue by its digest and label, and each input
// by its name, size and SHA-256 (sha256sum's, where that tool is); the
// report is the one a run without --json prints.
TEST(CliSummary, NamesTheVersionsTheCatalogueAndEachInputByTheirDigests) {
    Fixture fx(cleanSubmission());
    { std::ofstream(fx.dir.file("VERSAO.TXT"), std::ios::binary) << "2026.1\r\n"; }
    const Result plain = runCli(fx.args());
    const Result r = runCli(fx.args({"--json", fx.dir.file("s.json")}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(withoutClock(r.out), withoutClock(plain.out));
    const Json summary = JsonParser::parse(readFile(fx.dir.file("s.json")));
    EXPECT_EQ(summary["versaoDoResumo"].integer(), 1);
    EXPECT_EQ("qvd-critica " + summary["programa"]["versao"].text + "\n", runCli({"--version"}).out);

    const Json& catalogue = summary["catalogo"];
    EXPECT_EQ(catalogue["rotulo"].text, "2026.1");
    std::string lines;
    ASSERT_EQ(catalogue["arquivos"].items.size(), 3u);
    for (const Json& f : catalogue["arquivos"].items) {
        const std::string bytes = readFile(fx.dir.file(f["nome"].text));
        EXPECT_EQ(f["bytes"].integer(), static_cast<std::int64_t>(bytes.size()));
        EXPECT_EQ(f["sha256"].text, ledra::platform::hexText(ledra::platform::sha256(bytes)));
        lines += f["nome"].text + " " + f["bytes"].text + " " + f["sha256"].text + "\n";
    }
    EXPECT_EQ(catalogue["arquivos"][0]["nome"].text, "tabelas.dbf");
    EXPECT_EQ(catalogue["sha256"].text, ledra::platform::hexText(ledra::platform::sha256(lines)));

#ifdef _WIN32
    const std::filesystem::path tool;  // a POSIX tool: under wine it takes no Windows path
#else
    const std::filesystem::path tool = "/usr/bin/sha256sum";
#endif
    for (const auto& [key, path] : {std::pair{"ativos", fx.activePath}, std::pair{"saidas", fx.exitsPath}}) {
        const Json& file = summary["arquivos"][key];
        const std::string bytes = readFile(path);
        EXPECT_EQ(file["conteudo"]["nome"].text, key == std::string("ativos") ? "AT_SOB.DBF" : "SA_SOB.DBF");
        EXPECT_EQ(file["conteudo"]["bytes"].integer(), static_cast<std::int64_t>(bytes.size()));
        EXPECT_EQ(file["conteudo"]["sha256"].text, ledra::platform::hexText(ledra::platform::sha256(bytes)));
        if (!tool.empty() && std::filesystem::exists(tool)) {
            const Result sum = ledra::test::runChild(tool.string(), {path});
            EXPECT_EQ(sum.out.substr(0, 64), file["conteudo"]["sha256"].text);
        }
        EXPECT_EQ(file["tamanhoDoArquivo"]["registrosNoCabecalho"].integer(), 2);
        EXPECT_EQ(file["registros"].integer(), 2);
    }
}

// A file never opened has no content to name; a run that ends before the
// catalogue is read names none.
TEST(CliSummary, NamesNothingItDidNotRead) {
    Fixture fx(cleanSubmission());
    std::filesystem::remove(fx.exitsPath);
    Result r = runCli(fx.args({"--json", "-"}));
    EXPECT_EQ(r.status, 3) << r.err;
    Json summary = JsonParser::parse(r.out.substr(r.out.find("\n{") + 1));
    EXPECT_FALSE(summary["arquivos"]["ativos"]["conteudo"].isNull());
    EXPECT_TRUE(summary["arquivos"]["saidas"]["conteudo"].isNull());
    EXPECT_TRUE(summary["catalogo"]["rotulo"].isNull());
    std::filesystem::remove(fx.dir.file("anexos.dbf"));
    r = runCli(fx.args({"--json", "-"}));
    summary = JsonParser::parse(r.out.substr(r.out.find('{')));
    EXPECT_TRUE(summary["catalogo"].isNull());
}

} // namespace

// Readers do not exclude readers: forty validations at once, of one
// submission against one catalogue, all complete with the same report.
TEST(CliRun, FortyRunsAtOnceOnOneCatalogueAllCompleteAlike) {
    Submission s = cleanSubmission();
    const auto active = s.active;
    // 5000 more copies of the 2 active records make 2 + 10000 = 10002, the total looked for below.
    // The size lengthens each run, so that the forty are more likely to overlap.
    for (int i = 0; i < 5000; ++i) s.active.insert(s.active.end(), active.begin(), active.end());
    const Fixture fx(s);
    // Sized before the first thread starts and not changed after, so the references held by the
    // threads stay valid. Each thread writes its own element, which needs no lock.
    std::vector<Result> results(40);
    std::vector<std::thread> runs;
    for (auto& r : results) runs.emplace_back([&fx, &r] { r = runCli(fx.args()); });
    for (auto& t : runs) t.join();
    // The first run serves as the pattern for the rest. Its record total is checked separately, as
    // forty equal but wrong reports would agree with each other too.
    const std::string expected = withoutClock(results[0].out);
    EXPECT_NE(expected.find("Total de Registros: 10002"), std::string::npos) << results[0].out;
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].status, 0) << i << ": " << results[i].err;
        EXPECT_EQ(withoutClock(results[i].out), expected) << i;
    }
}

// A name with a character Windows-1252 lacks opens the file the user named;
// only the report shows the name in Windows-1252, with '?' for it. The file
// that the converted name would name is there too, and is not read.
TEST(CliRun, APathOutsideWindows1252OpensTheFileAsGiven) {
    Fixture fx(cleanSubmission());
    const std::string named = fx.dir.folder() + "ativos_\xC5\x91.DBF";  // U+0151, UTF-8
    const std::string shown = fx.dir.folder() + "ativos_?.DBF";
    std::filesystem::rename(fx.activePath, ledra::test::utf8Path(named));
#ifndef _WIN32  // no Windows file name holds a '?'
    // Its content is no DBF table, so a run that opened this file by mistake could not end with
    // status 0 and two records.
    std::ofstream(shown, std::ios::binary) << "not a table";
#endif

    const auto r = runCli({"--tipo", "0", "--ativos", named, "--saidas", fx.exitsPath, "--catalogo", fx.dir.folder()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Arquivo: " + shown + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Total de Registros: 2"), std::string::npos) << r.out;

    // Missing, it is named in the error text the same way.
    std::filesystem::remove(ledra::test::utf8Path(named));
    const auto missing = runCli({"--tipo", "0", "--ativos", named, "--saidas", fx.exitsPath, "--catalogo", fx.dir.folder()});
    EXPECT_EQ(missing.status, 3);
    // Where the file with the question mark was made, it still exists at this point, so the open
    // error shows that the name as given was tried and only its text was converted.
    EXPECT_EQ(missing.errLines().back(), "DbfTable.Open: Open error \"" + shown + "\"");
}

// A file whose header's record count disagrees with its size, or whose last
// record was cut short: the report stays as the whole records make it, and
// the disagreement is told on stderr, in the listing and in the summary; the
// run is no clean one.
TEST(CliListing, AFileThatDisagreesWithItsHeaderIsToldAndReadAsItsWholeRecords) {
    const struct {
        const char* name;
        // Without a value the header keeps its true count of 2, so the second case differs from a
        // sound file only in its last bytes.
        std::optional<std::uint32_t> headerCount;
        std::string trailing;  // in place of the end-of-file byte
        const char* words;
    } cases[] = {
        {"lyingRecordCount", 100000u, "\x1A", "cabeçalho: 100000 registros, arquivo: 2 registros inteiros"},
        {"partialLastRecord", std::nullopt, "00001529",
         "cabeçalho: 2 registros, arquivo: 2 registros inteiros, mais 8 bytes de um registro incompleto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx(cleanSubmission());
        // Run on the file before it is altered; its report is the pattern for the damaged one.
        const Result clean = runCli(fx.args({"--json", fx.dir.file("limpo.json")}));
        ASSERT_EQ(clean.status, 0) << clean.err;
        EXPECT_TRUE(JsonParser::parse(readFile(fx.dir.file("limpo.json")))["arquivos"]["ativos"]["tamanhoDoArquivo"]["confere"].boolean);

        std::string bytes = readFile(fx.activePath);
        // Confirms that the last byte is the end-of-file mark, so that removing it cuts nothing
        // from the last record.
        ASSERT_EQ(bytes.back(), '\x1A');
        bytes.pop_back();
        bytes += c.trailing;
        // A DBF header keeps its record count in bytes 4 to 7, lowest byte first. 100000 is hex
        // 186A0, so the bytes written are A0 86 01 00.
        if (c.headerCount)
            for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((*c.headerCount >> (8 * i)) & 0xFF);
        // The stream is a temporary and closes at the end of this statement, so the altered file
        // is fully written before the program opens it.
        std::ofstream(ledra::test::utf8Path(fx.activePath), std::ios::binary | std::ios::trunc) << bytes;

        const Result r = runCli(fx.args({"--detalhes", fx.dir.file("d.csv"), "--json", fx.dir.file("r.json")}));
        // The records themselves are clean; the disagreement about the size alone raises the
        // status from 0 to 1.
        EXPECT_EQ(r.status, 1) << r.err;
        // The report must not change at all, so the disagreement may be told only through stderr,
        // the listing and the summary.
        EXPECT_EQ(withoutClock(r.out), withoutClock(clean.out));
        EXPECT_EQ(r.errLines(), std::vector<std::string>{"qvd-critica: aviso: tamanho do arquivo de ativos '" + fx.activePath
                                                         + "' não confere com o cabeçalho (" + c.words
                                                         + "); só os registros inteiros foram lidos"});
        const auto rows = listingRows(readFile(fx.dir.file("d.csv")), true);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].at("arquivo"), "ativos");
        // The finding concerns the file and not a record, so the record number stays empty.
        EXPECT_EQ(rows[0].at("registro"), "");
        EXPECT_EQ(rows[0].at("regra"), "tamanho_do_arquivo");
        EXPECT_EQ(rows[0].at("mensagem"), std::string("Tamanho do arquivo não confere com o cabeçalho (") + c.words + ")");

        const Json size = JsonParser::parse(readFile(fx.dir.file("r.json")))["arquivos"]["ativos"]["tamanhoDoArquivo"];
        EXPECT_FALSE(size["confere"].boolean);
        // The summary repeats the header's count as it stands, even a wrong one, and sets the
        // number of whole records found beside it.
        EXPECT_EQ(size["registrosNoCabecalho"].integer(), c.headerCount ? 100000 : 2);
        EXPECT_EQ(size["registrosNoArquivo"].integer(), 2);
        // The false count comes with the usual end-of-file byte, which is not counted as part of a
        // record. In the other case the 8 characters put in its place are the start of a record.
        EXPECT_EQ(size["bytesDeRegistroIncompleto"].integer(), c.headerCount ? 0 : 8);
    }
}

// ---- Receipts ----------------------------------------------------------------

namespace {

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(utf8Path(path), std::ios::binary | std::ios::trunc) << bytes;
}

// The file with one byte of its first record's data changed.
void changeOneByte(const std::string& path, std::size_t intoRecord) {
    std::string bytes = readFile(path);
    const std::size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
    char& c = bytes[header + 1 + intoRecord];
    c = c == '0' ? '1' : c == 'A' ? 'B' : '0';
    writeBytes(path, bytes);
}

std::string replacedOnce(std::string s, const std::string& from, const std::string& to) {
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// The check's line about one area ("Catálogo: ..."), or empty.
std::string areaLine(const Result& r, const std::string& title) {
    for (const auto& line : r.outLines())
        if (line.rfind(title, 0) == 0) return line;
    return {};
}

struct ReceiptFixture : Fixture {
    explicit ReceiptFixture(const Submission& s) : Fixture(s) {
        std::ofstream(utf8Path(dir.file("VERSAO.TXT")), std::ios::binary) << "2026.1\r\n";
    }
    std::string receipt() const { return dir.file("comprovante.json"); }
    std::vector<std::string> check(std::vector<std::string> extra = {}) const {
        std::vector<std::string> a{"--conferir", receipt(), "--catalogo", dir.folder()};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
};

} // namespace

// A receipt after each verdict, with the run's own status and sha256sum's
// digests; its check, unchanged, finds all the same, with the files looked
// up beside it or given elsewhere.
TEST(CliReceipt, ARunWritesAReceiptItsCheckAccepts) {
    for (const auto& [what, submission] : {std::pair{"limpa", cleanSubmission()}, std::pair{"ocorrências", everyRuleSubmission()}}) {
        SCOPED_TRACE(what);
        ReceiptFixture fx(submission);
        const Result plain = runCli(fx.args());
        const Result r = runCli(fx.args({"--comprovante", fx.receipt()}));
        EXPECT_EQ(r.status, plain.status) << r.err;
        EXPECT_EQ(withoutClock(r.out), withoutClock(plain.out));
        const Json receipt = JsonParser::parse(readFile(fx.receipt()));
        EXPECT_EQ(receipt["versaoDoComprovante"].integer(), 1);
        EXPECT_EQ(receipt["veredito"]["statusSaida"].integer(), r.status);
        EXPECT_EQ(receipt["veredito"]["resultado"].text, r.status == 0 ? "limpa" : "com ocorrências");
        EXPECT_EQ("qvd-critica " + receipt["programa"]["versao"].text + "\n", runCli({"--version"}).out);
        EXPECT_EQ(receipt["catalogo"]["rotulo"].text, "2026.1");
#ifndef _WIN32
        for (const auto& [key, path] : {std::pair{"ativos", fx.activePath}, std::pair{"saidas", fx.exitsPath}}) {
            const Result sum = ledra::test::runChild("/usr/bin/sha256sum", {path});
            ASSERT_EQ(sum.status, 0);
            EXPECT_EQ(receipt["arquivos"][key]["sha256"].text, sum.out.substr(0, 64)) << key;
        }
#endif
        const Result check = runCli(fx.check());
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_NE(check.out.find("Resultado: o comprovante confere"), std::string::npos) << check.out;
        EXPECT_NE(check.out.find("como relógio"), std::string::npos) << check.out;
        EXPECT_NE(areaLine(check, "Catálogo: o mesmo (rótulo \"2026.1\""), "") << check.out;

        // The files under other names in another folder, given by hand.
        TempDir other;
        const std::string at = other.file("ativos.dbf"), sa = other.file("saidas.dbf");
        writeBytes(at, readFile(fx.activePath));
        writeBytes(sa, readFile(fx.exitsPath));
        const Result given = runCli(fx.check({"--ativos", at, "--saidas", sa}));
        EXPECT_EQ(given.status, 0) << given.out << given.err;
    }
}

// Each change is found and named: a byte of either file, a catalogue file,
// another catalogue under the same label, the verdict the receipt claims.
TEST(CliReceipt, TheCheckNamesEachDifference) {
    struct Case {
        const char* what;
        std::function<std::vector<std::string>(ReceiptFixture&)> change;  // the check's extra arguments
        const char* area;       // the line that says DIFERENTE
        const char* detail;     // in the output
    };
    const std::vector<Case> cases = {
        {"a byte of the active file",
         [](ReceiptFixture& fx) { changeOneByte(fx.activePath, 5 + 11); return std::vector<std::string>{}; },
         "Arquivo de ativos \"AT_SOB.DBF\": DIFERENTE", "bytes diferentes"},
        {"a byte of the exits file",
         [](ReceiptFixture& fx) { changeOneByte(fx.exitsPath, 4); return std::vector<std::string>{}; },
         "Arquivo de saídas \"SA_SOB.DBF\": DIFERENTE", "bytes diferentes"},
        {"a catalogue file",
         [](ReceiptFixture& fx) {
             DbfWriter orn(textFields({{"COD_SEG", 5}, {"EMPRESA", 130}, {"INIVIG", 4}, {"FIMVIG", 4}}));
             orn.addRecord({"00001", "Seguradora A\xE7\xE3o", "2023", "2023"});
             orn.addRecord({"00003", "Outra", "2023", "2023"});
             orn.writeFile(fx.dir.file("DadosOrn.DBF"));
             return std::vector<std::string>{};
         },
         "Catálogo: DIFERENTE", "\"DadosOrn.DBF\": no comprovante"},
        {"another catalogue with the same label",
         [](ReceiptFixture& fx) {
             static TempDir other;
             writeCatalogue(other);
             std::ofstream(utf8Path(other.file("VERSAO.TXT")), std::ios::binary) << "2026.1\r\n";
             DbfWriter anexos({{"tabela", 'C', 10}, {"ramo", 'C', 10}, {"campo", 'C', 10}, {"valor1", 'C', 8}, {"valor2", 'C', 2}});
             anexos.addRecord({"AT_SOB", "LEDRA", "PRODUTO", "VGA", ""});
             anexos.writeFile(other.file("anexos.dbf"));
             (void)fx;
             return std::vector<std::string>{"--catalogo", other.folder()};
         },
         "Catálogo: DIFERENTE", "agora rótulo \"2026.1\""},
        {"the verdict",
         [](ReceiptFixture& fx) {
             std::string text = readFile(fx.receipt());
             text = replacedOnce(text, "\"resultado\": \"limpa\"", "\"resultado\": \"com ocorrências\"");
             text = replacedOnce(text, "\"statusSaida\": 0", "\"statusSaida\": 1");
             writeBytes(fx.receipt(), text);
             return std::vector<std::string>{};
         },
         "Veredito: DIFERENTE", "veredito.statusSaida: 1 no comprovante, 0 agora"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReceiptFixture fx(cleanSubmission());
        const Result r = runCli(fx.args({"--comprovante", fx.receipt()}));
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> args = fx.check();
        const auto extra = c.change(fx);
        // A later --catalogo replaces the fixture's.
        if (!extra.empty()) args = {"--conferir", fx.receipt(), extra[0], extra[1]};
        const Result check = runCli(args);
        EXPECT_EQ(check.status, 1) << check.out << check.err;
        EXPECT_NE(areaLine(check, c.area), "") << check.out;
        EXPECT_NE(check.out.find(c.detail), std::string::npos) << check.out;
        EXPECT_NE(check.out.find("Resultado: o comprovante NÃO confere"), std::string::npos) << check.out;
    }
}

// A receipt is outside input: a name in it that is more than a file name is
// refused, and nothing is checked.
TEST(CliReceipt, AReceiptNamingAPathIsRefused) {
    ReceiptFixture fx(cleanSubmission());
    ASSERT_EQ(runCli(fx.args({"--comprovante", fx.receipt()})).status, 0);
    const std::string good = readFile(fx.receipt());
    // The receipt in a folder below the files: the file such a name would
    // reach is there, so only the refusal stops it.
    const std::string inner = fx.dir.file("sub");
    std::filesystem::create_directory(utf8Path(inner));
    writeBytes(fx.dir.file("x.dbf"), readFile(fx.activePath));
    // The absolute path, as JSON spells it.
    std::string absolute;
    for (const char c : std::filesystem::absolute(utf8Path(fx.activePath)).u8string()) {
        if (c == '\\') absolute += '\\';
        absolute += static_cast<char>(c);
    }
    for (const std::string& name : {std::string("..\\\\x.dbf"), std::string("../x.dbf"), absolute}) {
        SCOPED_TRACE(name);
        const std::string receipt = inner + "/comprovante.json";
        writeBytes(receipt, replacedOnce(good, "\"nome\": \"AT_SOB.DBF\"", "\"nome\": \"" + name + "\""));
        const Result check = runCli({"--conferir", receipt, "--catalogo", fx.dir.folder()});
        EXPECT_EQ(check.status, 3) << check.out << check.err;
        EXPECT_NE(check.err.find("não é um simples nome de arquivo"), std::string::npos) << check.err;
        EXPECT_NE(check.err.find("não foi possível conferir"), std::string::npos) << check.err;
    }
}

// No verdict, no receipt: an input that cannot be read leaves the file that
// was there as it was, and says why. An error a record raised is a verdict,
// and its receipt checks.
TEST(CliReceipt, OnlyAVerdictGetsAReceipt) {
    ReceiptFixture fx(cleanSubmission());
    writeBytes(fx.receipt(), "anterior");
    const Result missing = runCli({"--tipo", "0", "--ativos", fx.activePath, "--saidas", fx.dir.file("NADA.DBF"),
                                   "--catalogo", fx.dir.folder(), "--comprovante", fx.receipt()});
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(readFile(fx.receipt()), "anterior");
    EXPECT_NE(missing.err.find("qvd-critica: comprovante não gravado: um erro fora da crítica de um registro"),
              std::string::npos) << missing.err;
    // The run's error is still the last line.
    EXPECT_NE(missing.errLines().back().find("NADA.DBF"), std::string::npos) << missing.err;

    Submission s = cleanSubmission();
    s.active[1].first[1] = "1234567A901";  // a CPF whose check raises an error
    ReceiptFixture bad(s);
    const Result r = runCli(bad.args({"--comprovante", bad.receipt()}));
    ASSERT_EQ(r.status, 3) << r.err;
    const Json receipt = JsonParser::parse(readFile(bad.receipt()));
    EXPECT_EQ(receipt["veredito"]["resultado"].text, "erro");
    EXPECT_EQ(receipt["veredito"]["statusSaida"].integer(), 3);
    EXPECT_EQ(receipt["veredito"]["localErro"]["registro"].integer(), 2);
    EXPECT_TRUE(receipt["arquivos"]["saidas"].isNull());
    const Result check = runCli(bad.check());
    EXPECT_EQ(check.status, 0) << check.out << check.err;

    // A file that is gone cannot be checked.
    std::filesystem::remove(utf8Path(fx.activePath));
    ASSERT_EQ(runCli(fx.args({"--comprovante", fx.dir.file("c2.json")})).status, 3);
    ReceiptFixture gone(cleanSubmission());
    ASSERT_EQ(runCli(gone.args({"--comprovante", gone.receipt()})).status, 0);
    std::filesystem::remove(utf8Path(gone.exitsPath));
    const Result cannot = runCli(gone.check());
    EXPECT_EQ(cannot.status, 3) << cannot.out << cannot.err;
    EXPECT_NE(cannot.err.find("não foi possível conferir"), std::string::npos) << cannot.err;
}

// The check judges with the receipt's date: the year window of the dates
// moves with the clock, so another year may judge the same files otherwise.
TEST(CliReceipt, TheCheckJudgesWithTheReceiptsDate) {
    ReceiptFixture fx(cleanSubmission());
    ASSERT_EQ(runCli(fx.args({"--comprovante", fx.receipt()})).status, 0);
    const std::string good = readFile(fx.receipt());
    const Json receipt = JsonParser::parse(good);
    const std::string when = receipt["dataHora"].text;
    // Far enough back that the files' dates are outside its window.
    writeBytes(fx.receipt(), replacedOnce(good, "\"dataHora\": \"" + when, "\"dataHora\": \"1990" + when.substr(4)));
    const Result check = runCli(fx.check());
    EXPECT_EQ(check.status, 1) << check.out << check.err;
    EXPECT_NE(areaLine(check, "Veredito: DIFERENTE"), "") << check.out;
    EXPECT_NE(check.out.find("1990"), std::string::npos) << check.out;
}

TEST(CliReceipt, UsageAndClashes) {
    ReceiptFixture fx(cleanSubmission());
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--conferir", fx.receipt(), "--tipo", "0"},
             {"--conferir", fx.receipt(), "--json", "x.json"},
             {"--conferir", fx.receipt(), "--comprovante", "x.json"},
             {"--conferir", ""},
             fx.args({"--comprovante", "-", "--json", "-"}),
         }) {
        const Result r = runCli(args);
        EXPECT_EQ(r.status, 2) << r.err;
    }
    const Result clash = runCli(fx.args({"--comprovante", fx.activePath}));
    EXPECT_EQ(clash.status, 2) << clash.err;
    EXPECT_NE(clash.err.find("--comprovante"), std::string::npos) << clash.err;
    // On the standard output, in place of the report.
    const Result out = runCli(fx.args({"--comprovante", "-"}));
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(JsonParser::parse(out.out)["veredito"]["statusSaida"].integer(), 0);
}
