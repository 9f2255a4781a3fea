// A read that fails part-way is an error naming the file and the system's
// reason, never the end of the file: at the header, the first record,
// mid-file, in the exits file and in each catalogue file. The faults come
// from the file layer's own seam, so the run meets them exactly where a
// failing disk would put them.
#include "cli/Critica.h"
#include "dbf/DbfTable.h"
#include "dbf/DbfWriter.h"
#include "base/Error.h"
#include "fuzz/FuzzSupport.h"
#include "platform/ReadOnlyFile.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ledra::platform::ReadFault;
using ledra::test::linesOf;
using ledra::test::TempDir;

// A catalogue and a submission of clean-enough files, the active one large
// enough (about 3 MB) for a fault well inside it.
class Submission {
public:
    Submission() {
        ledra::fuzz::writeCatalogue(dir_.folder());
        ledra::fuzz::writeBytes(active(), ledra::fuzz::activeFile(0, 10000));
        ledra::fuzz::writeBytes(exits(), ledra::fuzz::exitsFile(0, 50));
    }
    ~Submission() { ledra::platform::clearReadFault(); }
    std::string folder() const { return dir_.folder(); }
    std::string active() const { return dir_.file("AT_SOB.DBF"); }
    std::string exits() const { return dir_.file("SA_SOB.DBF"); }

    struct Result {
        int status = -1;
        std::string out, err, json;
    };
    Result run() const {
        Result r;
        std::ostringstream out, err;
        r.status = ledra::cli::runCommandLine({"--tipo", "0", "--ativos", active(), "--saidas", exits(),
                                               "--catalogo", folder(), "--json", dir_.file("r.json")},
                                              out, err);
        r.out = out.str();
        r.err = err.str();
        r.json = ledra::test::readFile(dir_.file("r.json"));
        return r;
    }

private:
    TempDir dir_;
};

std::int64_t headerLengthOf(const std::string& path) {
    ledra::dbf::DbfTable t("tbDados");
    t.SetFileName(path);
    t.Open();
    return t.HeaderLength();
}

struct FaultCase {
    const char* name;
    const char* file;  // the file's name in the submission's folder
    enum Where { Header, FirstRecord, MidFile } where;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ReadFaultRun : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ReadFaultRun, EndsTheRunWithTheReadErrorNamingTheFileAndTheReason) {
    Submission s;
    const FaultCase& c = GetParam();
    const std::string path = s.folder() + c.file;
    const std::uint64_t at = c.where == FaultCase::Header        ? 0
                             : c.where == FaultCase::FirstRecord ? headerLengthOf(path)
                                                                 : std::filesystem::file_size(path) / 2;
    ledra::platform::setReadFault({path, at, EIO, -1});

    const auto r = s.run();
    EXPECT_EQ(r.status, 3);
    const auto err = linesOf(r.err);
    ASSERT_GE(err.size(), 2u) << r.err;
    EXPECT_EQ(err.back(), "DbfTable.Read: Read error \"" + path + "\"");
    EXPECT_EQ(err[err.size() - 2], "qvd-critica: motivo: Erro de entrada e sa\xC3\xAD""da");
    // No record count passes for the file's: the block of a file cut short
    // by the fault is never written.
    if (c.where == FaultCase::MidFile) {
        EXPECT_EQ(r.out.find("Total de Registros"), std::string::npos) << r.out;
    }

    const auto json = ledra::test::JsonParser::parse(r.json);
    EXPECT_FALSE(json["concluida"].boolean);
    EXPECT_EQ(json["erro"].text, "DbfTable.Read: Read error \"" + path + "\"");
    EXPECT_EQ(json["motivoErro"].text, "Erro de entrada e sa\xC3\xAD""da");
    EXPECT_EQ(json["statusSaida"].integer(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadFaultRun,
    ::testing::Values(FaultCase{"activeHeader", "AT_SOB.DBF", FaultCase::Header},
                      FaultCase{"activeFirstRecord", "AT_SOB.DBF", FaultCase::FirstRecord},
                      FaultCase{"activeMidFile", "AT_SOB.DBF", FaultCase::MidFile},
                      FaultCase{"exitsFirstRecord", "SA_SOB.DBF", FaultCase::FirstRecord},
                      FaultCase{"exitsHeader", "SA_SOB.DBF", FaultCase::Header},
                      FaultCase{"structureRules", "tabelas.dbf", FaultCase::FirstRecord},
                      FaultCase{"domainValues", "anexos.dbf", FaultCase::FirstRecord},
                      FaultCase{"companyList", "DadosOrn.DBF", FaultCase::FirstRecord},
                      FaultCase{"companyListHeader", "DadosOrn.DBF", FaultCase::Header}),
    [](const auto& p) { return std::string(p.param.name); });

// An interrupted read is tried again: the run is the clean one.
TEST(ReadFault, InterruptedReadsAreRetried) {
    Submission s;
    const auto clean = s.run();
    ledra::platform::setReadFault({s.active(), 0, EINTR, 5});
    const auto interrupted = s.run();
    EXPECT_EQ(interrupted.status, clean.status);
    EXPECT_EQ(interrupted.err, clean.err);
    EXPECT_EQ(linesOf(interrupted.out).size(), linesOf(clean.out).size());
    EXPECT_NE(clean.out.find("Total de Registros: 30000"), std::string::npos) << clean.out;
}

// A memo file that fails while a text is read from it ends the read with the
// same error, naming the memo file.
TEST(ReadFault, AFailingMemoFileIsAReadErrorToo) {
    TempDir dir;
    // dBase III: a 512-byte header block, then the text up to its end bytes.
    ledra::fuzz::writeBytes(dir.file("t.dbt"), std::string(512, '\0') + "um texto\x1A\x1A");
    ledra::dbf::DbfWriter w({{"OBS", 'M', 10}}, 0x83);
    w.addRecord({"1"});
    w.writeFile(dir.file("t.dbf"));
    ledra::dbf::DbfTable t("tbDados");
    t.SetFileName(dir.file("t.dbf"));
    ledra::platform::setReadFault({dir.file("t.dbt"), 512, EIO, -1});
    t.Open();
    try {
        t.Fields(0).AsString();
        ADD_FAILURE() << "the memo text was read";
    } catch (const ledra::Error& e) {
        EXPECT_EQ(std::string(e.what()), "DbfTable.Read: Read error \"" + dir.file("t.dbt") + "\"");
        EXPECT_EQ(std::string(e.reason()), "Erro de entrada e sa\xED""da");
    }
    ledra::platform::clearReadFault();
}

// The open error keeps its text and gains the system's reason.
TEST(ReadFault, AnOpenErrorCarriesTheSystemsReasonToo) {
    Submission s;
    ledra::fuzz::removeFile(s.exits());
    const auto r = s.run();
    EXPECT_EQ(r.status, 3);
    const auto err = linesOf(r.err);
    ASSERT_GE(err.size(), 2u);
    EXPECT_EQ(err.back(), "DbfTable.Open: Open error \"" + s.exits() + "\"");
    EXPECT_EQ(err[err.size() - 2], "qvd-critica: motivo: Arquivo ou pasta n\xC3\xA3o encontrado");
}

} // namespace
