// A file that another program cuts, grows or replaces while the run reads
// it gives no verdict: the run ends with the reader's error naming the file,
// the reason says what happened to it, and no count of its records is
// reported, whether the change comes while its records are walked (on one
// thread or several) or after the last one, in an input or in a catalogue
// file. The changes come from the file layer's own seam.
#include "cli/Critica.h"
#include "dbf/DbfTable.h"
#include "fuzz/FuzzSupport.h"
#include "platform/ReadOnlyFile.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ledra::test::linesOf;
using ledra::test::TempDir;

enum class Change { Cut, Grow, Replace };

struct ChangeCase {
    const char* name;
    const char* file;  // in the submission's folder
    Change change;
    int threads;
    const char* reason;  // how the reason line begins
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

// Where a change lands between two reads of records: the second read of a
// file of several, else the first read at or past the header.
std::uint64_t secondRead(const std::string& path) {
    ledra::dbf::DbfTable t("tbDados");
    t.SetFileName(path);
    t.Open();
    const std::uint64_t perRead = ledra::dbf::DbfTable::ReadAheadSize / t.RecordLength();
    const std::uint64_t header = static_cast<std::uint64_t>(t.HeaderLength());
    return static_cast<std::uint64_t>(t.RecordCount()) > perRead ? header + perRead * t.RecordLength() : header;
}

void change(Change how, const std::filesystem::path& file) {
    switch (how) {
    case Change::Cut:
        std::filesystem::resize_file(file, std::filesystem::file_size(file) * 2 / 3);
        break;
    case Change::Grow: {
        std::ofstream f(file, std::ios::binary | std::ios::app);
        f << std::string(4096, ' ');
        break;
    }
    case Change::Replace: {
        const auto fresh = file.parent_path() / "outro.tmp";
        std::filesystem::copy_file(file, fresh);
        std::filesystem::rename(fresh, file);
        break;
    }
    }
}

class ChangedFileRun : public ::testing::TestWithParam<ChangeCase> {
protected:
    void TearDown() override { ledra::platform::clearReadChange(); }
};

TEST_P(ChangedFileRun, EndsTheRunWithTheChangeNamingTheFileAndNoCountOfIt) {
    const ChangeCase& c = GetParam();
    TempDir dir;
    ledra::fuzz::writeCatalogue(dir.folder());
    const std::string active = dir.file("AT_SOB.DBF"), exits = dir.file("SA_SOB.DBF");
    ledra::fuzz::writeBytes(active, ledra::fuzz::activeFile(0, 10000));
    ledra::fuzz::writeBytes(exits, ledra::fuzz::exitsFile(0, 50));
    const std::string path = dir.file(c.file);
    bool changed = false;
    ledra::platform::setReadChange({path, secondRead(path), [&] {
                                        change(c.change, path);
                                        changed = true;
                                    }});

    std::ostringstream out, err;
    const int status = ledra::cli::runCommandLine(
        {"--tipo", "0", "--ativos", active, "--saidas", exits, "--catalogo", dir.folder(), "--json",
         dir.file("r.json"), "--threads", std::to_string(c.threads)},
        out, err);
    ASSERT_TRUE(changed);

    EXPECT_EQ(status, 3);
    const auto lines = linesOf(err.str());
    ASSERT_GE(lines.size(), 2u) << err.str();
    const std::string error = "DbfTable.Read: File \"" + path + "\" changed while it was read";
    EXPECT_EQ(lines.back(), error);
    EXPECT_EQ(lines[lines.size() - 2].rfind(std::string("qvd-critica: motivo: ") + c.reason, 0), 0u)
        << lines[lines.size() - 2];
    // The changed file's block, with its count, is never written.
    EXPECT_EQ(out.str().find("Arquivo: " + path), std::string::npos) << out.str();
    if (std::string(c.file) == "AT_SOB.DBF") {
        EXPECT_EQ(out.str().find("Total de Registros"), std::string::npos) << out.str();
    }

    const auto json = ledra::test::JsonParser::parse(ledra::test::readFile(dir.file("r.json")));
    EXPECT_FALSE(json["concluida"].boolean);
    EXPECT_EQ(json["erro"].text, error);
    EXPECT_EQ(json["statusSaida"].integer(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ChangedFileRun,
    ::testing::Values(
        ChangeCase{"activeCut", "AT_SOB.DBF", Change::Cut, 1, "o arquivo diminuiu enquanto era lido: tinha "},
        ChangeCase{"activeCutOnFourThreads", "AT_SOB.DBF", Change::Cut, 4, "o arquivo diminuiu"},
        ChangeCase{"activeGrown", "AT_SOB.DBF", Change::Grow, 1, "o arquivo cresceu enquanto era lido: tinha "},
        ChangeCase{"activeGrownOnFourThreads", "AT_SOB.DBF", Change::Grow, 4, "o arquivo cresceu"},
        ChangeCase{"activeReplaced", "AT_SOB.DBF", Change::Replace, 1, "outro arquivo tomou o lugar deste"},
        ChangeCase{"exitsCut", "SA_SOB.DBF", Change::Cut, 1, "o arquivo diminuiu"},
        ChangeCase{"exitsGrown", "SA_SOB.DBF", Change::Grow, 1, "o arquivo cresceu"},
        ChangeCase{"structureRulesGrown", "tabelas.dbf", Change::Grow, 1, "o arquivo cresceu"},
        ChangeCase{"domainValuesCut", "anexos.dbf", Change::Cut, 1, "o arquivo diminuiu"},
        ChangeCase{"companyListGrown", "DadosOrn.DBF", Change::Grow, 1, "o arquivo cresceu"},
        ChangeCase{"companyListReplaced", "DadosOrn.DBF", Change::Replace, 1, "outro arquivo tomou o lugar deste"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
