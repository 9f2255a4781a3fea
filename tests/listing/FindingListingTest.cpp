/*
 * Feeds findings to a FindingListing that writes into a string stream, then checks the rows that
 * come out. Most tests build the findings by hand; the structure test lets a real run over a small
 * catalogue and table produce them, with the listing as its observer. JSON rows are parsed back
 * and compared by key, while CSV output is compared byte for byte, so column order, quoting and
 * line ends all count. Each listing has to be finished before its text is read, because the rows
 * for left-out findings and for a run's error come at that point. The last test covers a separate
 * function that words the place of an error.
 */
#include "listing/FindingListing.h"
#include "dbf/DbfWriter.h"
#include "tests/support/CatalogueWriter.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"
#include "validation/Run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using ledra::dbf::DbfWriter;
using ledra::dbf::FieldSpec;
using ledra::listing::FindingListing;
using ledra::listing::ListingFormat;
using ledra::test::Json;
using ledra::test::JsonParser;
using ledra::test::RecordingHost;
using ledra::test::RuleRow;
using ledra::test::TempDir;
using ledra::validation::Finding;
using ledra::validation::Rule;
using ledra::validation::Role;

// Fills only what the tests have in common, for the active file's table. Members that belong to
// one rule, such as the two lengths, the qualifier or the error text, are set by the caller before
// the finding is passed on.
Finding finding(Rule rule, std::int64_t record, std::string_view field, int position, std::string_view value = "") {
    Finding f;
    f.role = Role::Active;
    f.tableName = "AT_SOB";
    f.recordNumber = record;
    f.fieldName = field;
    f.fieldPosition = position;
    f.rule = rule;
    f.value = value;
    return f;
}

// Splitting at line feeds cannot cut a row in two, because JSON does not allow a raw line feed
// inside a string. The line end after the last row adds no empty element.
std::vector<Json> jsonLines(const std::string& text) {
    std::vector<Json> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) rows.push_back(JsonParser::parse(line));
    return rows;
}

// Only the last extension counts, in either letter case, and a bare "csv" is a name without an
// extension. Whatever is not .csv gets JSON lines, not just .jsonl.
TEST(ListingFormat, ByExtension) {
    EXPECT_EQ(ledra::listing::listingFormatFor("out.csv"), ListingFormat::Csv);
    EXPECT_EQ(ledra::listing::listingFormatFor("/x/OUT.CsV"), ListingFormat::Csv);
    EXPECT_EQ(ledra::listing::listingFormatFor("out.jsonl"), ListingFormat::JsonLines);
    EXPECT_EQ(ledra::listing::listingFormatFor("csv"), ListingFormat::JsonLines);
    EXPECT_EQ(ledra::listing::listingFormatFor("out.csv.txt"), ListingFormat::JsonLines);
}

TEST(FindingListing, CapsEachFieldAndRuleAndTellsHowManyWereLeftOut) {
    std::ostringstream out;
    FindingListing listing(out, ListingFormat::JsonLines, 2, 0);
    // With a limit of 2, records 1 and 2 get rows and records 3, 4 and 5 are only counted. The two
    // findings after the loop differ in rule or in field, so each starts a count of its own and is
    // written.
    for (int r = 1; r <= 5; ++r) listing.onFinding(finding(Rule::Null, r, "CPF", 2));
    listing.onFinding(finding(Rule::Cpf, 3, "CPF", 2, "52998224724"));  // same field, other rule
    listing.onFinding(finding(Rule::Null, 4, "SEXO", 6));               // same rule, other field
    listing.finish(std::nullopt);

    const auto rows = jsonLines(out.str());
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0]["registro"].integer(), 1);
    EXPECT_EQ(rows[1]["registro"].integer(), 2);
    EXPECT_EQ(rows[2]["regra"].text, "cpf");
    EXPECT_EQ(rows[2]["valor"].text, "52998224724");
    EXPECT_EQ(rows[3]["campo"].text, "SEXO");
    // The closing row stands for a field and rule rather than for one record, so its record is
    // null. It carries the count 5 - 2 = 3, and comes after the rows of all the findings.
    const Json& leftOut = rows[4];
    EXPECT_EQ(leftOut["regra"].text, "nulo");
    EXPECT_EQ(leftOut["campo"].text, "CPF");
    EXPECT_EQ(leftOut["posicao"].integer(), 2);
    EXPECT_EQ(leftOut["omitidas"].integer(), 3);
    EXPECT_TRUE(leftOut["registro"].isNull());
}

TEST(FindingListing, NoCapWhenLimitIsZero) {
    std::ostringstream out;
    FindingListing listing(out, ListingFormat::JsonLines, 0, 0);
    // 2500 findings of one field and rule go well past the limit of 1000 used in other tests. The
    // exact count also shows that no closing row is added when nothing was left out.
    for (int r = 1; r <= 2500; ++r) listing.onFinding(finding(Rule::Domain, r, "UF", 9, "XX"));
    listing.finish(std::nullopt);
    EXPECT_EQ(listing.rowsWritten(), 2500);
}

TEST(FindingListing, CsvQuotesAndConvertsValues) {
    std::ostringstream out;
    FindingListing listing(out, ListingFormat::Csv, 1000, 0);
    // Windows-1252: an accent, a comma, quotes and a byte the code page leaves undefined.
    Finding l = finding(Rule::Length, 7, "NOME", 3, "Jo\xE3o, \"Z\xE9\" \x81  ");
    // The lengths in the message are the ones set here, not measured from the value, which is 14
    // bytes long with its two trailing blanks. Those blanks must survive in the output.
    l.foundLength = 10;
    l.expectedLength = 12;
    listing.onFinding(l);
    Finding d = finding(Rule::Domain, 8, "TABUA", 10, "AT2000");
    // A domain finding with a qualifier names it at the end of its message as well as in its own
    // column. The spreadsheet test has the shorter wording, without one.
    d.qualifier = "X";
    listing.onFinding(d);
    listing.finish(std::nullopt);
    EXPECT_EQ(out.str(),
              "arquivo,tabela,registro,campo,posicao,regra,valor,qualificador,mensagem,omitidas\r\n"
              "ativos,AT_SOB,7,NOME,3,tamanho,\"Jo\xC3\xA3o, \"\"Z\xC3\xA9\"\" \xC2\x81  \",,"
              "\"Tamanho diferente do definido para o campo (tamanho 10, esperado 12)\",\r\n"
              "ativos,AT_SOB,8,TABUA,10,dominio,AT2000,X,"
              "Valor fora da lista de valores permitidos para o qualificador 'X',\r\n");
}

// The spreadsheet form: a UTF-8 byte order mark, then rows split on the list
// separator, a field quoted only where it holds that separator, a quote or a
// line end, every line ended by CR LF; the closing rows alike.
TEST(FindingListing, SpreadsheetFormBytesOnAwkwardValues) {
    struct Case {
        const char* value;  // Windows-1252, as in the record
        const char* written;
    } cases[] = {
        {"plain", "plain"},
        {"   ", "   "},
        {"", ""},
        {"a;b", "\"a;b\""},
        {";", "\";\""},
        {"1,5", "1,5"},
        {"\"", "\"\"\"\""},
        {"Jo\xE3o \"Z\xE9\"", "\"Jo\xC3\xA3o \"\"Z\xC3\xA9\"\"\""},
        {"l1\nl2", "\"l1\nl2\""},
        {"l1\r\nl2", "\"l1\r\nl2\""},
        {"cr\r", "\"cr\r\""},
        {"tab\t", "tab\t"},
        {"S\xC3O PAULO", "S\xC3\x83O PAULO"},
    };
    std::ostringstream out;
    FindingListing listing(out, ListingFormat::Csv, 2, 0, ledra::listing::CsvStyle::spreadsheet(';'));
    // The byte order mark is a literal of its own because the "a" that follows is a hexadecimal
    // digit and would otherwise be taken into the last escape.
    std::string expected =
        "\xEF\xBB\xBF" "arquivo;tabela;registro;campo;posicao;regra;valor;qualificador;mensagem;omitidas\r\n";
    int record = 0;
    for (const auto& c : cases) {
        ++record;
        // A field name of its own for each case keeps the limit of 2 out of play: all the cases
        // share the Domain rule, so under one name the third and later ones would be left out.
        const std::string field = "C" + std::to_string(record);
        listing.onFinding(finding(Rule::Domain, record, field, record, c.value));
        const std::string n = std::to_string(record);
        expected += "ativos;AT_SOB;" + n + ";" + field + ";" + n + ";dominio;" + c.written +
                    ";;Valor fora da lista de valores permitidos;\r\n";
    }
    Finding length = finding(Rule::Length, 20, "NOME", 3, "Ana");
    length.foundLength = 3;
    length.expectedLength = 12;
    listing.onFinding(length);
    expected += "ativos;AT_SOB;20;NOME;3;tamanho;Ana;;Tamanho diferente do definido para o campo "
                "(tamanho 3, esperado 12);\r\n";
    // Three findings against a limit of 2: records 21 and 22 get rows, and record 23 shows only as
    // the 1 in the closing row.
    for (int r = 21; r <= 23; ++r) listing.onFinding(finding(Rule::Null, r, "CPF", 2));
    expected += "ativos;AT_SOB;21;CPF;2;nulo;;;Campo obrigat\xC3\xB3rio nulo ou em branco;\r\n"
                "ativos;AT_SOB;22;CPF;2;nulo;;;Campo obrigat\xC3\xB3rio nulo ou em branco;\r\n";
    // The run's error text is Windows-1252 like the values, and is converted and quoted like them.
    // Its row comes before the one for left-out findings and fills only the rule and message
    // columns, since the error is tied to no file, record or field here.
    listing.finish(std::string("Arquivo \"x;y.DBF\" n\xE3o encontrado"));
    expected += ";;;;;erro_de_execucao;;;\"Erro que encerrou a cr\xC3\xADtica: Arquivo \"\"x;y.DBF\"\" "
                "n\xC3\xA3o encontrado\";\r\n"
                "ativos;AT_SOB;;CPF;2;nulo;;;1 ocorr\xC3\xAAncia omitida (limite de 2 por campo e regra);1\r\n";
    EXPECT_EQ(out.str(), expected);

    // A system that splits lists on "," gets its separator, and the BOM.
    std::ostringstream comma;
    // The same quoting rule with the other separator: in "1,5;2" it is now the comma that forces
    // the quotes, where the semicolon did before.
    FindingListing other(comma, ListingFormat::Csv, 0, 0, ledra::listing::CsvStyle::spreadsheet(','));
    other.onFinding(finding(Rule::Domain, 1, "UF", 9, "1,5;2"));
    other.finish(std::nullopt);
    EXPECT_EQ(comma.str(),
              "\xEF\xBB\xBF" "arquivo,tabela,registro,campo,posicao,regra,valor,qualificador,mensagem,omitidas\r\n"
              "ativos,AT_SOB,1,UF,9,dominio,\"1,5;2\",,Valor fora da lista de valores permitidos,\r\n");
}

TEST(FindingListing, RunErrorRowOnlyWhenTheRunDidNotGiveOne) {
    {
        std::ostringstream out;
        FindingListing listing(out, ListingFormat::JsonLines, 1000, 0);
        // No finding reported this error, so finish has to write its row. The message puts words
        // around the text, which is why the test searches for it instead of comparing the whole.
        listing.finish(std::string("'X' is not a valid integer value"));
        const auto rows = jsonLines(out.str());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["regra"].text, "erro_de_execucao");
        EXPECT_NE(rows[0]["mensagem"].text.find("'X' is not a valid integer value"), std::string::npos);
    }
    {
        std::ostringstream out;
        FindingListing listing(out, ListingFormat::JsonLines, 1000, 0);
        // Here the error arrives first as a finding, which knows the file and the record. The same
        // text given to finish must not add a second, poorer row. The empty field name comes out
        // as null, not as an empty string.
        Finding f = finding(Rule::RunError, 4, "", 0);
        f.role = Role::Exits;
        f.errorText = "Field 'PRODUTO' not found";
        listing.onFinding(f);
        listing.finish(std::string("Field 'PRODUTO' not found"));
        const auto rows = jsonLines(out.str());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["arquivo"].text, "saidas");
        EXPECT_EQ(rows[0]["registro"].integer(), 4);
        EXPECT_TRUE(rows[0]["campo"].isNull());
    }
}


// The listing's structure rows when a file has fewer fields than the
// catalogue speaks for: every catalogue field the file lacks and every file
// field no catalogue row covers gets its row, not only the first of them.
struct CatalogueField {
    const char* name;
    int size;
    int position;
};

// Writes the three tables into the run's catalogue folder. Each rule row has type "1", which is
// how the run words a 'C' field of the file, so in these cases only a size or a missing or extra
// field can cause a mismatch. The exits table gets a single fixed row.
void writeCatalogue(const TempDir& dir, const std::vector<CatalogueField>& active) {
    std::vector<RuleRow> rules;
    auto rule = [&](const char* table, const char* campo, int size, int position) {
        RuleRow r;
        r.tabela = table;
        r.campo = campo;
        r.tipo = "1";
        r.tamanho = std::to_string(size);
        r.nulo = "0";
        r.ordem = std::to_string(position);
        rules.push_back(r);
    };
    for (const auto& f : active) rule("AT_SOB", f.name, f.size, f.position);
    rule("SA_SOB", "COD_EMP", 5, 1);
    ledra::test::writeTabelas(dir.file("tabelas.dbf"), rules);
    ledra::test::writeAnexos(dir.file("anexos.dbf"), {});
    ledra::test::writeCompanies(dir.file("DadosOrn.DBF"), {{"00001", "Seguradora", "2023", "2023"}});
}

struct StructureRow {
    std::string field;
    std::int64_t position;
    std::string message;
};

// Runs the check on an active file with the given fields and one blank record, and returns only
// the structure rows of the listing. It also expects the host to have been told of the wrong
// structure, so a run that stopped for some other reason does not go unnoticed.
std::vector<StructureRow> structureRows(const std::vector<CatalogueField>& catalogue,
                                        const std::vector<FieldSpec>& fileFields) {
    TempDir dir;
    writeCatalogue(dir, catalogue);
    DbfWriter at(fileFields);
    at.addRecord(std::vector<std::string>(fileFields.size(), ""));
    at.writeFile(dir.file("AT_SOB.DBF"));

    std::ostringstream out;
    ledra::listing::FindingListing listing(out, ledra::listing::ListingFormat::JsonLines, 1000, 0);
    ledra::validation::RunInput input{0, dir.file("AT_SOB.DBF"), "", {}, {}};
    ledra::validation::RunEnvironment env;
    env.catalogFolder = dir.folder();
    // The run reports to the listing through this pointer, so the listing must outlive the run. It
    // is finished after the run returns and before the stream is read.
    env.observer = &listing;
    RecordingHost host;
    ledra::validation::executaCritica(input, env, host);
    listing.finish(std::nullopt);
    // An EXPECT and not an ASSERT, because GoogleTest's fatal assertions can be used only in
    // functions that return void.
    EXPECT_NE(std::find(host.lines.begin(), host.lines.end(), "Erro: estrutura incorreta na tabela AT_SOB"),
              host.lines.end());

    std::vector<StructureRow> rows;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
        const Json j = JsonParser::parse(line);
        if (j["regra"].text != "estrutura") continue;
        rows.push_back({j["campo"].text, j["posicao"].integer(), j["mensagem"].text});
    }
    return rows;
}

TEST(FindingListing, EveryStructureFieldThatDoesNotMatchHasItsRow) {
    struct Case {
        const char* what;
        std::vector<CatalogueField> catalogue;
        std::vector<FieldSpec> file;
        // Expected rows are in listing order: the catalogue's fields first, then the file's
        // uncovered ones. In the second case TABUA, at catalogue position 4, therefore precedes
        // EXTRA, whose 3 is its place in the file.
        std::vector<std::pair<std::string, std::int64_t>> expected;  // field, position
        // Runs parallel to the expected list and is read with the same index, so it needs one
        // entry for each expected row.
        std::vector<std::string> wording;                            // a piece of each row's message
    };
    const std::vector<Case> cases = {
        {"two trailing fields missing, one before them of the wrong size",
         {{"COD_EMP", 5, 1}, {"NOME", 20, 2}, {"SEXO", 1, 3}, {"TABUA", 8, 4}},
         {{"COD_EMP", 'C', 5}, {"NOME", 'C', 10}},
         {{"NOME", 2}, {"SEXO", 3}, {"TABUA", 4}},
         {"encontrado NOME tipo 1 tamanho 10", "ausente", "ausente"}},
        {"a field beyond the file's last and a file field no row covers",
         {{"COD_EMP", 5, 1}, {"NOME", 20, 2}, {"TABUA", 8, 4}},
         {{"COD_EMP", 'C', 5}, {"NOME", 'C', 20}, {"EXTRA", 'C', 3}},
         {{"TABUA", 4}, {"EXTRA", 3}},
         {"ausente", "inesperado EXTRA tipo 1 tamanho 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rows = structureRows(c.catalogue, c.file);
        // This has to be fatal: the loop indexes the expected lists by the rows found, and an
        // extra row would read past their end.
        ASSERT_EQ(rows.size(), c.expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].field, c.expected[i].first);
            EXPECT_EQ(rows[i].position, c.expected[i].second);
            EXPECT_NE(rows[i].message.find(c.wording[i]), std::string::npos) << rows[i].message;
        }
    }
}

} // namespace

namespace {

// The words of an error's place: what a terminal or a message box may show
// of a record's bytes, and where a long value is cut.
TEST(ErrorPlaceText, WordsThePlaceAndShowsTheValueSafely) {
    using ledra::validation::ErrorPlace;
    // Exactly the longest value shown whole. Adding "bc" makes 42 characters, of which the first
    // 40 are shown, followed by a note with both numbers.
    const std::string forty(40, 'a');
    struct Case {
        ErrorPlace place;
        std::string text;
    };
    // The expected texts are UTF-8, the places Windows-1252. Quotes and backslashes in a value get
    // a backslash, so an escape such as \x1B cannot be confused with the same characters stored in
    // the record. The value of control bytes is built with length 11 to keep its final zero byte.
    // Names such as "sa\xED" "das" are split because the "d" would otherwise join the escape.
    const Case cases[] = {
        {{Role::Active, "AT_SOB.DBF", 51, "CPF", "1234567A901"},
         "arquivo de ativos 'AT_SOB.DBF', registro 51, campo CPF, valor \"1234567A901\""},
        {{Role::Exits, "sa\xED" "das.dbf", 7, "MOT_SAIDA", "Jo\xE3o \"Z\" \\"},
         "arquivo de sa\xC3\xAD" "das 'sa\xC3\xAD" "das.dbf', registro 7, campo MOT_SAIDA, valor \"Jo\xC3\xA3o \\\"Z\\\" \\\\\""},
        // Bytes that act on a terminal, and the five Windows-1252 leaves undefined.
        {{Role::Active, "a.dbf", 1, "X", std::string("\x1B[2J\r\n\t\x7F\x81\x9D\0", 11)},
         "arquivo de ativos 'a.dbf', registro 1, campo X, valor \"\\x1B[2J\\x0D\\x0A\\x09\\x7F\\x81\\x9D\\x00\""},
        {{Role::Active, "a.dbf", 2, "NOME", forty}, "arquivo de ativos 'a.dbf', registro 2, campo NOME, valor \"" + forty + "\""},
        {{Role::Active, "a.dbf", 2, "NOME", forty + "bc"},
         "arquivo de ativos 'a.dbf', registro 2, campo NOME, valor \"" + forty + "\" (os primeiros 40 de 42 caracteres)"},
        // No one field raised it: the record alone.
        {{Role::Exits, "s.dbf", 9, "", ""}, "arquivo de sa\xC3\xAD" "das 's.dbf', registro 9"},
    };
    for (const Case& c : cases) EXPECT_EQ(ledra::listing::errorPlaceText(c.place), c.text) << c.text;
}

} // namespace
