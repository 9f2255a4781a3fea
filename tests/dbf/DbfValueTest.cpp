/*
 * Writes small DBF files with chosen bytes, opens them with DbfTable and checks what comes back.
 * The value tests cover decoding per field type and file version through three views of a field:
 * IsNull, its text and its variant. The cursor tests cover which records a walk visits, by single
 * records and by whole read buffers, with deleted records, partial ones and header counts that do
 * not match the file. The order of calls is the same throughout: write the file, set its name,
 * Open, then read. The replaced allocation operators serve the last test, which counts heap use
 * during a walk.
 */
#include "tests/dbf/DbfFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

using namespace ledra;
using namespace ledra::dbf;
using ledra::test::describe;
using ledra::test::le32;
using ledra::test::le64;
using ledra::test::openFailure;
using ledra::test::TempDir;

// Counts heap allocations while a test asks for it, to hold the record walk
// to its promise of no allocation per field.
namespace {
std::atomic<bool> countAllocations{false};
std::atomic<long> allocations{0};
} // namespace

// g++ inlines the replaced operator new into callers and then takes the
// matching std::free for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Replaces the operator for the whole test program, so it must behave normally while counting is
// off. The default array form of new ends up here too and is counted with it.
void* operator new(std::size_t n) {
    if (countAllocations.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure, so a request for 0 bytes asks
    // for 1.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The sized form must be replaced along with the plain one, since memory from malloc has to go
// back through free on either path.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A table standing on a file with one field and one record. dir is declared before table, so it is
// built first and destroyed last, and the folder outlives the table that reads from it.
struct OneRecord {
    TempDir dir;
    DbfTable table{"tbDados"};

    // The version byte selects the decoding rules; 0x03 is the dBase III format without a memo
    // file.
    OneRecord(const FieldSpec& fieldSpec, const std::string& stored, std::uint8_t version = 0x03) {
        DbfWriter w({fieldSpec}, version);
        w.addRecord({stored});
        w.writeFile(dir.file("t.dbf"));
        table.SetFileName(dir.file("t.dbf"));
        table.Open();
    }
    DbfField& field() { return table.Fields(0); }
};

// Record walk: letters of the first field of every visited record.
std::string walk(DbfTable& t) {
    // Starts where the cursor stands and leaves it at the end, so a second walk needs First().
    // With a C field of width 2 each record adds its letter and a blank.
    std::string s;
    for (; !t.Eof(); t.Next()) s += t.Fields(0).AsString().substr(0, 2);
    return s;
}

} // namespace

TEST(DbfValues, DBaseIIIFamilyDecoding) {
    // For N and F fields the declared shape picks the type: with decimals a double, otherwise a
    // 32-bit integer up to width 9 and a 64-bit one from width 10. The stored decimal mark is a
    // point whatever the table's formats say, so "1,50" has no value while "1.50" reads back as
    // 1,5. Blanks after the digits spoil an integer but not a double. An exponent that overflows
    // gives no value, and one that underflows gives 0.
    const struct {
        FieldSpec fieldSpec;
        std::string stored;  // exactly the field's width
        // True only for a field stored as blanks. Bytes that do not decode, such as "7  " in an N
        // field, are not null here although their variant is.
        bool isNull;
        std::string text;
        // Comes from describe, so it pins the type as well as the value: i32:7 and i64:7 would
        // differ.
        std::string variant;
    } cases[] = {
        // C: never null, nothing trimmed, cut at the first zero byte
        {{"F", 'C', 10}, "          ", false, "          ", "s:          "},
        {{"F", 'C', 10}, std::string("AB\0\0\0\0\0\0\0\0", 10), false, "AB", "s:AB"},
        {{"F", 'C', 4}, std::string("\0BCD", 4), false, "", "s:"},
        {{"F", 'C', 4}, "\xC7\xE3o ", false, "\xC7\xE3o ", "s:\xC7\xE3o "},
        // N/F of ftInteger
        {{"F", 'N', 3}, "  7", false, "7", "i32:7"},
        {{"F", 'N', 3}, "7  ", false, "", "null"},
        {{"F", 'N', 3}, "   ", true, "", "null"},
        {{"F", 'N', 7}, "  +0012", false, "12", "i32:12"},
        {{"F", 'N', 5}, "  -12", false, "-12", "i32:-12"},
        {{"F", 'N', 4}, " $1F", false, "31", "i32:31"},
        {{"F", 'N', 5}, " 0x1f", false, "31", "i32:31"},
        {{"F", 'N', 4}, "  x ", false, "", "null"},
        {{"F", 'N', 3}, " - ", false, "", "null"},
        {{"F", 'N', 3}, "1 2", false, "", "null"},
        {{"F", 'N', 3}, std::string("12\0", 3), false, "12", "i32:12"},
        {{"F", 'N', 3}, std::string("\0\0\0", 3), false, "", "null"},
        {{"F", 'F', 9}, "999999999", false, "999999999", "i32:999999999"},
        {{"F", 'N', 9}, "-12345678", false, "-12345678", "i32:-12345678"},
        // N/F of ftLargeint: a value that does not decode is 0, not Null
        {{"F", 'N', 12}, "  12.5      ", false, "", "i64:0"},
        {{"F", 'N', 12}, "            ", true, "", "null"},
        {{"F", 'N', 10}, "2147483648", false, "2147483648", "i64:2147483648"},
        {{"F", 'N', 20}, "-9223372036854775808", false, "-9223372036854775808", "i64:-9223372036854775808"},
        {{"F", 'N', 20}, " 9223372036854775808", false, "", "i64:0"},
        // N/F of ftFloat, text with the table's decimal separator (a comma)
        {{"F", 'N', 4, 2}, "1,50", false, "", "null"},
        {{"F", 'N', 4, 2}, "1.50", false, "1,5", "d:1.5"},
        {{"F", 'N', 4, 2}, "    ", true, "", "null"},
        {{"F", 'N', 7, 2}, "  12.50", false, "12,5", "d:12.5"},
        {{"F", 'N', 6, 2}, "100.00", false, "100", "d:100"},
        {{"F", 'N', 7, 2}, "   -.50", false, "-0,5", "d:-0.5"},
        {{"F", 'N', 7, 2}, "+1.5e3 ", false, "1500", "d:1500"},
        {{"F", 'N', 7, 2}, " 1.5E-9", false, "1,5E-9", "d:1.5e-09"},
        {{"F", 'N', 6, 2}, "  5.  ", false, "5", "d:5"},
        {{"F", 'N', 6, 2}, "1 .5  ", false, "", "null"},
        {{"F", 'N', 6, 2}, "1.2.3 ", false, "", "null"},
        {{"F", 'N', 6, 2}, "  1e  ", false, "", "null"},
        {{"F", 'N', 6, 2}, "  1.5a", false, "", "null"},
        {{"F", 'N', 6, 2}, "    - ", false, "", "null"},
        {{"F", 'N', 6, 2}, " 1e999", false, "", "null"},
        {{"F", 'N', 7, 2}, "1e-9999", false, "0", "d:0"},
        {{"F", 'F', 7, 3}, "  0.000", false, "0", "d:0"},
        // D: YYYYMMDD by digit arithmetic
        {{"F", 'D', 8}, "20240229", false, "29/02/2024", "date:2024-02-29"},
        {{"F", 'D', 8}, "20230229", false, "", "null"},
        {{"F", 'D', 8}, "19000229", false, "", "null"},
        {{"F", 'D', 8}, "20000229", false, "29/02/2000", "date:2000-02-29"},
        {{"F", 'D', 8}, "00000000", false, "", "null"},
        {{"F", 'D', 8}, "20241301", false, "", "null"},
        {{"F", 'D', 8}, "2024 101", false, "", "null"},
        {{"F", 'D', 8}, "2024-1-1", false, "", "null"},
        {{"F", 'D', 8}, "00010101", false, "01/01/0001", "date:0001-01-01"},
        {{"F", 'D', 8}, "99991231", false, "31/12/9999", "date:9999-12-31"},
        {{"F", 'D', 8}, "        ", true, "", "null"},
        {{"F", 'D', 8}, std::string(8, '\0'), false, "", "null"},
        // L: only the two capitals
        {{"F", 'L', 1}, "T", false, "True", "b:true"},
        {{"F", 'L', 1}, "F", false, "False", "b:false"},
        {{"F", 'L', 1}, "Y", false, "", "null"},
        {{"F", 'L', 1}, "t", false, "", "null"},
        {{"F", 'L', 1}, "?", false, "", "null"},
        {{"F", 'L', 1}, " ", true, "", "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.fieldSpec.type) + " '" + c.stored + "'");
        // Guards the table of cases: a shorter text would be padded by the writer, and the test
        // would check other bytes than those listed.
        ASSERT_EQ(static_cast<int>(c.stored.size()), c.fieldSpec.width());
        OneRecord r(c.fieldSpec, c.stored);
        EXPECT_EQ(r.field().IsNull(), c.isNull);
        EXPECT_EQ(r.field().AsString(), c.text);
        // Both forms of the text must agree, since callers may use either.
        EXPECT_EQ(r.field().AsStringView(), c.text);
        EXPECT_EQ(describe(r.field().AsVariant()), c.variant);
    }
}

// A stored date with a byte that is no digit among its eight is no date,
// even where the digit arithmetic alone would land on a real calendar day
// (a blank in the year, a colon in the day).
TEST(DbfValues, DateWithNonDigitBytesAmongTheEightHasNoValue) {
    const struct {
        std::string stored;
        std::string variant;
    } cases[] = {
        {"202 0315", "null"},   // 2020 - 16 would read as 2004
        {" 0240315", "null"},   // leading blank in the year
        {"2024031 ", "null"},   // trailing blank: day 10 - 16 < 0 already
        {"20240/15", "null"},   // '/' in the month
        {"2024031:", "null"},   // ':' would be a tenth digit: day 20
        {"20240:01", "null"},   // month 0 * 10 + 10 = 10
        {"20240315", "date:2024-03-15"},
    };
    TempDir dir;
    // Each round writes over the same file; the table of the round before is already gone at the
    // end of its scope.
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.stored + "'");
        DbfWriter w({{"DT", 'D', 8}});
        w.addRecord({c.stored});
        w.writeFile(dir.file("t.dbf"));
        DbfTable t("tbDados");
        t.SetFileName(dir.file("t.dbf"));
        t.Open();
        const DbfField& f = t.Fields(0);
        // The bytes are not all blank, so the field is not null; what it lacks is a value, which
        // shows in the variant and the empty text.
        EXPECT_FALSE(f.IsNull());
        EXPECT_EQ(describe(f.AsVariant()), c.variant);
        EXPECT_EQ(f.AsString(), c.variant == "null" ? "" : "15/03/2024");
    }
}

TEST(DbfValues, TextsFollowTheTableFormats) {
    // Declared before the table, which is given its address, so the settings outlive it.
    FormatSettings us;
    us.decimalSeparator = '.';
    us.shortDateFormat = "yyyy-mm-dd";
    TempDir dir;
    DbfWriter w({{"V", 'N', 8, 3}, {"D", 'D', 8}});
    w.addRecord({"-1234.5", "19991231"});
    w.writeFile(dir.file("t.dbf"));
    DbfTable t("tbDados");
    t.SetFileName(dir.file("t.dbf"));
    t.SetFormats(&us);
    t.Open();
    // The decimals are not padded to the declared three: the text comes from the number, not from
    // the stored bytes.
    EXPECT_EQ(t.Fields(0).AsString(), "-1234.5");
    EXPECT_EQ(t.Fields(1).AsString(), "1999-12-31");
}

TEST(DbfCursor, DeletedRecordsAreSkippedOnlyWhenAsked) {
    TempDir dir;
    DbfWriter w({{"L", 'C', 2}});
    w.addRecord({"A"});
    w.addRecord({"B"}, true);
    w.addRecord({"C"});
    w.addRawRecord("#D");  // any flag but '*' is a live record
    w.addRecord({"E"}, true);
    w.writeFile(dir.file("t.dbf"));

    // The second argument says whether deleted records are skipped; with false the walk shows them
    // like the others.
    DbfTable all("tbTabelas", false);
    all.SetFileName(dir.file("t.dbf"));
    all.Open();
    EXPECT_EQ(walk(all), "A B C D E ");
    all.Close();

    DbfTable live("tbDados", true);
    live.SetFileName(dir.file("t.dbf"));
    live.Open();
    std::string seen;
    for (; !live.Eof(); live.Next()) {
        seen += std::to_string(live.RecNo());
        EXPECT_FALSE(live.CurrentDeleted());
    }
    // Record numbers are positions in the file, so the skipped records 2 and 5 leave gaps and the
    // live ones keep 1, 3 and 4. RecordCount still counts all five.
    EXPECT_EQ(seen, "134");
    EXPECT_EQ(live.RecordCount(), 5);
    live.Next();  // Next at the end stays at the end
    EXPECT_TRUE(live.Eof());
    // 0 stands for no current record, as real numbers start at 1.
    EXPECT_EQ(live.RecNo(), 0);
    live.First();
    EXPECT_EQ(live.Fields(0).AsString(), "A ");
}

TEST(DbfCursor, WalksAcrossBlocksWithDeletedRunsAtTheirEdges) {
    // 100-byte records: 40 to a block. Deleted runs straddle the first block
    // boundary and fill the whole second block.
    TempDir dir;
    // 1 flag byte + 4 + 95 gives the 100 bytes that the block arithmetic of this test depends on.
    DbfWriter w({{"N", 'N', 4}, {"PAD", 'C', 95}});
    std::string expected;
    for (int i = 1; i <= 130; ++i) {
        // The two runs overlap, so records 38 to 80 are deleted: the last three of the first block
        // and all of the second. Record 130 is the last in the file, so the walk must also find
        // the end while skipping.
        const bool deleted = (i >= 38 && i <= 43) || (i >= 41 && i <= 80) || i == 130;
        w.addRecord({std::to_string(i), "x"}, deleted);
        if (!deleted) expected += std::to_string(i) + ",";
    }
    ASSERT_EQ(w.recordLength(), 100);
    w.writeFile(dir.file("t.dbf"));
    DbfTable t("tbDados", true);
    t.SetFileName(dir.file("t.dbf"));
    t.Open();
    std::string seen;
    for (; !t.Eof(); t.Next()) {
        // The field holds the record's own number, so this catches a cursor whose number and data
        // have come apart.
        EXPECT_EQ(t.Fields(0).AsString(), std::to_string(t.RecNo()));
        seen += t.Fields(0).AsString() + ",";
    }
    EXPECT_EQ(seen, expected);
}

// The records come in reads of ReadAheadSize bytes. A walk by Next() and a
// walk over the read buffers (the way the run's rule plan takes them) visit
// the same records in the same order, across read boundaries, with deleted
// runs straddling them and files that end exactly at one.
TEST(DbfCursor, BufferWalkVisitsWhatNextVisits) {
    constexpr int kLength = 100;
    // Whole records that fit in one read. The counts below sit just under, at and just over one
    // and two reads.
    constexpr int perRead = DbfTable::ReadAheadSize / kLength;
    for (const int count : {1, perRead - 1, perRead, perRead + 1, 2 * perRead, 2 * perRead + 3}) {
        SCOPED_TRACE("records " + std::to_string(count));
        TempDir dir;
        DbfWriter w({{"N", 'N', 6}, {"PAD", 'C', 93}});
        std::vector<std::int64_t> expected;
        for (int i = 1; i <= count; ++i) {
            // Deletes the two records before each multiple of perRead, the multiple itself and the
            // one after it. Remainder 1 also takes in record 1, so the larger files both begin and
            // end with a deleted record. A file of a single record keeps it live, or there would
            // be nothing to visit.
            const bool deleted = (i % perRead >= perRead - 2 || i % perRead <= 1) || i == count;
            w.addRecord({std::to_string(i), "x"}, deleted && count > 1);
            if (!(deleted && count > 1)) expected.push_back(i);
        }
        ASSERT_EQ(w.recordLength(), kLength);
        w.writeFile(dir.file("t.dbf"));
        DbfTable t("tbDados", true);
        t.SetFileName(dir.file("t.dbf"));
        t.Open();

        std::vector<std::int64_t> byNext;
        for (; !t.Eof(); t.Next()) byNext.push_back(t.RecNo());
        EXPECT_EQ(byNext, expected);

        // The first walk left the cursor at the end, where there is no buffer to hand out.
        t.First();
        std::vector<std::int64_t> byBuffer;
        for (; !t.Eof(); t.NextBuffer()) {
            const DbfTable::Buffered b = t.BufferedRecords();
            ASSERT_GT(b.count, 0);
            // A buffer begins at the record the cursor stands on, not at the start of the read:
            // where record 1 is deleted, the first buffer starts at record 2.
            EXPECT_EQ(b.firstRecNo, t.RecNo());
            for (int k = 0; k < b.count; ++k) {
                const char* rec = b.data + static_cast<std::ptrdiff_t>(k) * kLength;
                // Buffers hold raw records, deleted ones included. The walker has to test the flag
                // byte itself, which Next() does for its callers.
                if (rec[0] == '*') continue;
                byBuffer.push_back(b.firstRecNo + k);
                // Samples the records instead of standing on each one; the last of a buffer is
                // added because it lies next to a boundary.
                if (k % 997 == 0 || k == b.count - 1) {
                    // Moves the cursor to a record inside the current buffer, so that the field
                    // objects decode it. NextBuffer still goes on to the next buffer afterwards.
                    t.StandOn(rec);
                    EXPECT_EQ(t.RecNo(), b.firstRecNo + k);
                    EXPECT_EQ(t.Fields(0).AsString(), std::to_string(b.firstRecNo + k));
                }
            }
        }
        EXPECT_EQ(byBuffer, expected);
        // At the end the buffer is empty and there is no current record, the same state a walk by
        // Next() ends in.
        EXPECT_EQ(t.BufferedRecords().count, 0);
        EXPECT_EQ(t.RecNo(), 0);
    }
}

TEST(DbfCursor, OnlyWholeRecordsAreRead) {
    const struct {
        const char* name;
        std::string trailing;
        bool eofMarker;
        std::optional<std::uint32_t> headerCount;
        // headerRecords is what the header claims, right or not. partialBytes is what remains
        // after the last whole record, without the end-of-file byte: " Z" gives 2 with or without
        // it.
        std::int64_t headerRecords, partialBytes;  // what the table tells of its size
    } cases[] = {
        {"partialLastRecord", " Z", false, std::nullopt, 3, 2},
        {"endOfFileByte", "", true, std::nullopt, 3, 0},
        {"noEndOfFileByte", "", false, std::nullopt, 3, 0},
        {"partialRecordThenEofByte", " Z", true, std::nullopt, 3, 2},
        {"lyingRecordCountHigh", "", true, 50u, 50, 0},
        {"lyingRecordCountLow", "", true, 1u, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // A record takes 1 + 2 + 3 = 6 bytes, so the two trailing bytes cannot make a fourth.
        DbfWriter w({{"L", 'C', 2}, {"N", 'N', 3}});
        w.addRecord({"A", "1"});
        w.addRecord({"B", "2"});
        w.addRecord({"C", "3"});
        w.trailingBytes = c.trailing;
        w.writeEofMarker = c.eofMarker;
        w.headerRecordCount = c.headerCount;
        w.writeFile(dir.file("t.dbf"));
        DbfTable t("tbDados", true);
        t.SetFileName(dir.file("t.dbf"));
        t.Open();
        // The count comes from the bytes present: 3 whether the header says 50, 1 or the truth.
        EXPECT_EQ(t.RecordCount(), 3);
        EXPECT_EQ(t.HeaderRecordCount(), c.headerRecords);
        EXPECT_EQ(t.PartialRecordBytes(), c.partialBytes);
        EXPECT_EQ(walk(t), "A B C ");
    }
}

TEST(DbfCursor, ATableWithNoVisibleRecordHasOnlyNullFields) {
    TempDir dir;
    DbfWriter w({{"C", 'C', 3}, {"N", 'N', 10}, {"D", 'D', 8}, {"M", 'M', 10}}, 0x83);
    // Both records are deleted and the table skips deleted ones, so opening it lands at the end at
    // once.
    w.addRecord({"abc", "5", "20200101", "1"}, true);
    w.addRecord({"def", "6", "20200102", "1"}, true);
    w.writeFile(dir.file("t.dbf"));
    writeDbtMemo(dir.file("t.dbt"), {"memo"});
    DbfTable t("tbDados", true);
    t.SetFileName(dir.file("t.dbf"));
    t.Open();
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecNo(), 0);
    EXPECT_TRUE(t.RecordBytes().empty());
    for (int i = 0; i < t.FieldCount(); ++i) {
        SCOPED_TRACE(t.Fields(i).FullName());
        EXPECT_TRUE(t.Fields(i).IsNull());
        EXPECT_EQ(t.Fields(i).AsString(), "");
        // Without a current record even the C field is null, which it is not when stored as
        // blanks. Field 3 is the memo, whose variant is an empty text and not null.
        EXPECT_EQ(describe(t.Fields(i).AsVariant()), i == 3 ? "s:" : "null");
    }
    t.Close();

    DbfWriter empty({{"C", 'C', 3}});
    empty.writeFile(dir.file("empty.dbf"));
    // Reuses the closed table for another file, so state left from the first one would show here.
    t.SetFileName(dir.file("empty.dbf"));
    t.Open();
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecordCount(), 0);
}

TEST(DbfValues, FieldsPastTheRecordLengthReadAsBlanks) {
    TempDir dir;
    DbfWriter w({{"A", 'C', 3}, {"B", 'C', 4}, {"N", 'N', 3}});
    w.recordLengthOverride = 6;  // the descriptors want 11
    // One flag byte, three bytes for A and two of the four for B. The rest of B reads as blanks,
    // giving "BC  ", and N lies wholly outside, so it is all blanks and therefore null.
    w.addRawRecord(" xyzBC");
    w.writeFile(dir.file("t.dbf"));
    DbfTable t("tbDados");
    t.SetFileName(dir.file("t.dbf"));
    ASSERT_EQ(openFailure(t), "");
    EXPECT_EQ(t.Fields(0).AsString(), "xyz");
    EXPECT_EQ(t.Fields(1).AsString(), "BC  ");
    EXPECT_TRUE(t.Fields(2).IsNull());
    // The raw bytes keep the real record length; the blanks exist only in the field values.
    EXPECT_EQ(t.RecordBytes().size(), 6u);
}

TEST(DbfValues, VisualFoxProNullFlags) {
    TempDir dir;
    // Nullable fields own bits 0.. of _NULLFLAGS in descriptor order; M's bit
    // is never consulted.
    DbfWriter w({{"NOME", 'C', 3, 0, 0x02},
                 {"QTD", 'N', 3, 0, 0x02},
                 {"DT", 'D', 8},
                 {"OBS", 'M', 4, 0, 0x02},
                 {"VAL", 'B', 8, 0, 0x02},
                 {"_NullFlags", '0', 1, 0, 0x05}},
                0x30);
    // 0F sets bits 0 to 3, which belong to NOME, QTD, OBS and VAL. DT is not nullable and takes no
    // bit, so it does not shift the bits after it.
    w.addRecord({"abc", " 12", "20240101", le32(0), le64(ledra::test::doubleBits(2.5)), std::string(1, '\x0F')});
    // 02 sets bit 1 alone, so only QTD is null by flag.
    w.addRecord({"abc", " 12", "        ", le32(0), le64(ledra::test::doubleBits(2.5)), std::string(1, '\x02')});
    w.writeFile(dir.file("t.dbf"));
    DbfTable t("tbDados");
    t.SetFileName(dir.file("t.dbf"));
    ASSERT_EQ(openFailure(t), "");
    ASSERT_EQ(t.FieldCount(), 6);
    // The descriptor says _NullFlags; the table gives field names in capitals.
    EXPECT_EQ(t.Fields(5).FullName(), "_NULLFLAGS");
    EXPECT_EQ(t.Fields(5).DataType(), ftBytes);

    EXPECT_TRUE(t.FieldByName("NOME").IsNull());
    EXPECT_EQ(t.FieldByName("NOME").AsString(), "");
    EXPECT_EQ(describe(t.FieldByName("NOME").AsVariant()), "null");
    EXPECT_TRUE(t.FieldByName("QTD").IsNull());
    EXPECT_EQ(describe(t.FieldByName("QTD").AsVariant()), "null");
    EXPECT_FALSE(t.FieldByName("DT").IsNull());
    EXPECT_FALSE(t.FieldByName("OBS").IsNull());
    // Bit 2 is set for this memo, yet it reads as an empty text, as its block number 0 points to
    // no memo.
    EXPECT_EQ(describe(t.FieldByName("OBS").AsVariant()), "s:");
    EXPECT_TRUE(t.FieldByName("VAL").IsNull());  // bit 3

    t.Next();
    EXPECT_FALSE(t.FieldByName("NOME").IsNull());
    EXPECT_EQ(t.FieldByName("NOME").AsString(), "abc");
    EXPECT_TRUE(t.FieldByName("QTD").IsNull());
    EXPECT_TRUE(t.FieldByName("DT").IsNull());  // blanks, without a null bit
    EXPECT_EQ(t.FieldByName("VAL").AsString(), "2,5");
}

TEST(DbfValues, MachineEncodedTypes) {
    // Counts years from March, so that the leap day falls at the end of one. For 2024-02-29: a =
    // 1, yy = 6823 and mm = 11, which gives 2460370.
    const auto jdn = [](int y, int m, int d) {  // Julian day number of a Gregorian date
        const int a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
        return static_cast<std::uint32_t>(d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045);
    };
    // The dBase 7 form of an integer: high byte first with the sign bit turned over, so that
    // stored bytes sort like the numbers. -42 is FFFFFFD6 and is stored as 7FFFFFD6.
    const auto flipped32 = [](std::int32_t v) { return ledra::test::be32(static_cast<std::uint32_t>(v) ^ 0x80000000u); };
    const auto flippedDouble = [](double v) {
        std::uint64_t u = ledra::test::doubleBits(v);
        // A positive number gets its sign bit set and a negative one has every bit turned over, so
        // larger magnitudes below zero sort first.
        u = (u & 0x8000000000000000ull) ? ~u : (u | 0x8000000000000000ull);
        return ledra::test::be64(u);
    };
    // Milliseconds counted in whole days from the Julian day number, plus one hour that the date
    // must drop. The value stays below 2 to the 53rd, so the double holds it exactly.
    const double ms2024 = static_cast<double>(jdn(2024, 2, 29)) * 86400000.0 + 3600000.0;
    // Version 0x30 stores its numbers low byte first, while 0x04 uses the flipped forms. Y is an
    // integer of ten-thousandths: 12345678 reads as 1234,5678. T is a day number and the
    // milliseconds of the day; day 5 is outside the supported dates, so the field has no value yet
    // is not null. An @ field is accepted in both the flipped and the plain big-endian form.
    const struct {
        std::uint8_t version;
        FieldSpec fieldSpec;
        std::string stored;
        bool isNull;
        std::string text;
        std::string variant;
    } cases[] = {
        {0x30, {"F", 'I', 4}, le32(static_cast<std::uint32_t>(-42)), false, "-42", "i32:-42"},
        {0x30, {"F", 'I', 4, 0, 0x08}, le32(7), false, "7", "i32:7"},
        {0x30, {"F", '+', 4}, le32(123456), false, "123456", "i32:123456"},
        {0x30, {"F", 'Y', 8}, le64(12345678), false, "1234,5678", "d:1234.5678"},
        {0x30, {"F", 'Y', 8}, le64(static_cast<std::uint64_t>(-15000)), false, "-1,5", "d:-1.5"},
        {0x30, {"F", 'B', 8}, le64(ledra::test::doubleBits(-0.125)), false, "-0,125", "d:-0.125"},
        {0x30, {"F", 'O', 8}, le64(ledra::test::doubleBits(1e20)), false, "1E20", "d:1e+20"},
        {0x30, {"F", 'T', 8}, le32(jdn(2024, 2, 29)) + le32(43200000), false, "29/02/2024", "date:2024-02-29"},
        {0x30, {"F", 'T', 8}, std::string(8, '\0'), true, "", "null"},
        {0x30, {"F", 'T', 8}, le32(5) + le32(0), false, "", "null"},
        {0x04, {"F", 'I', 4}, flipped32(-42), false, "-42", "i32:-42"},
        {0x04, {"F", 'I', 4}, flipped32(1000), false, "1000", "i32:1000"},
        {0x04, {"F", '+', 4}, flipped32(1), false, "1", "i32:1"},
        {0x04, {"F", 'O', 8}, flippedDouble(-2.75), false, "-2,75", "d:-2.75"},
        {0x04, {"F", 'O', 8}, flippedDouble(1234.5), false, "1234,5", "d:1234.5"},
        {0x04, {"F", '@', 8}, flippedDouble(ms2024), false, "29/02/2024", "date:2024-02-29"},
        {0x04, {"F", '@', 8}, ledra::test::be64(ledra::test::doubleBits(ms2024)), false, "29/02/2024", "date:2024-02-29"},
        {0x04, {"F", '@', 8}, std::string(8, '\0'), true, "", "null"},
        // dBase 7 numbers never written: all zero bytes are no encoding of a
        // number there, so the field is null like a blank N field; a stored
        // zero is 0x80 00 ... In VisualFoxPro all zero bytes are the zero.
        {0x04, {"F", 'O', 8}, std::string(8, '\0'), true, "", "null"},
        {0x04, {"F", 'I', 4}, std::string(4, '\0'), true, "", "null"},
        {0x04, {"F", '+', 4}, std::string(4, '\0'), true, "", "null"},
        {0x04, {"F", 'O', 8}, flippedDouble(0.0), false, "0", "d:0"},
        {0x04, {"F", 'I', 4}, flipped32(0), false, "0", "i32:0"},
        {0x30, {"F", 'B', 8}, std::string(8, '\0'), false, "0", "d:0"},
        {0x30, {"F", 'O', 8}, std::string(8, '\0'), false, "0", "d:0"},
        {0x30, {"F", 'Y', 8}, std::string(8, '\0'), false, "0", "d:0"},
        {0x30, {"F", 'I', 4}, std::string(4, '\0'), false, "0", "i32:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.fieldSpec.type) + " in " + std::to_string(c.version));
        // The version goes in with the case because the same type and bytes can mean different
        // things: eight zero bytes in an O field are null in 0x04 and 0 in 0x30.
        OneRecord r(c.fieldSpec, c.stored, c.version);
        EXPECT_EQ(r.field().IsNull(), c.isNull);
        EXPECT_EQ(r.field().AsString(), c.text);
        EXPECT_EQ(describe(r.field().AsVariant()), c.variant);
    }
}

TEST(DbfValues, BlobFieldsOfDBaseIVReadTheirMemoBytes) {
    TempDir dir;
    // The length 6 keeps the zero byte and the one after it. With blocks of 256 the 512-byte
    // header takes two, so this memo is block 2.
    const auto blocks = ledra::test::writeDbt4Memo(dir.file("t.dbt"), {std::string("\x89PNG\0\x01", 6)});
    // In version 0x8B a B field is ten characters holding a memo block number as text, not the
    // 8-byte double it is in 0x30.
    DbfWriter w({{"IMG", 'B', 10}, {"PIC", 'G', 10}}, 0x8B);
    w.addRecord({std::to_string(blocks[0]), ""});
    w.writeFile(dir.file("t.dbf"));
    DbfTable t("tbDados");
    t.SetFileName(dir.file("t.dbf"));
    ASSERT_EQ(openFailure(t), "");
    EXPECT_EQ(t.Fields(0).DataType(), ftBlob);
    // The whole memo comes back, zero byte included, whereas a C field would stop at the zero.
    EXPECT_EQ(t.Fields(0).AsString(), std::string("\x89PNG\0\x01", 6));
    // The empty text is stored as blanks, so there is no block number and the blob is null.
    EXPECT_TRUE(t.Fields(1).IsNull());
    EXPECT_EQ(describe(t.Fields(1).AsVariant()), "null");
}

TEST(DbfValues, ReadingFieldsAllocatesNothingOnceWarm) {
    TempDir dir;
    writeDbtMemo(dir.file("t.dbt"), {"um texto de memorando"});
    DbfWriter w({{"C", 'C', 20}, {"I", 'N', 5}, {"L", 'N', 12}, {"F", 'N', 10, 3}, {"D", 'D', 8},
                 {"B", 'L', 1}, {"M", 'M', 10}},
                0x83);
    for (int i = 0; i < 200; ++i)
        w.addRecord({"nome " + std::to_string(i), std::to_string(i), "123456789012", "-12345.678",
                     "20240229", i % 2 ? "T" : "F", "1"});
    w.writeFile(dir.file("t.dbf"));
    DbfTable t("tbDados", true);
    t.SetFileName(dir.file("t.dbf"));
    t.Open();
    const auto pass = [&] {
        std::size_t total = 0;
        for (t.First(); !t.Eof(); t.Next())
            for (const char* name : {"c", "I", "l", "F", "D", "b", "M"}) {
                DbfField& f = t.FieldByName(name);
                // The sizes and variant indexes are added up so that the results are used and the
                // two passes can be compared.
                total += f.IsNull() ? 0 : f.AsStringView().size();
                total += f.AsVariant().index();
            }
        return total;
    };
    // The first pass lets buffers grow to their final size; the promise holds from the second one
    // on.
    const std::size_t warm = pass();
    // Reset before counting starts, and nothing but the pass runs while it is on: the test macros
    // may allocate themselves and would spoil the count.
    allocations = 0;
    countAllocations = true;
    const std::size_t again = pass();
    countAllocations = false;
    // Shows that the counted pass did the same work as the warm one and did not reach 0
    // allocations by reading less.
    EXPECT_EQ(again, warm);
    EXPECT_EQ(allocations.load(), 0);
}
