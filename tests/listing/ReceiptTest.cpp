// The receipt of a run: which outcomes may have one, what it says, and how a
// check reads it back and sets it beside a new run's.
#include "base/Error.h"
#include "listing/Receipt.h"
#include "listing/ReceiptCheck.h"
#include "platform/ReadOnlyFile.h"
#include "platform/Sha256.h"
#include "tests/support/MiniJson.h"
#include "tests/validation/Fixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <string>

namespace ledra::test {
namespace {

using listing::compareReceipts;
using listing::parseReceipt;
using listing::receiptJson;
using listing::receiptPossible;
using listing::ReceiptError;
using listing::verdictStatus;

// One clean active record, its values in the order of atSobFields(). "VGA" and "M" are in the
// domain that Receipted sets up, so the tests make a finding by repeating this record with one
// value changed, such as "XXX" for "VGA".
const std::vector<std::string> kGoodActive{"00001", "52998224725", "19800101", "20200101", "VGA", "M"};
// The clean leaver's record, in the order of saSobFields(); its "100" and "M" are the domain's
// values for MOT_SAIDA and SEXO.
const std::vector<std::string> kGoodExit{"00001", "19500101", "20250101", "20250105", "100", "M"};

void writeText(const std::string& path, const std::string& text) {
    // Binary mode keeps "\r\n" and DBF bytes as given on every platform. The stream is a
    // temporary, so it is flushed and closed at the end of this statement and a run can read the
    // file straight after.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A run fixture with a small catalogue, digests on, and go() to run it. The outcome holds the
// latest run, so a test that compares two runs must keep the first one's receipt text before it
// calls go() again.
struct Receipted : RunFixture {
    Receipted() {
        addTable("AT_SOB", atSobFields());
        addTable("SA_SOB", saSobFields());
        rule("AT_SOB", "CPF").nulo = "0";
        rule("AT_SOB", "CPF").zerosesq = "1";
        // Each row gives table, field and an accepted value. The dominio settings below turn the
        // check on for these four fields; without them "XXX" in PRODUTO would raise no finding and
        // the status 1 cases would come out clean.
        domain = {{"AT_SOB", "PRODUTO", "VGA", ""}, {"AT_SOB", "SEXO", "M", ""}, {"SA_SOB", "MOT_SAIDA", "100", ""},
                  {"SA_SOB", "SEXO", "M", ""}};
        rule("AT_SOB", "PRODUTO").dominio = "1";
        rule("AT_SOB", "SEXO").dominio = "1";
        rule("SA_SOB", "MOT_SAIDA").dominio = "1";
        rule("SA_SOB", "SEXO").dominio = "1";
        // A receipt identifies its catalogue and inputs by digest, so without this
        // receiptPossible() refuses even a clean run, as the "sem resumos" case shows.
        hashes = true;
        writeCatalogue();
        // The line end belongs to the file and not to the label: the round-trip test expects
        // "2026.1" back.
        writeText(dir.file("VERSAO.TXT"), "2026.1\r\n");
    }
    // Runs, keeping the error that ended the run in the outcome.
    void go(const std::string& at, const std::string& sa, int kind = 0) {
        // Only Error is swallowed, so that a test can look at the outcome of a failed run. An
        // exception of another type still fails the test.
        try {
            run(kind, at, sa);
        } catch (const Error&) {
        }
    }
};

// Which runs reached a verdict, and the exit status each gives.
TEST(Receipt, OnlyARunThatReachedAVerdictHasOne) {
    // possible and status are checked for every row, because neither follows from the other:
    // status 3 occurs both with and without a receipt, and so does status 0.
    struct Case {
        const char* what;
        std::function<void(Receipted&)> make;
        bool possible;
        int status;
        const char* why;  // part of the reason, when none
    };
    const std::vector<Case> cases = {
        {"limpa",
         [](Receipted& fx) {
             // Both files match the catalogue and the domain, which gives the clean verdict and
             // status 0.
             fx.go(fx.writeInput("AT_SOB.DBF", atSobFields(), {kGoodActive}),
                   fx.writeInput("SA_SOB.DBF", saSobFields(), {kGoodExit}));
         },
         true, 0, ""},
        {"com ocorrências",
         [](Receipted& fx) {
             // "XXX" is not an accepted PRODUTO, so the run ends with a finding: status 1, and a
             // receipt all the same.
             fx.go(fx.writeInput("AT_SOB.DBF", atSobFields(), {{"00001", "52998224725", "19800101", "20200101", "XXX", "M"}}),
                   fx.writeInput("SA_SOB.DBF", saSobFields(), {kGoodExit}));
         },
         true, 1, ""},
        {"estrutura errada",
         [](Receipted& fx) {
             // The active table has OUTRO in place of the expected fields. A wrong structure is a
             // verdict on the file, not a failure of the run, so it gives status 1 and may have a
             // receipt.
             fx.go(fx.writeInput("AT_SOB.DBF", {{"COD_EMP", 'C', 5}, {"OUTRO", 'C', 4}}, {{"00001", "x"}}),
                   fx.writeInput("SA_SOB.DBF", saSobFields(), {kGoodExit}));
         },
         true, 1, ""},
        {"erro num registro",
         [](Receipted& fx) {
             // The letter in the CPF makes an error tied to one record. That raises the status to
             // 3 but leaves the verdict standing, unlike the next two cases, whose errors lie
             // outside any record.
             fx.go(fx.writeInput("AT_SOB.DBF", atSobFields(), {{"00001", "1234567A901", "19800101", "20200101", "VGA", "M"}}),
                   fx.writeInput("SA_SOB.DBF", saSobFields(), {kGoodExit}));
         },
         true, 3, ""},
        {"arquivo que não abre",
         [](Receipted& fx) { fx.go(fx.writeInput("AT_SOB.DBF", atSobFields(), {kGoodActive}), fx.dir.file("NADA.DBF")); },
         false, 3, "fora da crítica de um registro"},
        {"leitura que falha",
         [](Receipted& fx) {
             // The file has to reach past the fault at byte 600000. The values alone take 36 bytes
             // a record, so 20000 records give at least 720000 bytes.
             std::vector<std::vector<std::string>> many(20000, kGoodActive);
             const auto at = fx.writeInput("AT_SOB.DBF", atSobFields(), many);
             const std::string bytes = readFile(at);
             writeText(at, bytes.substr(0, bytes.size() - 1));
             // A record error after the failed read would keep a verdict: none here.
             platform::setReadFault({"AT_SOB.DBF", 600000, EIO, -1});
             // No exits file here, so the failed read of the active file is what ends the run. The
             // fault is set outside the fixture and matches by file name; left in place it would
             // also strike the later cases, which write an AT_SOB.DBF too.
             fx.go(at, "");
             platform::clearReadFault();
         },
         false, 3, "fora da crítica"},
        {"sem tipo", [](Receipted& fx) { fx.go("", "", -1); }, false, 2, "tipo"},
        {"sem resumos",
         [](Receipted& fx) {
             // Undoes the constructor's setting before the run. The data is clean, so the status
             // stays 0 while the receipt is refused for want of the catalogue's identity.
             fx.hashes = false;
             fx.go(fx.writeInput("AT_SOB.DBF", atSobFields(), {kGoodActive}),
                   fx.writeInput("SA_SOB.DBF", saSobFields(), {kGoodExit}));
         },
         false, 0, "identidade do catálogo"},
    };
    // A new fixture for each case keeps one run's outcome and settings, such as hashes = false,
    // out of the next.
    for (const auto& c : cases) {
        Receipted fx;
        c.make(fx);
        // The starting text must be gone afterwards: when a receipt is possible the reason has to
        // come back empty, which shows that receiptPossible() clears the string and does not
        // merely leave it alone.
        std::string why = "unset";
        EXPECT_EQ(receiptPossible(fx.outcome, &why), c.possible) << c.what << ": " << why;
        EXPECT_EQ(verdictStatus(fx.outcome), c.status) << c.what;
        if (c.possible) EXPECT_EQ(why, "") << c.what;
        else EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }
    // An input the run opened but did not hash to its end.
    Receipted fx;
    // A clean run that may have a receipt; the steps below spoil its outcome by hand, one
    // condition at a time.
    fx.go(fx.writeInput("AT_SOB.DBF", atSobFields(), {kGoodActive}), fx.writeInput("SA_SOB.DBF", saSobFields(), {kGoodExit}));
    ASSERT_TRUE(receiptPossible(fx.outcome));
    fx.outcome.exits.input->sha256.reset();
    std::string why;
    EXPECT_FALSE(receiptPossible(fx.outcome, &why));
    EXPECT_NE(why.find("não foi lido até o fim"), std::string::npos) << why;
    // A stop is no verdict either.
    fx.outcome.exits.input->sha256 = platform::Sha256Digest{};
    // The digest was put back on the line before, so the refusal that follows can come only from
    // the stop.
    fx.outcome.stopped = true;
    EXPECT_FALSE(receiptPossible(fx.outcome));
}

// What the receipt holds, read back by the check's own parser and by an
// independent one, and set beside itself.
TEST(Receipt, RoundTripsAndMatchesItself) {
    Receipted fx;
    // One clean record and one with a bad PRODUTO, which is where the two records, the "com
    // ocorrências" result and the status 1 expected below come from.
    const auto at = fx.writeInput("AT_SOB.DBF", atSobFields(), {kGoodActive, {"00001", "52998224725", "19800101", "20200101", "XXX", "M"}});
    const auto sa = fx.writeInput("SA_SOB.DBF", saSobFields(), {kGoodExit});
    fx.go(at, sa);
    ASSERT_TRUE(receiptPossible(fx.outcome));
    const std::string text = receiptJson(fx.outcome, fx.formats);

    const auto facts = parseReceipt(text);
    EXPECT_EQ(facts.kind, 0);
    EXPECT_EQ(facts.clock, fx.clock.now());
    EXPECT_EQ(facts.activeName, std::optional<std::string>("AT_SOB.DBF"));
    EXPECT_EQ(facts.exitsName, std::optional<std::string>("SA_SOB.DBF"));
    EXPECT_EQ(facts.catalogueLabel, std::optional<std::string>("2026.1"));
    EXPECT_EQ(facts.catalogueSha256, platform::hexText(fx.outcome.catalogue->digest));

    // JsonParser gives a number's digits as text, so the version, the counts and the status are
    // compared as strings.
    const Json doc = JsonParser::parse(text);
    EXPECT_EQ(doc["versaoDoComprovante"].text, "1");
    // The time comes from the fixture's clock, not the machine's, so it can be written out in full
    // here.
    EXPECT_EQ(doc["dataHora"].text, "2026-12-22T10:20:30");
    // Digest and size are worked out afresh from the bytes on disk, not taken from the outcome
    // that the receipt was written from.
    EXPECT_EQ(doc["arquivos"]["ativos"]["sha256"].text, platform::hexText(platform::sha256(readFile(at))));
    EXPECT_EQ(doc["arquivos"]["saidas"]["bytes"].text, std::to_string(readFile(sa).size()));
    EXPECT_EQ(doc["arquivos"]["ativos"]["registros"].text, "2");
    EXPECT_EQ(doc["veredito"]["resultado"].text, "com ocorrências");
    EXPECT_EQ(doc["veredito"]["statusSaida"].text, "1");
    EXPECT_EQ(doc["empresa"]["codigo"].text, "00001");

    for (const auto& area : compareReceipts(text, text)) EXPECT_TRUE(area.differences.empty()) << area.title;
    // Another desk's regional settings change no area.
    FormatSettings other;
    // The same outcome is written again with another date order and decimal sign. If a difference
    // in these settings counted, a receipt made on one desk would fail its check on another.
    other.shortDateFormat = "yyyy-mm-dd";
    other.decimalSeparator = '.';
    for (const auto& area : compareReceipts(text, receiptJson(fx.outcome, other)))
        EXPECT_TRUE(area.differences.empty()) << area.title;
}

// An upload's writer hashes the bytes as they come and knows the sender's
// name for them: the receipt takes both from it, and the digest only for the
// very bytes the run opened.
TEST(Receipt, AnInputsKnownDigestAndNameStandInForTheRunsOwn) {
    // The baseline: a run given no known digests, which therefore hashes both files itself.
    Receipted plain;
    const auto at = plain.writeInput("AT_SOB.DBF", atSobFields(), {kGoodActive});
    const auto sa = plain.writeInput("SA_SOB.DBF", saSobFields(), {kGoodExit});
    plain.go(at, sa);
    const std::string plainText = receiptJson(plain.outcome, plain.formats);
    const std::string atBytes = readFile(at), saBytes = readFile(sa);
    platform::Sha256Digest other{};
    // A digest that is plainly not the file's. If it turns up in a receipt, it was taken from
    // activeKnown; if the real one does, the run hashed the bytes.
    other.fill(0xAB);

    struct Case {
        const char* what;
        const char* name;
        std::int64_t sizeOff;  // the known size against the file's
        bool realDigest;
        const char* shownDigest;  // "real" or "other"
    };
    // The middle name differs from the file on disk, so that row proves the name comes from the
    // known input. The last row offers the false digest with a size one byte too large, and the
    // real digest must appear.
    const std::vector<Case> cases = {
        {"the same digest and name: the same receipt as the run's own pass", "AT_SOB.DBF", 0, true, "real"},
        {"the known digest is taken, not hashed again", "Envio de março.dbf", 0, false, "other"},
        {"a size the open disagrees with: the run hashes what it opened", "AT_SOB.DBF", 1, false, "real"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Receipted fx;
        const auto a = fx.writeInput("AT_SOB.DBF", atSobFields(), {kGoodActive});
        const auto s = fx.writeInput("SA_SOB.DBF", saSobFields(), {kGoodExit});
        // The sum is done in signed 64 bits so that sizeOff may be negative as well; an offset of
        // 1 claims one byte more than the file has. Both known inputs must be set before go().
        fx.activeKnown = validation::KnownInput{platform::FilePath::fromUtf8(c.name),
                                                static_cast<std::uint64_t>(static_cast<std::int64_t>(atBytes.size()) + c.sizeOff),
                                                c.realDigest ? platform::sha256(atBytes) : other};
        fx.exitsKnown = validation::KnownInput{platform::FilePath::fromUtf8("SA_SOB.DBF"), saBytes.size(),
                                               platform::sha256(saBytes)};
        fx.go(a, s);
        ASSERT_TRUE(receiptPossible(fx.outcome));
        const std::string text = receiptJson(fx.outcome, fx.formats);
        const Json doc = JsonParser::parse(text);
        EXPECT_EQ(doc["arquivos"]["ativos"]["nome"].text, c.name);
        EXPECT_EQ(doc["arquivos"]["ativos"]["sha256"].text,
                  platform::hexText(std::string(c.shownDigest) == "real" ? platform::sha256(atBytes) : other));
        // True for the first row alone, where name, size and digest all agree with the file. The
        // whole text can then be compared, since both fixtures' clocks give the same time.
        if (c.realDigest) {
            EXPECT_EQ(text, plainText);
        }
    }
}

// A changed count is named by its file, field and rule.
TEST(Receipt, ADifferentCountIsNamedByItsPlace) {
    Receipted fx;
    fx.go(fx.writeInput("AT_SOB.DBF", atSobFields(), {kGoodActive}), fx.writeInput("SA_SOB.DBF", saSobFields(), {kGoodExit}));
    // Kept as text because the second go() replaces the outcome. The two runs differ in one value,
    // PRODUTO "VGA" against "XXX".
    const std::string before = receiptJson(fx.outcome, fx.formats);
    fx.go(fx.writeInput("AT_SOB.DBF", atSobFields(), {{"00001", "52998224725", "19800101", "20200101", "XXX", "M"}}),
          fx.writeInput("SA_SOB.DBF", saSobFields(), {kGoodExit}));
    // The order of the arguments matters: the first is reported as "no comprovante", the second as
    // "agora".
    const auto areas = compareReceipts(before, receiptJson(fx.outcome, fx.formats));
    // The areas are read by position below, so a wrong count must end the test here and not index
    // past the end.
    ASSERT_EQ(areas.size(), 5u);
    EXPECT_FALSE(areas[0].differences.empty());  // the active file's bytes
    EXPECT_TRUE(areas[1].differences.empty());
    EXPECT_TRUE(areas[2].differences.empty());   // the catalogue
    ASSERT_FALSE(areas[3].differences.empty());  // the verdict
    EXPECT_NE(areas[3].differences[0].find("\"limpa\" no comprovante, \"com ocorrências\" agora"), std::string::npos)
        << areas[3].differences[0];
    // Exactly one count moves: both runs have one active record, and the new value adds one domain
    // error to PRODUTO, from 0 to 1.
    ASSERT_EQ(areas[4].differences.size(), 1u);
    EXPECT_EQ(areas[4].differences[0], "ativos.campos[PRODUTO].erroDom: 0 no comprovante, 1 agora");
}

TEST(Receipt, AReceiptNamesOnlyPlainFileNames) {
    // Backslashes and drive prefixes are refused on every platform, not just Windows, and
    // "C:x.dbf" shows that a colon is enough without a separator. The folder names "." and "..",
    // the empty name and a line break are refused too.
    for (const char* bad : {"..\\x.dbf", "../x.dbf", "/tmp/x.dbf", "C:\\x.dbf", "C:x.dbf", "a/b.dbf", "a\\b.dbf", "..",
                            ".", "", "x\ny.dbf", "\\\\servidor\\x.dbf"})
        EXPECT_FALSE(listing::plainFileName(bad)) << bad;
    // Spaces, accents and a dot inside the name are all allowed.
    for (const char* good : {"AT_SOB.DBF", "at sob.dbf", "Ações.dbf", "x.y.dbf"})
        EXPECT_TRUE(listing::plainFileName(good)) << good;
}

// A receipt is outside input: anything that is not one is refused with the
// reason, before any file is opened.
TEST(Receipt, WhatIsNoReceiptIsRefused) {
    Receipted fx;
    fx.go(fx.writeInput("AT_SOB.DBF", atSobFields(), {kGoodActive}), fx.writeInput("SA_SOB.DBF", saSobFields(), {kGoodExit}));
    const std::string good = receiptJson(fx.outcome, fx.formats);
    // Changes the first match in a good receipt, so each bad text has a single fault. The patterns
    // depend on the writer's exact spacing; if one is no longer found, the check here says so,
    // before the unchanged text is accepted further down.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const auto at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) s.replace(at, from.size(), to);
        return s;
    };
    struct Case {
        std::string text;
        const char* reason;
    };
    // "[1, 2]" is valid JSON but no object, and gets the same reason as broken text. The doubled
    // backslashes reach the parser as "..\\x.dbf" and decode to "..\x.dbf". The last row is
    // nothing but blanks, yet its reason is the size, so the limit has to be tested before the
    // parsing.
    const std::vector<Case> cases = {
        {"", "não é um documento JSON"},
        {"[1, 2]", "não é um documento JSON"},
        {good.substr(0, good.size() / 2), "não é um documento JSON"},
        {replaced("\"versaoDoComprovante\": 1", "\"versaoDoComprovante\": 2"), "versão 2"},
        {replaced("\"dataHora\": \"2026-12-22T10:20:30\"", "\"dataHora\": \"22/12/2026\""), "AAAA-MM-DD"},
        {replaced("\"dataHora\": \"2026-12-22T10:20:30\"", "\"dataHora\": 5"), "não é um texto"},
        {replaced("\"nome\": \"AT_SOB.DBF\"", "\"nome\": \"..\\\\x.dbf\""), "não é um simples nome"},
        {replaced("\"nome\": \"SA_SOB.DBF\"", "\"nome\": \"/etc/x.dbf\""), "não é um simples nome"},
        {replaced("\"veredito\"", "\"outro\""), "\"veredito\""},
        {std::string(listing::kMostReceiptBytes + 1, ' '), "KiB"},
    };
    // Only a ReceiptError counts as a refusal; any other exception fails the test. The text in the
    // failure message is cut to 200 bytes because one case is larger than the receipt limit.
    for (const auto& c : cases) {
        try {
            parseReceipt(c.text);
            ADD_FAILURE() << "accepted: " << c.text.substr(0, 200);
        } catch (const ReceiptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace ledra::test
