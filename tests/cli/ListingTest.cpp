/*
 * Drives a findings listing through an in-memory stream and checks the rows it writes, as JSON
 * Lines and as CSV. A helper builds the findings, the tests feed them one at a time to onFinding
 * and then call finish, which adds the closing rows: the counts of findings held back by the cap,
 * and a run error that no finding has told yet. The output is read after finish for that reason.
 * JSON rows are parsed before they are compared, while CSV is compared byte for byte, which pins
 * quoting, line ends and the conversion to UTF-8.
 */
#include "listing/FindingListing.h"
#include "tests/cli/MiniJson.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using ledra::listing::FindingListing;
using ledra::listing::ListingFormat;
using ledra::test::Json;
using ledra::test::JsonParser;
using ledra::validation::Finding;
using ledra::validation::Rule;
using ledra::validation::Role;

// The tests pass string literals for field and value, so the text outlives the finding however its
// members hold it. Role, lengths, qualifier and error text are overwritten afterwards where a test
// needs others.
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

// Splits at line feeds, so a raw line break inside a value would cut one row into two pieces that
// do not parse. The line feed after the last row adds no empty row.
std::vector<Json> jsonLines(const std::string& text) {
    std::vector<Json> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) rows.push_back(JsonParser::parse(line));
    return rows;
}

TEST(ListingFormat, ByExtension) {
    EXPECT_EQ(ledra::listing::listingFormatFor("out.csv"), ListingFormat::Csv);
    EXPECT_EQ(ledra::listing::listingFormatFor("/x/OUT.CsV"), ListingFormat::Csv);
    EXPECT_EQ(ledra::listing::listingFormatFor("out.jsonl"), ListingFormat::JsonLines);
    EXPECT_EQ(ledra::listing::listingFormatFor("csv"), ListingFormat::JsonLines);
    EXPECT_EQ(ledra::listing::listingFormatFor("out.csv.txt"), ListingFormat::JsonLines);
}

// The cap of 2 is counted per pair of rule and field. Of the five Null findings on CPF, records 1
// and 2 are written and 3, 4 and 5 are only counted, hence omitidas 3. The other two findings
// start counts of their own, which gives 2 + 1 + 1 rows and one closing row.
TEST(FindingListing, CapsEachFieldAndRuleAndTellsHowManyWereLeftOut) {
    std::ostringstream out;
    FindingListing listing(out, ListingFormat::JsonLines, 2, 0);
    for (int r = 1; r <= 5; ++r) listing.onFinding(finding(Rule::Null, r, "CPF", 2));
    listing.onFinding(finding(Rule::Cpf, 3, "CPF", 2, "52998224724"));  // same field, other rule
    listing.onFinding(finding(Rule::Null, 4, "SEXO", 6));               // same rule, other field
    listing.finish(std::nullopt);

    const auto rows = jsonLines(out.str());
    // Stops the test here on a wrong count, since the lines below index rows up to 4.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0]["registro"].integer(), 1);
    EXPECT_EQ(rows[1]["registro"].integer(), 2);
    EXPECT_EQ(rows[2]["regra"].text, "cpf");
    EXPECT_EQ(rows[2]["valor"].text, "52998224724");
    EXPECT_EQ(rows[3]["campo"].text, "SEXO");
    const Json& leftOut = rows[4];
    EXPECT_EQ(leftOut["regra"].text, "nulo");
    EXPECT_EQ(leftOut["campo"].text, "CPF");
    EXPECT_EQ(leftOut["posicao"].integer(), 2);
    EXPECT_EQ(leftOut["omitidas"].integer(), 3);
    // The closing row stands for several records, so it names none.
    EXPECT_TRUE(leftOut["registro"].isNull());
}

TEST(FindingListing, NoCapWhenLimitIsZero) {
    std::ostringstream out;
    FindingListing listing(out, ListingFormat::JsonLines, 0, 0);
    // 2500 findings on one rule and field would be cut by a cap of any smaller size, and a 0 taken
    // as a cap would write none.
    for (int r = 1; r <= 2500; ++r) listing.onFinding(finding(Rule::Domain, r, "UF", 9, "XX"));
    listing.finish(std::nullopt);
    EXPECT_EQ(listing.rowsWritten(), 2500);
}

TEST(FindingListing, CsvQuotesAndConvertsValues) {
    std::ostringstream out;
    FindingListing listing(out, ListingFormat::Csv, 1000, 0);
    // Windows-1252: an accent, a comma, quotes and a byte the code page leaves undefined.
    Finding l = finding(Rule::Length, 7, "NOME", 3, "Jo\xE3o, \"Z\xE9\" \x81  ");
    // The two lengths have no column of their own; they show up inside the message text.
    l.foundLength = 10;
    l.expectedLength = 12;
    listing.onFinding(l);
    Finding d = finding(Rule::Domain, 8, "TABUA", 10, "AT2000");
    // The qualifier fills its own column and also changes the message, which then names it.
    d.qualifier = "X";
    listing.onFinding(d);
    listing.finish(std::nullopt);
    // In the first value E3 becomes C3 A3, E9 becomes C3 A9 and the undefined 81 becomes C2 81,
    // while the trailing blanks stay. Findings leave omitidas empty, so both rows end in a comma.
    EXPECT_EQ(out.str(),
              "arquivo,tabela,registro,campo,posicao,regra,valor,qualificador,mensagem,omitidas\r\n"
              "ativos,AT_SOB,7,NOME,3,tamanho,\"Jo\xC3\xA3o, \"\"Z\xC3\xA9\"\" \xC2\x81  \",,"
              "\"Tamanho diferente do definido para o campo (tamanho 10, esperado 12)\",\r\n"
              "ativos,AT_SOB,8,TABUA,10,dominio,AT2000,X,"
              "Valor fora da lista de valores permitidos para o qualificador 'X',\r\n");
}

TEST(FindingListing, RunErrorRowOnlyWhenTheRunDidNotGiveOne) {
    {
        std::ostringstream out;
        FindingListing listing(out, ListingFormat::JsonLines, 1000, 0);
        // No finding came before, so finish has to build the error row from this text alone.
        listing.finish(std::string("'X' is not a valid integer value"));
        const auto rows = jsonLines(out.str());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["regra"].text, "erro_de_execucao");
        EXPECT_NE(rows[0]["mensagem"].text.find("'X' is not a valid integer value"), std::string::npos);
    }
    {
        std::ostringstream out;
        FindingListing listing(out, ListingFormat::JsonLines, 1000, 0);
        Finding f = finding(Rule::RunError, 4, "", 0);
        f.role = Role::Exits;
        f.errorText = "Field 'PRODUTO' not found";
        listing.onFinding(f);
        // The same error already went out as a finding with its record number; a second row here
        // would report it twice.
        listing.finish(std::string("Field 'PRODUTO' not found"));
        const auto rows = jsonLines(out.str());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["arquivo"].text, "saidas");
        EXPECT_EQ(rows[0]["registro"].integer(), 4);
        EXPECT_TRUE(rows[0]["campo"].isNull());
    }
}

} // namespace
