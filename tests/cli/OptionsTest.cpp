/*
 * Checks how command-line arguments become an Options value, which argument lists are refused with
 * UsageError, and what the help text must contain. Most tests send a brace-written argument list
 * through the local parse helper and then read the resulting fields or the ToStdout queries.
 * Refusals are tested from tables of bad lists, and two rules also have their exact message
 * pinned. The tests share no state, so they can run in any order.
 */
#include "cli/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ledra::cli::Options;
using ledra::cli::parseKind;
using ledra::cli::parseOptions;
using ledra::cli::UsageError;

Options parse(std::vector<std::string> args) { return parseOptions(args); }

// An empty optional marks a text that must be refused. The whole text has to match: "mort",
// "renda3", "00" and a trailing blank all fail, while letter case is ignored, even for the
// accented letter (bytes C3 AA and C3 8A). The hex escapes end correctly because the n or N after
// them is not a hex digit.
TEST(KindNames, EverySpellingOfEachKind) {
    struct Case {
        const char* text;
        std::optional<int> kind;
    } cases[] = {
        {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3},
        {"sobrevivencia", 0}, {"Sobreviv\xC3\xAAncia", 0}, {"SOBREVIV\xC3\x8ANCIA", 0}, {"sObReViVeNcIa", 0},
        {"morte", 1}, {"MORTE", 1}, {"invalidez", 2}, {"Invalidez", 2}, {"renda", 3}, {"RENDA", 3},
        {"4", std::nullopt}, {"-1", std::nullopt}, {"00", std::nullopt}, {"", std::nullopt},
        {"sobrevivência ", std::nullopt}, {"mort", std::nullopt}, {"renda3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseKind(c.text), c.kind) << c.text;
}

TEST(ParseOptions, ValuesInBothForms) {
    // Mixes "--name value" with "--name=value" in one call. The limit of 0 is the lowest accepted
    // value, and it is allowed here because --detalhes is also present.
    const Options o = parse({"--tipo", "morte", "--ativos=/a b/AT.DBF", "--saidas", " SA.DBF ", "--catalogo=/cat",
                             "--relatorio", "r.txt", "--detalhes", "d.csv", "--limite-detalhes", "0", "--json", "s.json"});
    EXPECT_EQ(o.kind, 1);
    EXPECT_EQ(o.activePath, "/a b/AT.DBF");
    EXPECT_EQ(o.exitsPath, " SA.DBF ");  // kept exactly: the run decides what blanks mean
    EXPECT_EQ(o.catalogFolder, "/cat");
    EXPECT_EQ(o.reportFile, "r.txt");
    EXPECT_EQ(o.detailsFile, "d.csv");
    EXPECT_EQ(o.detailsLimit, 0);
    EXPECT_EQ(o.jsonFile, "s.json");
    EXPECT_FALSE(o.help);
}

TEST(ParseOptions, Defaults) {
    const Options o = parse({});
    // An empty argument list parses without error; -1 lies outside the valid kinds 0 to 3, so it
    // shows that none was chosen.
    EXPECT_EQ(o.kind, -1);
    EXPECT_EQ(o.detailsLimit, 1000);
    EXPECT_FALSE(o.catalogFolder || o.reportFile || o.detailsFile || o.jsonFile);
    EXPECT_TRUE(parse({"-h"}).help);
    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_TRUE(parse({"--version"}).version);
    EXPECT_FALSE(parse({"--detalhes", "d.csv"}).detailsToStdout());
    EXPECT_TRUE(parse({"--detalhes", "-", "--limite-detalhes", "3"}).detailsToStdout());
}

TEST(ParseOptions, UsageErrors) {
    // Each row needs at least one argument, because the failure label below reads args.front().
    // The twenty-digit limit exceeds even an unsigned 64-bit integer, whose maximum is about
    // 1.8e19, so it covers overflow rather than bad syntax.
    const std::vector<std::vector<std::string>> bad = {
        {"--tipo"},                      // value missing
        {"--tipo", "5"},
        {"--tipo=vida"},
        {"--ativos"},
        {"--limite-detalhes", "-1"},
        {"--limite-detalhes", "10x"},
        {"--limite-detalhes", ""},
        {"--limite-detalhes", "99999999999999999999"},
        {"--json="},                     // an output file needs a name
        {"--relatorio", ""},
        {"--help=yes"},
        {"--verbose"},
        {"-t", "0"},
        {"AT_SOB.DBF"},                  // stray argument
        {"--tipo", "0", "--tipo", "1"},  // given twice, in either form
        {"--ativos", "a", "--ativos=a"},
        {"-h", "--help"},
        {"--limite-detalhes", "5"},      // caps a listing not asked for
        {"--limite-detalhes", "5", "--json", "s.json"},
        // The standard output takes one output at most.
        {"--relatorio", "-", "--json", "-"},
        {"--detalhes=-", "--json", "-"},
        {"--relatorio=-", "--detalhes", "-"},
    };
    for (const auto& args : bad) {
        EXPECT_THROW(parseOptions(args), UsageError) << args.front();
    }
}

// --planilha lays out a CSV listing; given anywhere else it would change
// nothing, so it is refused, with the one message that says where it goes.
TEST(ParseOptions, SpreadsheetFormOnlyWithACsvListing) {
    EXPECT_FALSE(parse({"--detalhes", "d.csv"}).spreadsheet);
    EXPECT_TRUE(parse({"--planilha", "--detalhes", "d.csv"}).spreadsheet);
    // The extension is matched without regard to case, and the flag may come before or after the
    // listing it applies to.
    EXPECT_TRUE(parse({"--detalhes=D.CSV", "--planilha"}).spreadsheet);
    const std::vector<std::vector<std::string>> bad = {
        {"--planilha"},
        {"--planilha", "--relatorio", "r.csv"},
        {"--planilha", "--detalhes", "d.jsonl"},
        {"--planilha", "--detalhes", "-"},  // the standard output gets JSON Lines
        {"--planilha", "--json", "s.csv"},
    };
    for (const auto& args : bad) {
        // EXPECT_THROW would check only the type, so the exception is caught here to compare its
        // text. ADD_FAILURE reports a list that was wrongly accepted, and the loop still goes on
        // to the next one.
        try {
            parse(args);
            ADD_FAILURE() << args.back();
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()), "a opção --planilha só vale com --detalhes ARQUIVO.csv") << args.back();
        }
    }
    // Both lists include a valid CSV listing, so the refusal must come from the value given to the
    // flag or from its repetition.
    EXPECT_THROW(parse({"--planilha=sim", "--detalhes", "d.csv"}), UsageError);
    EXPECT_THROW(parse({"--planilha", "--planilha", "--detalhes", "d.csv"}), UsageError);
}

// "-" names the standard output for each output option, and one of them only.
TEST(ParseOptions, TheStandardOutputForAnyOneOutput) {
    struct Case {
        std::vector<std::string> args;
        bool report, details, json;
    };
    // "./-" is an ordinary file path: only the bare "-" selects the standard output, so the third
    // row has just one such output and is accepted.
    const Case cases[] = {
        {{"--relatorio", "-"}, true, false, false},
        {{"--detalhes=-", "--relatorio", "r.txt"}, false, true, false},
        {{"--json", "-", "--detalhes", "d.csv", "--relatorio", "./-"}, false, false, true},
        {{"--json", "s.json"}, false, false, false},
        {{"--comprovante", "-"}, false, false, false},
    };
    for (const Case& c : cases) {
        const Options o = parse(c.args);
        EXPECT_EQ(o.reportToStdout(), c.report) << c.args.front();
        EXPECT_EQ(o.detailsToStdout(), c.details) << c.args.front();
        EXPECT_EQ(o.jsonToStdout(), c.json) << c.args.front();
        // The table has no receipt column, so that term is read from the parsed options. For
        // "--json s.json" the three columns are false, and anyToStdout must then equal
        // receiptToStdout.
        EXPECT_EQ(o.anyToStdout(), c.report || c.details || c.json || o.receiptToStdout()) << c.args.front();
    }
    try {
        parse({"--relatorio", "-", "--json=-"});
        ADD_FAILURE();
    } catch (const UsageError& e) {
        EXPECT_EQ(std::string(e.what()), "só uma das opções --relatorio, --detalhes, --json e --comprovante pode ser - (a saída padrão)");
    }
}

TEST(HelpText, ListsEveryOptionOfTheTable) {
    const std::string help = ledra::cli::helpText();
    // Walking the parser's own table means an option added there fails this test until the help
    // text mentions it.
    for (const auto& option : ledra::cli::optionTable()) {
        EXPECT_NE(help.find(option.name), std::string::npos) << option.name;
        // valueName is null for an option without a value, and appending a null pointer to a
        // string would be undefined. Otherwise the name and value must appear separated by exactly
        // one space.
        if (option.valueName) {
            EXPECT_NE(help.find(std::string(option.name) + " " + option.valueName), std::string::npos) << option.name;
        }
    }
    // The blanks on both sides keep a short number from matching inside a longer one: "  1  " is
    // not found in "  130  ".
    for (const char* status : {"  0  ", "  1  ", "  2  ", "  3  ", "  130  ", "  143  ", "  129  "})
        EXPECT_NE(help.find(status), std::string::npos) << status;
}

} // namespace
