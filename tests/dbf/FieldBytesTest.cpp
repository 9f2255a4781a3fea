// The reader's predicates on a field's bytes against what its field objects
// answer for the same bytes: whoever reads a record in place with them reads
// what the table reads.
#include "dbf/DbfWriter.h"
#include "dbf/FieldBytes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ledra;
using namespace ledra::dbf;
using ledra::test::TempDir;

namespace {

// Every field of every record, with the field's bytes in the record.
template <class Check>
void eachField(std::uint8_t version, const std::vector<FieldSpec>& fields, const std::vector<std::string>& stored,
               Check check) {
    TempDir dir;
    DbfWriter w(fields, version);
    // Each stored text becomes one record that repeats it in all the fields, so each value meets
    // each field type. The check gets the bytes cut from the record, not the text given here,
    // because the field's width decides what is stored.
    for (const std::string& s : stored) w.addRecord(std::vector<std::string>(fields.size(), s));
    w.writeFile(dir.file("t.dbf"));
    DbfTable t("tbDados");
    t.SetFileName(dir.file("t.dbf"));
    t.Open();
    for (; !t.Eof(); t.Next())
        for (int i = 0; i < t.FieldCount(); ++i) {
            const DbfField& f = t.Fields(i);
            check(t, f, t.RecordBytes().substr(static_cast<std::size_t>(f.Offset()), static_cast<std::size_t>(f.Width())));
        }
}

// 2147483647 and -2147483648 are the ends of the 32-bit range, and 2147483648 is one past it. The
// two values with a zero byte are built with an explicit length, since a plain literal would end
// at that byte.
const std::vector<std::string> kStored{"", " ", "0", "12", "-7", "  42", "+3", "$1F", "1.5", "A", "T", "F", "?",
                                       "20260131", "2147483647", "2147483648", "-2147483648", "99999999999",
                                       std::string("1\0" "2", 3), std::string("\0", 1), "\xE9"};

// C is narrower than values such as "20260131", while WIDE holds the longest, 11 bytes, with room
// to spare. The count in the first test relies on there being exactly two text fields.
const std::vector<FieldSpec> kFields{{"C", 'C', 6}, {"WIDE", 'C', 12}, {"N", 'N', 4},     {"N9", 'N', 9},
                                     {"N11", 'N', 11}, {"NF", 'N', 6, 2}, {"F", 'F', 8, 1}, {"D", 'D', 8},
                                     {"L", 'L', 1}};

} // namespace

TEST(FieldBytes, ValueIsItsBytesWhereTheTableSaysSo) {
    for (const std::uint8_t version : {std::uint8_t{0x03}, std::uint8_t{0x30}}) {
        // Counts the fields that pass the early return, so that a predicate answering false for
        // everything cannot let the test succeed without comparing anything.
        int asBytes = 0;
        eachField(version, kFields, kStored, [&](DbfTable& t, const DbfField& f, std::string_view b) {
            if (!valueIsItsBytes(f.TypeLetter(), f.DataType(), t.Variant())) return;
            ++asBytes;
            const Value v = f.AsVariant();
            ASSERT_TRUE(std::holds_alternative<std::string_view>(v)) << f.FullName();
            EXPECT_EQ(std::get<std::string_view>(v), upToZero(b)) << f.FullName();
            // Holds for the blank texts too: a text field of blanks is a value, not a null.
            EXPECT_FALSE(f.IsNull()) << f.FullName();
        });
        // Text fields outside VisualFoxPro only.
        EXPECT_EQ(asBytes, version == 0x03 ? 2 * static_cast<int>(kStored.size()) : 0);
    }
}

TEST(FieldBytes, BlankIsTheNullOfNumbersDatesAndLogicals) {
    int blanks = 0;
    eachField(0x03, kFields, kStored, [&](DbfTable&, const DbfField& f, std::string_view b) {
        if (!nullWhenBlank(f.TypeLetter())) return;
        blanks += blankBytes(b);
        EXPECT_EQ(f.IsNull(), blankBytes(b)) << f.FullName() << " \"" << b << '"';
    });
    EXPECT_GT(blanks, 0);
}

TEST(FieldBytes, IntegerOfBytesIsTheValueOfAnIntegerField) {
    int numbers = 0;
    eachField(0x03, kFields, kStored, [&](DbfTable&, const DbfField& f, std::string_view b) {
        if (f.DataType() != ftInteger) return;
        std::int32_t n = 0;
        // Blank bytes are ruled out before the conversion. What remains either converts to the
        // field's exact value or, as the last assertion demands, the field answers null.
        const bool has = !blankBytes(b) && integerOfBytes(b, n);
        const Value v = f.AsVariant();
        ASSERT_EQ(std::holds_alternative<std::int32_t>(v), has) << f.FullName() << " \"" << b << '"';
        if (has) {
            EXPECT_EQ(std::get<std::int32_t>(v), n) << f.FullName();
        }
        ASSERT_TRUE(has || isNull(v)) << f.FullName() << " \"" << b << '"';
        numbers += has;
    });
    EXPECT_GT(numbers, 0);
}
