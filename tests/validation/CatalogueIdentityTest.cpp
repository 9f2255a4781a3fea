// What a result names its catalogue and its inputs by: the catalogue's
// digest (every byte, size and name of its three files, in the documented
// form anyone can recompute), its label beside it, and each input's SHA-256,
// made by the run of the very bytes it judged.
#include "base/Error.h"
#include "platform/ReadOnlyFile.h"
#include "platform/Sha256.h"
#include "tests/validation/Fixtures.h"
#include "rulebook/CatalogueIdentity.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace ledra::test {
namespace {

using platform::hexText;
using platform::sha256;
using validation::CatalogueIdentity;

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A catalogue folder the survival kind runs with.
void survivalCatalogue(RunFixture& fx) {
    fx.addTable("AT_SOB", atSobFields());
    fx.addTable("SA_SOB", saSobFields());
    auto& cpf = fx.rule("AT_SOB", "CPF");
    cpf.nulo = "0";
    cpf.zerosesq = "1";
    fx.writeCatalogue();
}

CatalogueIdentity identityOf(const RunFixture& fx) {
    return validation::catalogueIdentity(fx.dir.folder());
}

// The documented form: one line "<name> <size> <sha256>\n" per file, in the
// order tabelas.dbf, anexos.dbf, DadosOrn.DBF, hashed once more.
TEST(CatalogueIdentity, IsTheDigestOfTheDocumentedLines) {
    RunFixture fx;
    survivalCatalogue(fx);
    std::string lines;
    for (const char* name : {"tabelas.dbf", "anexos.dbf", "DadosOrn.DBF"}) {
        const std::string bytes = readFile(fx.dir.file(name));
        lines += std::string(name) + " " + std::to_string(bytes.size()) + " " + hexText(sha256(bytes)) + "\n";
    }
    const CatalogueIdentity id = identityOf(fx);
    EXPECT_EQ(hexText(id.digest), hexText(sha256(lines)));
    ASSERT_EQ(id.files.size(), 3u);
    EXPECT_EQ(id.files[2].name, "DadosOrn.DBF");
    EXPECT_EQ(id.files[2].size, readFile(fx.dir.file("DadosOrn.DBF")).size());
    EXPECT_FALSE(id.label);
}

// Stable for the same files; another for one byte, one byte more, or the
// bytes of two files swapped (a name binds its bytes); the label is no part
// of it.
TEST(CatalogueIdentity, ChangesWithEveryFileByteSizeAndNameButNotTheLabel) {
    RunFixture fx;
    survivalCatalogue(fx);
    const CatalogueIdentity base = identityOf(fx);
    EXPECT_EQ(identityOf(fx), base);

    writeText(fx.dir.file("VERSAO.TXT"), "2027.1\r\n");
    const CatalogueIdentity labelled = identityOf(fx);
    EXPECT_EQ(labelled.digest, base.digest);
    EXPECT_EQ(labelled.label, std::optional<std::string>("2027.1"));

    for (const char* name : {"tabelas.dbf", "anexos.dbf", "DadosOrn.DBF"}) {
        const std::string path = fx.dir.file(name);
        const std::string bytes = readFile(path);
        std::string changed = bytes;
        changed[changed.size() / 2] ^= 0x01;
        writeText(path, changed);
        EXPECT_NE(identityOf(fx).digest, base.digest) << name << ": one byte";
        writeText(path, bytes + "\x1A");
        EXPECT_NE(identityOf(fx).digest, base.digest) << name << ": one byte more";
        writeText(path, bytes);
        EXPECT_EQ(identityOf(fx).digest, base.digest) << name;
    }
    const std::string tabelas = readFile(fx.dir.file("tabelas.dbf"));
    const std::string anexos = readFile(fx.dir.file("anexos.dbf"));
    writeText(fx.dir.file("tabelas.dbf"), anexos);
    writeText(fx.dir.file("anexos.dbf"), tabelas);
    EXPECT_NE(identityOf(fx).digest, base.digest);
}

TEST(CatalogueIdentity, AFileThatCannotBeReadToItsEndIsTheReadersError) {
    RunFixture fx;
    survivalCatalogue(fx);
    std::filesystem::remove(fx.dir.file("anexos.dbf"));
    try {
        identityOf(fx);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("anexos.dbf"), std::string::npos) << e.what();
        EXPECT_TRUE(e.hasReason());
    }
    fx.writeCatalogue();
    platform::setReadFault({"tabelas.dbf", 100, EIO, -1});
    EXPECT_THROW(identityOf(fx), Error);
    platform::clearReadFault();
}

struct LabelCase {
    const char* name;
    std::optional<std::string> file;  // VERSAO.TXT's bytes; none: no file
    std::optional<std::string> label;
};

TEST(CatalogueIdentity, TheLabelIsTheFirstLineTrimmed) {
    const std::string longLine(100, 'x');
    const LabelCase cases[] = {
        {"none", std::nullopt, std::nullopt},
        {"crlf", "2027.1\r\n", "2027.1"},
        {"no line end", "2027.1", "2027.1"},
        {"blanks and an editor's mark", "\xEF\xBB\xBF  2027.1 \t\n", "2027.1"},
        {"later lines", "2027.1\nrevis\xE3o 2\n", "2027.1"},
        {"empty", "", std::nullopt},
        {"blank", "  \r\n", std::nullopt},
        {"accents kept", "cat\xE1logo 2027\r\n", "cat\xE1logo 2027"},
        {"controls shown", "a\x01" "b\n", "a?b"},
        {"long", longLine, std::string(validation::kCatalogueLabelMaxLength, 'x')},
    };
    for (const LabelCase& c : cases) {
        TempDir dir;
        if (c.file) writeText(dir.file("VERSAO.TXT"), *c.file);
        EXPECT_EQ(validation::readCatalogueLabel(dir.folder()), c.label) << c.name;
    }
    TempDir dir;
    std::filesystem::create_directory(dir.file("VERSAO.TXT"));
    EXPECT_THROW(validation::readCatalogueLabel(dir.folder()), Error);
}

TEST(CatalogueIdentity, ALabelToWriteIsOneShortLine) {
    for (const char* bad : {"", "   ", "2027\n1", "2027\t1", " 2027.1", "2027.1 "})
        EXPECT_NE(validation::catalogueLabelProblem(bad), "") << '"' << bad << '"';
    EXPECT_NE(validation::catalogueLabelProblem(std::string(validation::kCatalogueLabelMaxLength + 1, 'x')), "");
    for (const char* good : {"2027.1", "2027.1 revis\xE3o 2", "x"})
        EXPECT_EQ(validation::catalogueLabelProblem(good), "") << good;
    EXPECT_EQ(validation::catalogueLabelProblem(std::string(validation::kCatalogueLabelMaxLength, 'x')), "");
    EXPECT_EQ(validation::catalogueLabelFileText("2027.1"), "2027.1\r\n");
}

// --- the run ---------------------------------------------------------------

const std::vector<std::string> kGoodActive{"00001", "52998224725", "19800101", "20200101", "VGA", "M"};
const std::vector<std::string> kGoodExit{"00001", "19500101", "20250101", "20250105", "100", "M"};

std::vector<std::vector<std::string>> many(const std::vector<std::string>& record, int n) {
    return std::vector<std::vector<std::string>>(static_cast<std::size_t>(n), record);
}

// The run's identities are those of the files as they lie, however many
// threads walk them, and the report is the same with them or without.
TEST(RunIdentity, NamesTheCatalogueAndEachInputByTheBytesItJudged) {
    for (const int threads : {1, 4}) {
        RunFixture fx;
        survivalCatalogue(fx);
        writeText(fx.dir.file("VERSAO.TXT"), "2026.1\r\n");
        const auto at = fx.writeInput("AT_SOB.DBF", atSobFields(), many(kGoodActive, 3000));
        const auto sa = fx.writeInput("SA_SOB.DBF", saSobFields(), many(kGoodExit, 700));
        fx.threads = threads;
        fx.run(0, at, sa);
        const std::vector<std::string> plainReport = fx.host.lines;
        EXPECT_FALSE(fx.outcome.catalogue);
        ASSERT_TRUE(fx.outcome.active.input);
        EXPECT_FALSE(fx.outcome.active.input->sha256);
        EXPECT_EQ(fx.outcome.active.input->size, readFile(at).size());

        fx.hashes = true;
        fx.run(0, at, sa);
        EXPECT_EQ(fx.host.lines, plainReport) << threads;
        ASSERT_TRUE(fx.outcome.catalogue);
        EXPECT_EQ(*fx.outcome.catalogue, identityOf(fx));
        EXPECT_EQ(fx.outcome.catalogue->label, std::optional<std::string>("2026.1"));
        for (const auto& [f, path] : {std::pair{&fx.outcome.active, at}, std::pair{&fx.outcome.exits, sa}}) {
            ASSERT_TRUE(f->input) << path;
            const std::string bytes = readFile(path);
            EXPECT_EQ(f->input->baseName.text, path.substr(path.size() - 10));
            EXPECT_EQ(f->input->size, bytes.size());
            ASSERT_TRUE(f->input->sha256) << path;
            EXPECT_EQ(hexText(*f->input->sha256), hexText(sha256(bytes))) << path << ", " << threads << " threads";
        }
    }
}

// The exits file's pass begins at the run's start; a file put in its place
// before its turn is judged and hashed as the table then opens it, never by
// the bytes the early pass read.
TEST(RunIdentity, AnExitsFileReplacedBeforeItsTurnIsHashedAsItIsJudged) {
    RunFixture fx;
    survivalCatalogue(fx);
    fx.hashes = true;
    const auto at = fx.writeInput("AT_SOB.DBF", atSobFields(), many(kGoodActive, 3000));
    const auto sa = fx.writeInput("SA_SOB.DBF", saSobFields(), many(kGoodExit, 700));
    const auto other = fx.writeInput("OUTRO.DBF", saSobFields(), many(kGoodExit, 300));
    bool replaced = false;
    // While the active file is read: after the exits file's early open, before its table's.
    platform::setReadChange({"AT_SOB.DBF", 1, [&] {
                                 std::error_code ec;
                                 std::filesystem::rename(std::filesystem::u8path(other), std::filesystem::u8path(sa), ec);
                                 replaced = !ec;
                             }});
    fx.run(0, at, sa);
    platform::clearReadChange();
#ifndef _WIN32
    ASSERT_TRUE(replaced);
#endif
    // On Windows the early open keeps the rename out: the file stays as it was.
    EXPECT_EQ(fx.outcome.exits.records, replaced ? 300 : 700);
    ASSERT_TRUE(fx.outcome.exits.input && fx.outcome.exits.input->sha256);
    EXPECT_EQ(hexText(*fx.outcome.exits.input->sha256), hexText(sha256(readFile(sa))));
}

// The walk may stop early; the digest is still of every byte of the file.
TEST(RunIdentity, AWalkThatStopsEarlyStillHashesTheWholeFile) {
    RunFixture fx;
    survivalCatalogue(fx);
    fx.hashes = true;
    // A structure the catalogue refuses: no record is walked.
    const auto at = fx.writeInput("AT_SOB.DBF", {{"COD_EMP", 'C', 5}, {"OUTRO", 'C', 40}},
                                  many({"00001", "x"}, 5000));
    const auto sa = fx.writeInput("SA_SOB.DBF", saSobFields(), many(kGoodExit, 10));
    fx.run(0, at, sa);
    EXPECT_FALSE(fx.outcome.active.structureOk);
    ASSERT_TRUE(fx.outcome.active.input && fx.outcome.active.input->sha256);
    EXPECT_EQ(hexText(*fx.outcome.active.input->sha256), hexText(sha256(readFile(at))));
}

// An error a record's checks raise is a verdict on files read to their end:
// the file it came in keeps its digest. A read that fails leaves none.
TEST(RunIdentity, ARecordErrorKeepsTheDigestAReadFailureDoesNot) {
    for (const int threads : {1, 4}) {
        RunFixture fx;
        survivalCatalogue(fx);
        fx.hashes = true;
        fx.threads = threads;
        auto records = many(kGoodActive, 4000);
        records[3000] = {"00001", "1234567A901", "19800101", "20200101", "VGA", "M"};
        const auto at = fx.writeInput("AT_SOB.DBF", atSobFields(), records);
        EXPECT_THROW(fx.run(0, at, ""), Error);
        ASSERT_TRUE(fx.outcome.errorPlace) << threads;
        ASSERT_TRUE(fx.outcome.active.input && fx.outcome.active.input->sha256) << threads;
        EXPECT_EQ(hexText(*fx.outcome.active.input->sha256), hexText(sha256(readFile(at))));
    }
    RunFixture fx;
    survivalCatalogue(fx);
    fx.hashes = true;
    // Past the first read of records, and with no end byte for the open to
    // look at, so the file opens.
    const auto at = fx.writeInput("AT_SOB.DBF", atSobFields(), many(kGoodActive, 20000));
    const std::string bytes = readFile(at);
    ASSERT_EQ(bytes.back(), '\x1A');
    writeText(at, bytes.substr(0, bytes.size() - 1));
    platform::setReadFault({"AT_SOB.DBF", 600000, EIO, -1});
    EXPECT_THROW(fx.run(0, at, ""), Error);
    platform::clearReadFault();
    ASSERT_TRUE(fx.outcome.active.input);
    EXPECT_FALSE(fx.outcome.active.input->sha256);
}

// A catalogue file that cannot be read ends the run with the reader's error
// naming it, and leaves no identity.
TEST(RunIdentity, ACatalogueFileThatCannotBeReadLeavesNoIdentity) {
    RunFixture fx;
    survivalCatalogue(fx);
    fx.hashes = true;
    const auto at = fx.writeInput("AT_SOB.DBF", atSobFields(), many(kGoodActive, 10));
    platform::setReadFault({"anexos.dbf", 100, EIO, -1});
    try {
        fx.run(0, at, "");
        ADD_FAILURE() << "the run went on";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("anexos.dbf"), std::string::npos) << e.what();
    }
    platform::clearReadFault();
    EXPECT_FALSE(fx.outcome.catalogue);
}

} // namespace
} // namespace ledra::test
