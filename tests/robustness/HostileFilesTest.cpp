// Files made to break a reader: cut-short headers, lying lengths, fields
// past their record, memo pointers past their memo file, a file that shrinks
// under an open table, a file past 4 GiB. Whatever the reader makes of them,
// it must end in a ledra::Error or in values taken only from the file's own
// bytes, and it must let go of the file either way.
#include "dbf/DbfTable.h"
#include "dbf/DbfWriter.h"
#include "base/Error.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using ledra::Error;
using ledra::dbf::DbfTable;
using ledra::dbf::DbfWriter;
using ledra::dbf::FieldSpec;
using ledra::test::TempDir;

void writeFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// True when nobody holds the file: an exclusive lock of our own is granted.
bool released(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return true;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// The open's failure text, or nothing when the table opened.
std::optional<std::string> openError(DbfTable& t) {
    try {
        t.Open();
        return std::nullopt;
    } catch (const Error& e) {
        return std::string(e.what());
    }
}

// Every field's text of every visible record, one string per record with
// the fields separated by '|'.
std::vector<std::string> walk(DbfTable& t) {
    std::vector<std::string> out;
    for (; !t.Eof(); t.Next()) {
        std::string rec;
        for (int i = 0; i < t.FieldCount(); ++i) {
            if (i) rec += '|';
            rec += t.Fields(i).AsString();
            (void)t.Fields(i).AsVariant();
            (void)t.Fields(i).IsNull();
        }
        out.push_back(rec);
    }
    return out;
}

std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// ---------------------------------------------------------------------------
// Headers and descriptors that lie or stop short. Fixed texts where there is
// one; elsewhere any ledra::Error, or an open table whose walk stays inside
// the file. The file is released in every case.

struct HostileHeader {
    const char* name;
    std::string bytes;
    // "" accepts an open or any failure; otherwise the failure text, with
    // %s standing for the path.
    const char* failure;
};

void PrintTo(const HostileHeader& c, std::ostream* os) { *os << c.name; }

std::vector<HostileHeader> hostileHeaders() {
    DbfWriter two({{"A", 'C', 5}, {"B", 'N', 4}});
    for (int i = 0; i < 3; ++i) two.addRecord({"r" + std::to_string(i), std::to_string(i)});
    const std::string good = two.bytes();

    auto withRecordLength = [&](unsigned n) {
        DbfWriter w = two;
        w.recordLengthOverride = static_cast<std::uint16_t>(n);
        return w.bytes();
    };
    DbfWriter noEnd = two;
    noEnd.writeTerminator = false;
    std::string headerLengthZero = good;
    headerLengthZero.replace(8, 2, le16(0));
    std::string headerPastEnd = good;
    headerPastEnd.replace(8, 2, le16(0xFFFF));

    // Without its end byte the descriptor list runs on into the records,
    // which are then taken for descriptors; a header length of 0 makes the
    // header its own first record; one past the end leaves no record.
    return {
        {"headerCutShort", good.substr(0, 31), "DbfTable.Open: File \"%s\" is not DBF file"},
        {"recordLength65535", withRecordLength(65535), "DbfTable.Open: BufferSize too small!"},
        {"descriptorsRunIntoRecords", noEnd.bytes(), ""},
        {"headerLengthZero", headerLengthZero, ""},
        {"headerLengthPastEnd", headerPastEnd, ""},
    };
}

class HostileHeaderTest : public ::testing::TestWithParam<HostileHeader> {};

TEST_P(HostileHeaderTest, FailsOrStaysInsideTheFileAndReleasesIt) {
    const HostileHeader& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("hostil.dbf");
    writeFile(path, c.bytes);

    DbfTable t("tbDados", true);
    t.SetFileName(path);
    const auto error = openError(t);
    const std::string failure = c.failure;
    if (!failure.empty()) {
        std::string expected = failure;
        if (const auto at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, path);
        EXPECT_EQ(error.value_or("(opened)"), expected);
    }
    if (error) {
        EXPECT_FALSE(t.Active());
    } else {
        const auto records = walk(t);
        EXPECT_LE(static_cast<std::int64_t>(records.size()), t.RecordCount());
        EXPECT_GE(t.RecordCount(), 0);
        t.Close();
    }
    EXPECT_TRUE(released(path));
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileHeaderTest, ::testing::ValuesIn(hostileHeaders()),
                         [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Fields whose widths run past the record length. The bytes after the record
// belong to the next record in the read-ahead block: they must never show up
// in this record's values.

TEST(FieldsPastTheRecord, NeverShowTheNextRecordsBytesFromTheBlock) {
    TempDir dir;
    const std::string path = dir.file("curto.dbf");
    DbfWriter w({{"A", 'C', 5}, {"B", 'C', 5}, {"N", 'N', 3}});
    w.recordLengthOverride = 4;  // flag + 3 bytes of A
    w.addRawRecord(" aaa");
    w.addRawRecord(" bbb");
    w.addRawRecord(" ccc");
    // The writer pads raw records to its own record length; cut them back.
    std::string bytes = w.bytes();
    const std::size_t header = bytes.size() - 1 - 3 * static_cast<std::size_t>(w.recordLength());
    std::string records;
    for (const char* r : {" aaa", " bbb", " ccc"}) records += r;
    bytes = bytes.substr(0, header) + records + "\x1A";
    writeFile(path, bytes);

    DbfTable t("tbDados");
    t.SetFileName(path);
    if (openError(t)) {
        SUCCEED() << "rejected at open";
        EXPECT_TRUE(released(path));
        return;
    }
    ASSERT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(walk(t), (std::vector<std::string>{"aaa  |     |", "bbb  |     |", "ccc  |     |"}));
    t.First();
    EXPECT_TRUE(t.Fields(2).IsNull()) << "a numeric field wholly past the record reads as blanks";
    t.Close();
    EXPECT_TRUE(released(path));
}

// ---------------------------------------------------------------------------
// Memo pointers. The text is bounded by the memo file: a pointer past its end
// gives nothing, also when the offset computed from it would wrap around in
// 32 bits, and a text without its end byte stops at the end of the file, or
// at 64 MiB, whichever comes first.

class MemoBounds : public ::testing::Test {
protected:
    TempDir dir;
    std::string table = dir.file("memo.dbf");
    std::string memo = dir.file("memo.dbt");

    // One record per pointer text.
    void writeTable(const std::vector<std::string>& pointers) {
        DbfWriter w({{"ID", 'N', 3}, {"OBS", 'M', 10}}, 0x83);
        for (std::size_t i = 0; i < pointers.size(); ++i) w.addRecord({std::to_string(i), pointers[i]});
        writeFile(table, w.bytes());
    }
    std::vector<std::string> memoTexts() {
        DbfTable t("tbDados");
        t.SetFileName(table);
        t.Open();
        std::vector<std::string> out;
        for (; !t.Eof(); t.Next()) out.push_back(t.FieldByName("OBS").AsString());
        t.Close();
        EXPECT_TRUE(released(table));
        EXPECT_TRUE(released(memo));
        return out;
    }
};

TEST_F(MemoBounds, PointersPastTheMemoFileGiveEmptyTexts) {
    // Blocks 0 (header), 1 ("primeira"), 2 ("segunda"): 3 blocks, 1536 bytes.
    ledra::dbf::writeDbtMemo(memo, {"primeira", "segunda"});
    writeTable({
        "1",           // in range
        "3",           // the block right after the file's end
        "999999",      // far past the end
        "8388609",     // 8388609 * 512 wraps to 512 in 32 bits: block 1 again if unchecked
        "16777217",    // wraps to 512 as well
        "9999999999",  // past the 32-bit range altogether
        "-1",          // before the file
        "-8388607",    // -8388607 * 512 wraps to 512 in 32 bits
    });
    const auto texts = memoTexts();
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[0], "primeira");
    for (std::size_t i = 1; i < texts.size(); ++i) EXPECT_EQ(texts[i], "") << "record " << i;
}

TEST_F(MemoBounds, TextWithoutEndByteStopsAtTheEndOfTheFile) {
    // Block 1 holds a text that never ends; the file ends 3 MiB later, in the
    // middle of a block.
    std::string bytes(512, '\0');
    bytes[0] = 2;
    const std::size_t tail = 3 * 1024 * 1024 + 100;
    bytes += std::string(tail, 'u');
    writeFile(memo, bytes);
    writeTable({"1", "2", "6145"});
    const auto texts = memoTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].size(), tail) << "the text is the rest of the file, no more";
    EXPECT_EQ(texts[0].find_first_not_of('u'), std::string::npos);
    EXPECT_EQ(texts[1].size(), tail - 512);
    // Block 6145 starts 100 bytes before the end of the file.
    EXPECT_EQ(texts[2], std::string(100, 'u'));
}

TEST_F(MemoBounds, TextOfAHugeMemoFileWithoutEndByteIsCut) {
    // A sparse memo file of 200 MiB whose block 1 never ends: the text is
    // cut at 64 MiB instead of growing with the file.
    std::string head(512, '\0');
    head[0] = 2;
    writeFile(memo, head + "inicio");
    if (::truncate(memo.c_str(), 200LL << 20) != 0) GTEST_SKIP() << "no sparse file of that size here";
    writeTable({"1"});
    const auto texts = memoTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].size(), std::size_t{64} << 20);
    EXPECT_EQ(texts[0].substr(0, 6), "inicio");
}

TEST_F(MemoBounds, TextOfTheMemoFilesLastBlockWithoutEndByte) {
    std::string bytes(512, '\0');
    bytes += "fim sem marca";
    writeFile(memo, bytes);
    writeTable({"1"});
    EXPECT_EQ(memoTexts(), std::vector<std::string>{"fim sem marca"});
}

// ---------------------------------------------------------------------------
// A file that changes under an open table. On Linux the shared lock does
// not stop another process from truncating or appending to it. The records
// walked are the ones the file held at the open: a cut among them is the
// reader's "changed" error (records read ahead before the cut are still
// visited first), and records added are never read; the check after the
// walk tells of either.

class ChangingFile : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("muda.dbf");
    static constexpr int kRecords = 6000;  // 99 bytes each: more than two reads

    void SetUp() override {
        DbfWriter w({{"ID", 'N', 6}, {"TXT", 'C', 92}});
        for (int i = 1; i <= kRecords; ++i) w.addRecord({std::to_string(i), "registro"});
        writeFile(path, w.bytes());
        DbfTable probe("probe");
        probe.SetFileName(path);
        probe.Open();
        headerLength_ = probe.HeaderLength();
        recordLength_ = probe.RecordLength();
        probe.Close();
    }
    void truncateTo(std::int64_t size) { ASSERT_EQ(::truncate(path.c_str(), size), 0); }
    std::int64_t recordEnd(std::int64_t records) const { return headerLength_ + recordLength_ * records; }
    std::int64_t perRead() const { return DbfTable::ReadAheadSize / recordLength_; }

    std::int64_t headerLength_ = 0;
    std::int64_t recordLength_ = 0;
};

std::string changedError(const std::string& path) {
    return "DbfTable.Read: File \"" + path + "\" changed while it was read";
}

TEST_F(ChangingFile, ShrinkingIsAnErrorOnceTheRecordsReadAheadAreWalked) {
    DbfTable t("tbDados", true);
    t.SetFileName(path);
    t.Open();
    ASSERT_EQ(t.RecordCount(), kRecords);
    for (int i = 0; i < 3; ++i) t.Next();
    // Cut the file in the middle of the 60th record after the first read.
    ASSERT_LT(perRead() + 60, kRecords);
    truncateTo(recordEnd(perRead() + 59) + 20);
    std::int64_t last = 0;
    try {
        for (; !t.Eof(); t.Next()) {
            const auto id = t.FieldByName("ID").AsVariant();
            ASSERT_TRUE(std::holds_alternative<std::int32_t>(id));
            last = std::get<std::int32_t>(id);
            EXPECT_EQ(last, t.RecNo());
        }
        ADD_FAILURE() << "the walk ended as if the file had " << last << " records";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), changedError(path));
    }
    EXPECT_EQ(last, perRead());
    EXPECT_EQ(t.RecordCount(), kRecords);
    t.Close();
    EXPECT_TRUE(released(path));
}

TEST_F(ChangingFile, TruncatedToNothingWhileOpen) {
    DbfTable t("tbDados", true);
    t.SetFileName(path);
    t.Open();
    truncateTo(0);
    int visited = 0;
    try {
        for (; !t.Eof() && visited <= kRecords; t.Next()) {
            ++visited;
            (void)t.Fields(1).AsString();
        }
        ADD_FAILURE() << "the walk ended after " << visited << " records";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), changedError(path));
    }
    EXPECT_EQ(visited, perRead()) << "only the records read before the cut";
    t.Close();
    EXPECT_TRUE(released(path));
}

TEST_F(ChangingFile, GrowingWhileOpenReadsTheRecordsOfTheOpen) {
    DbfTable t("tbDados", true);
    t.SetFileName(path);
    t.Open();
    // Replace the end byte by more records plus a partial one.
    truncateTo(recordEnd(kRecords));
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        const std::string more(static_cast<std::size_t>(recordLength_) * 10 + 7, ' ');
        ASSERT_EQ(::write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
        ::close(fd);
    }
    int visited = 0;
    for (; !t.Eof() && visited <= kRecords + 20; t.Next()) ++visited;
    EXPECT_EQ(visited, kRecords);
    EXPECT_THROW(t.CheckUnchanged(), Error);
    t.Close();
}

// ---------------------------------------------------------------------------
// A file past 4 GiB (sparse): counts and offsets are 64-bit.

TEST(BigFile, RecordCountPastTheSigned32BitRange) {
    TempDir dir;
    const std::string path = dir.file("grande.dbf");
    DbfWriter w({{"F", 'C', 1}});  // record length 2
    w.addRecord({"a"});
    w.writeEofMarker = false;
    const std::string bytes = w.bytes();
    writeFile(path, bytes);
    const std::int64_t header = static_cast<std::int64_t>(bytes.size()) - 2;
    const std::int64_t records = (std::int64_t{1} << 31) + 5;  // past the 32-bit signed range
    if (::truncate(path.c_str(), header + 2 * records + 1) != 0)
        GTEST_SKIP() << "no sparse file of that size here";

    DbfTable t("tbDados");
    t.SetFileName(path);
    t.Open();
    EXPECT_EQ(t.HeaderLength(), header);
    EXPECT_EQ(t.RecordCount(), records);
    ASSERT_FALSE(t.Eof());
    EXPECT_EQ(t.Fields(0).AsString(), "a");
    t.Next();
    ASSERT_FALSE(t.Eof());
    EXPECT_EQ(t.Fields(0).AsString(), "") << "a zero byte ends the text";
    t.Close();
    EXPECT_TRUE(released(path));
}

} // namespace

// ---------------------------------------------------------------------------
// A descriptor list that never ends: a big file of zero bytes after a valid
// version byte. Each 32 bytes look like one more descriptor, so the open must
// give up long before the end instead of keeping them all.

namespace {

long peakKib() {
    struct rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

TEST(EndlessDescriptors, OpenFailsWithoutHoldingTheListInMemory) {
    TempDir dir;
    const std::string path = dir.file("sem_fim.dbf");
    std::string header(32, '\0');
    header[0] = 0x03;
    header[10] = 10;  // record length
    writeFile(path, header);
    const std::int64_t size = std::int64_t{512} << 20;
    if (::truncate(path.c_str(), size) != 0) GTEST_SKIP() << "no sparse file of that size here";

    const long before = peakKib();
    DbfTable t("tbDados");
    t.SetFileName(path);
    const auto error = openError(t);
    EXPECT_EQ(error.value_or("(opened)"), "DbfTable.Open: File \"" + path + "\" is not DBF file");
    // 16 million descriptors kept would take well over a gigabyte.
    EXPECT_LT(peakKib() - before, 64 * 1024) << "KiB grown while opening";
    EXPECT_TRUE(released(path));
}
