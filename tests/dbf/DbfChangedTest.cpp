// A file another program changes while it is read: the records walked are
// the ones the file held at the open, and a change is the reader's error,
// never a shorter or longer walk. The changes come from the file layer's own
// seam, between two reads of records, as a program re-exporting the file
// would make them. On Windows the open keeps writers out, so there the
// change itself is refused and the walk is the whole file as opened.
#include "base/Error.h"
#include "dbf/DbfTable.h"
#include "dbf/DbfWriter.h"
#include "platform/ReadOnlyFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace ledra;
using ledra::test::TempDir;

namespace {

// Records of 100 bytes: a read of records brings in 2621 of them, so the
// file takes three reads.
constexpr int kRecords = 6000;
constexpr int kWidth = 99;
constexpr std::uint64_t kHeaderLength = 32 + 32 + 1;
constexpr std::uint64_t kSecondRead = kHeaderLength + std::uint64_t{dbf::DbfTable::ReadAheadSize / 100} * 100;

std::string tableBytes(int records, char fill) {
    dbf::DbfWriter w({{"NOME", 'C', kWidth}});
    // Without the end byte the open reads nothing past the header, so the
    // seam's moment is the second read of records.
    w.writeEofMarker = false;
    for (int i = 0; i < records; ++i) w.addRecord({std::string(kWidth, fill)});
    return w.bytes();
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct ChangeCase {
    const char* name;
    // What another program does to the file; false when the system refused it.
    bool (*change)(const std::filesystem::path& file);
    // Whether the walk itself meets the change (else only the check after it).
    bool walkMeetsIt;
    const char* reason;  // how the error's reason begins
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

bool cutInHalf(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2, ec);
    return !ec;
}

bool cutOneByte(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 1, ec);
    return !ec;
}

bool appendRecords(const std::filesystem::path& file) {
    std::ofstream f(file, std::ios::binary | std::ios::app);
    if (!f) return false;
    f << std::string(100 * 100, 'Z');
    return static_cast<bool>(f.flush());
}

bool replaceByRename(const std::filesystem::path& file) {
    const auto fresh = file.parent_path() / "novo.dbf";
    writeBytes(fresh, tableBytes(kRecords, 'B'));
    std::error_code ec;
    std::filesystem::rename(fresh, file, ec);
    return !ec;
}

bool rewriteInPlace(const std::filesystem::path& file) {
    // The same size, other bytes: only the write time tells.
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    if (!f) return false;
    f.seekp(-5, std::ios::end);
    f << "XXXXX";
    f.flush();
    std::error_code ec;
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(2), ec);
    return static_cast<bool>(f) && !ec;
}

class ChangedWhileRead : public ::testing::TestWithParam<ChangeCase> {
protected:
    void TearDown() override { platform::clearReadChange(); }
};

TEST_P(ChangedWhileRead, IsTheReadersErrorNeverAnotherCount) {
    const ChangeCase& c = GetParam();
    TempDir dir;
    const std::filesystem::path file = dir.path() / "AT_SOB.DBF";
    writeBytes(file, tableBytes(kRecords, 'A'));

    dbf::DbfTable t("tbDados", true);
    t.SetFileName(dir.file("AT_SOB.DBF"));
    bool changed = false;
    platform::setReadChange({"AT_SOB.DBF", kSecondRead, [&] { changed = c.change(file); }});
    t.Open();
    ASSERT_EQ(t.RecordCount(), kRecords);

    std::int64_t walked = 0;
    std::string error, reason;
    try {
        for (; !t.Eof(); t.Next()) {
            ++walked;
            // Bytes rewritten in place are read as they are now; anything
            // else reads as the file that was opened.
            if (c.change != rewriteInPlace) {
                ASSERT_EQ(t.Fields(0).AsString(), std::string(kWidth, 'A')) << "record " << t.RecNo();
            }
        }
        t.CheckUnchanged();
    } catch (const Error& e) {
        error = e.what();
        reason = e.reason();
    }

#ifdef _WIN32
    // Nobody writes a file this reader holds.
    EXPECT_FALSE(changed);
    EXPECT_EQ(error, "");
    EXPECT_EQ(walked, kRecords);
#else
    ASSERT_TRUE(changed);
    EXPECT_EQ(error, "DbfTable.Read: File \"" + dir.file("AT_SOB.DBF") + "\" changed while it was read");
    EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
    if (c.walkMeetsIt)
        EXPECT_LT(walked, kRecords);
    else
        EXPECT_EQ(walked, kRecords);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedWhileRead,
    ::testing::Values(
        ChangeCase{"cutInHalf", cutInHalf, true, "o arquivo diminuiu enquanto era lido: tinha 600065 bytes ao ser aberto e tem 300032 agora"},
        ChangeCase{"lastRecordCutShort", cutOneByte, true, "o arquivo diminuiu enquanto era lido"},
        ChangeCase{"recordsAppended", appendRecords, false, "o arquivo cresceu enquanto era lido: tinha 600065 bytes ao ser aberto e tem 610065 agora"},
        ChangeCase{"replacedByRename", replaceByRename, false, "outro arquivo tomou o lugar deste enquanto era lido"},
        ChangeCase{"rewrittenInPlace", rewriteInPlace, false, "o arquivo foi gravado por outro programa enquanto era lido"}),
    [](const auto& p) { return std::string(p.param.name); });

// A part of a table reads through its owner's file, so it too stops at the
// records the owner opened: the last part's "to the end" is that end.
TEST(ChangedWhileRead, APartNeverReadsPastTheRecordsOfTheOpen) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "AT_SOB.DBF";
    writeBytes(file, tableBytes(100, 'A'));
    dbf::DbfTable owner("tbDados", true);
    owner.SetFileName(dir.file("AT_SOB.DBF"));
    owner.Open();
    const bool grown = appendRecords(file);

    dbf::DbfTable part("tbDados");
    part.OpenPart(owner, 51, 0);
    std::int64_t last = 0;
    for (; !part.Eof(); part.Next()) last = part.RecNo();
    EXPECT_EQ(last, 100);
    // The part leaves the question to its owner, which answers it.
    EXPECT_NO_THROW(part.CheckUnchanged());
#ifdef _WIN32
    EXPECT_FALSE(grown);
    EXPECT_NO_THROW(owner.CheckUnchanged());
#else
    ASSERT_TRUE(grown);
    EXPECT_THROW(owner.CheckUnchanged(), Error);
#endif
}

TEST(ChangedWhileRead, AFileLeftAloneChecksClean) {
    TempDir dir;
    writeBytes(dir.path() / "AT_SOB.DBF", tableBytes(kRecords, 'A'));
    dbf::DbfTable t("tbDados", true);
    t.SetFileName(dir.file("AT_SOB.DBF"));
    t.Open();
    std::int64_t walked = 0;
    for (; !t.Eof(); t.Next()) ++walked;
    EXPECT_EQ(walked, kRecords);
    EXPECT_NO_THROW(t.CheckUnchanged());
}

// The file's own bytes, as a digest reads them: exactly those of the open,
// through its open file, whatever the file becomes (grown: never past the
// size at the open; cut: the reader's error, never a shorter file), and the
// same from a second thread while the cursor walks.
TEST(ChangedWhileRead, RawBytesAreTheFileAsOpened) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "AT_SOB.DBF";
    const std::string bytes = tableBytes(kRecords, 'A');
    writeBytes(file, bytes);
    dbf::DbfTable t("tbDados", true);
    t.SetFileName(dir.file("AT_SOB.DBF"));
    t.Open();
    ASSERT_EQ(t.SizeAtOpen(), bytes.size());
    const auto readAll = [&] {
        std::string got(bytes.size() + 100, '?');
        std::size_t at = 0;
        while (const std::size_t n = t.ReadRaw(at, got.data() + at, 4096)) at += n;
        got.resize(at);
        return got;
    };
    std::string beside;
    std::thread reader([&] { beside = readAll(); });
    for (; !t.Eof(); t.Next()) {}
    reader.join();
    EXPECT_TRUE(beside == bytes);
    EXPECT_EQ(t.ReadRaw(bytes.size(), beside.data(), 10), 0u);

    const bool grown = appendRecords(file);
#ifndef _WIN32
    ASSERT_TRUE(grown);
#endif
    (void)grown;
    EXPECT_TRUE(readAll() == bytes);
#ifndef _WIN32
    ASSERT_TRUE(cutInHalf(file));
    char c;
    EXPECT_THROW(t.ReadRaw(bytes.size() - 1, &c, 1), Error);
#endif
}

} // namespace
