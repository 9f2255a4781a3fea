// A run only reads: whether it completes or ends by an error, every file it
// opened is left byte for byte as it was, with its modification time, no file
// appears beside them, no descriptor stays open and no lock stays held. A
// file that another process holds makes the run fail with the open error,
// and one cut short under the run ends its data there.
#include "fuzz/FuzzSupport.h"
#include "dbf/DbfTable.h"
#include "dbf/DbfWriter.h"
#include "base/Error.h"
#include "platform/Clock.h"
#include "tests/support/CatalogueWriter.h"
#include "tests/support/TestSupport.h"
#include "validation/Run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ledra::dbf::DbfWriter;
using ledra::test::RecordingHost;
using ledra::test::TempDir;

struct FileState {
    std::string bytes;
    std::int64_t mtimeNs = 0;
    bool operator==(const FileState&) const = default;
};

std::map<std::string, FileState> snapshot(const fs::path& root) {
    std::map<std::string, FileState> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        struct stat st {};
        ::stat(e.path().c_str(), &st);
        out[e.path().string()] = {ledra::test::readFile(e.path().string()),
                                  std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
    }
    return out;
}

int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

bool released(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// A catalogue folder and the two submission files of one kind.
class Submission {
public:
    explicit Submission(int kind = 0) : kind_(kind) {
        fs::create_directory(dir_.path() / "cat");
        ledra::fuzz::writeCatalogue(catalog());
        ledra::fuzz::writeBytes(active(), ledra::fuzz::activeFile(kind));
        ledra::fuzz::writeBytes(exits(), ledra::fuzz::exitsFile(kind));
    }
    std::string catalog() const { return dir_.file("cat/"); }
    std::string active() const { return dir_.file("AT_SOB.DBF"); }
    std::string exits() const { return dir_.file("SA_SOB.DBF"); }
    const fs::path& root() const { return dir_.path(); }
    int kind() const { return kind_; }

    struct Result {
        std::optional<std::string> error;
        RecordingHost host;
        ledra::validation::RunOutcome outcome;
    };
    Result run(std::string activePath = {}, std::string exitsPath = {}) const {
        Result r;
        r.error = runWith(r.host, r.outcome, activePath, exitsPath);
        return r;
    }
    std::optional<std::string> runWith(RecordingHost& host, ledra::validation::RunOutcome& outcome,
                                       std::string activePath = {}, std::string exitsPath = {}) const {
        ledra::validation::RunInput input;
        input.kind = kind_;
        input.activePath = activePath.empty() ? active() : activePath;
        input.exitsPath = exitsPath.empty() ? exits() : exitsPath;
        ledra::validation::RunEnvironment env;
        env.catalogFolder = catalog();
        env.formats = &formats_;
        env.clock = &clock_;
        try {
            ledra::validation::executaCritica(input, env, host, &outcome);
        } catch (const ledra::Error& e) {
            return std::string(e.what());
        }
        return std::nullopt;
    }

private:
    TempDir dir_;
    int kind_;
    ledra::FormatSettings formats_ = ledra::FormatSettings::brazilian();
    ledra::platform::FixedClock clock_{ledra::DateTime{{2025, 3, 14}, 9, 26, 53}};
};

// ---------------------------------------------------------------------------

struct RunCase {
    const char* name;
    // Spoils one file of the submission; returns the error text the run must
    // end with ("" completes, "*" any error), %s standing for a path it names.
    std::function<std::string(const Submission&, std::string& activePath, std::string& exitsPath)> setup;
};

std::vector<RunCase> runCases() {
    return {
        {"completes", [](const Submission&, std::string&, std::string&) { return std::string(); }},
        {"exitsFileMissing",
         [](const Submission& s, std::string&, std::string& exits) {
             exits = s.root().string() + "/nao_existe.dbf";
             return "DbfTable.Open: Open error \"" + exits + "\"";
         }},
        {"activeFileNotDbf",
         [](const Submission& s, std::string&, std::string&) {
             ledra::fuzz::writeBytes(s.active(), "COD_EMP;CPF\n00123;52998224725\n");
             return "DbfTable.Open: File \"" + s.active() + "\" is not DBF file";
         }},
        {"exitReasonNotANumberMidFile",
         [](const Submission& s, std::string&, std::string&) {
             // The second exit's reason starts with a letter: the run ends
             // with the exits table open at that record.
             DbfWriter w({{"COD_EMP", 'C', 5}, {"CPF", 'C', 11}, {"DATA_NASC", 'C', 8},
                          {"DAT_EVENTO", 'C', 8}, {"DATA_AVISO", 'C', 8}, {"MOT_SAIDA", 'C', 3},
                          {"SEXO", 'C', 1}, {"PRODUTO", 'C', 3}, {"VALOR", 'N', 12, 2}});
             w.addRecord({ledra::fuzz::kCompanyCode, "52998224725", "19700101", "20240315", "20240320",
                          "100", "M", "VGA", "1"});
             w.addRecord({ledra::fuzz::kCompanyCode, "52998224725", "19700101", "20240315", "20240320",
                          "A00", "M", "VGA", "1"});
             for (int i = 0; i < 100; ++i)
                 w.addRecord({ledra::fuzz::kCompanyCode, "52998224725", "19700101", "20240315",
                              "20240320", "100", "M", "VGA", "1"});
             ledra::fuzz::writeBytes(s.exits(), w.bytes());
             return std::string("*");
         }},
        {"companyListCodeNotText",
         [](const Submission& s, std::string&, std::string&) {
             DbfWriter w({{"COD_SEG", 'N', 5}, {"EMPRESA", 'C', 130}, {"INIVIG", 'C', 4}, {"FIMVIG", 'C', 4}});
             w.addRecord({"123", "Seguradora", "2024", "2024"});
             ledra::fuzz::writeBytes(s.catalog() + "DadosOrn.DBF", w.bytes());
             return std::string(
                 "tbDadosOrn: Type mismatch for field 'COD_SEG', expecting: String actual: Integer");
         }},
        {"domainFileLacksAColumn",
         [](const Submission& s, std::string&, std::string&) {
             std::vector<ledra::dbf::FieldSpec> columns = ledra::test::anexosColumns();
             columns.pop_back();  // no VALOR2
             DbfWriter w(columns);
             w.addRecord({"AT_SOB", "LEDRA", "SEXO", "M"});
             ledra::fuzz::writeBytes(s.catalog() + "anexos.dbf", w.bytes());
             return std::string("*");
         }},
    };
}

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class ReadOnlyRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(ReadOnlyRun, LeavesEveryFileAsItWasAndNothingOpen) {
    Submission s;
    std::string activePath, exitsPath;
    const std::string expected = GetParam().setup(s, activePath, exitsPath);
    const auto before = snapshot(s.root());
    const int descriptors = openDescriptors();

    const auto first = s.run(activePath, exitsPath);
    if (expected.empty()) {
        EXPECT_FALSE(first.error.has_value()) << *first.error;
        EXPECT_TRUE(first.outcome.completed);
    } else if (expected == "*") {
        EXPECT_TRUE(first.error.has_value());
    } else {
        EXPECT_EQ(first.error.value_or("(completed)"), expected);
    }

    EXPECT_EQ(openDescriptors(), descriptors) << "a descriptor stayed open";
    for (const auto& [path, state] : before) EXPECT_TRUE(released(path)) << path << " is still held";
    const auto after = snapshot(s.root());
    EXPECT_EQ(after.size(), before.size()) << "a file appeared";
    for (const auto& [path, state] : before) {
        const auto it = after.find(path);
        ASSERT_NE(it, after.end()) << path << " disappeared";
        EXPECT_EQ(it->second.bytes == state.bytes, true) << path << " changed";
        EXPECT_EQ(it->second.mtimeNs, state.mtimeNs) << path << " was touched";
    }

    // The next run opens everything afresh and ends the same way.
    const auto second = s.run(activePath, exitsPath);
    EXPECT_EQ(second.error, first.error);
    EXPECT_EQ(second.host.lines, first.host.lines);
    EXPECT_EQ(openDescriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(Runs, ReadOnlyRun, ::testing::ValuesIn(runCases()),
                         [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Another process holds one of the files the run reads.

class HeldByAnotherProcess {
public:
    // Forks a child that opens the file and takes its exclusive lock, and
    // waits until it has.
    explicit HeldByAnotherProcess(const std::string& path) {
        int ready[2], go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            const int fd = ::open(path.c_str(), O_RDONLY);
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            [[maybe_unused]] auto w = ::write(ready[1], &ok, 1);
            char c;
            [[maybe_unused]] auto r = ::read(go[0], &c, 1);  // until the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(go[0]);
        release_ = go[1];
        char ok = 'n';
        held_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~HeldByAnotherProcess() { release(); }
    bool held() const { return held_; }
    void release() {
        if (release_ >= 0) ::close(release_);
        release_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

TEST(HeldFile, EndsTheRunWithTheOpenErrorAndTheNextRunWorks) {
    Submission s;
    const std::vector<std::string> held = {s.active(), s.exits(), s.catalog() + "tabelas.dbf",
                                           s.catalog() + "anexos.dbf", s.catalog() + "DadosOrn.DBF"};
    const auto before = snapshot(s.root());
    for (const auto& path : held) {
        SCOPED_TRACE(path);
        HeldByAnotherProcess holder(path);
        ASSERT_TRUE(holder.held());
        const int descriptors = openDescriptors();
        const auto r = s.run();
        EXPECT_EQ(r.error.value_or("(completed)"), "DbfTable.Open: Open error \"" + path + "\"");
        EXPECT_EQ(openDescriptors(), descriptors);
        holder.release();
        const auto again = s.run();
        EXPECT_FALSE(again.error.has_value()) << *again.error;
    }
    EXPECT_EQ(snapshot(s.root()) == before, true) << "a file changed";
}

} // namespace

// ---------------------------------------------------------------------------
// The active file is cut short while the run reads it (the host does it when
// the run reports the file's structure passed, before its first record): the
// run ends with the reader's error once the records read ahead before the
// cut are walked, and the file gets no block and no count.

class CuttingHost : public RecordingHost {
public:
    std::string path;
    std::int64_t cutAt = 0;
    void setProgress(int position) override {
        RecordingHost::setProgress(position);
        if (position == 25) {
            ASSERT_EQ(::truncate(path.c_str(), cutAt), 0);
        }
    }
};

TEST(FileCutDuringTheRun, EndsTheRunWithoutACountOfTheFile) {
    Submission s;
    constexpr int kCopies = 2000;  // 8000 records, every fourth deleted
    ledra::fuzz::writeBytes(s.active(), ledra::fuzz::activeFile(0, kCopies));
    ledra::dbf::DbfTable probe("probe");
    probe.SetFileName(s.active());
    probe.Open();
    const std::int64_t header = probe.HeaderLength();
    const std::int64_t length = probe.RecordLength();
    ASSERT_EQ(probe.RecordCount(), 4 * kCopies);
    probe.Close();
    const std::int64_t whole = ledra::dbf::DbfTable::ReadAheadSize / length + 70;
    ASSERT_LT(whole, 4 * kCopies) << "the cut must fall past the first read";

    CuttingHost host;
    host.path = s.active();
    host.cutAt = header + whole * length + 30;  // 70 whole records past the first read, and part of one
    ledra::validation::RunOutcome outcome;
    const auto error = s.runWith(host, outcome);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "DbfTable.Read: File \"" + s.active() + "\" changed while it was read");
    EXPECT_FALSE(outcome.completed);
    EXPECT_FALSE(outcome.active.blockWritten);
    EXPECT_FALSE(outcome.exits.opened);
    for (const std::string& line : host.lines) EXPECT_EQ(line.find("Total de Registros"), std::string::npos) << line;
}
