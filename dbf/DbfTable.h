#pragma once
// Read-only access to one dBase-family table: a read-only open shared with
// readers only, header and descriptor checks, a cursor over whole records
// read in blocks, and field objects that decode the current record on every
// request.
#include "base/Error.h"
#include "base/FormatSettings.h"
#include "platform/FilePath.h"
#include "platform/ReadOnlyFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ledra::dbf {

// Positions in the platform's field type enumeration; DataType() reports these.
enum FieldType : int {
    ftUnknown = 0, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat,
    ftCurrency, ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc,
    ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary,
    ftCursor, ftFixedChar, ftWideString, ftLargeint
};

// The platform's name of a data type ("String", "Integer", "LargeInt", ...),
// as used in the type-mismatch message.
const char* fieldTypeName(int dataType);

// Whether some descriptor gives a field of this data type, and whether such
// a field can report this Size in a table that opens (the width for the
// text and byte types, 0 for every other).
bool isFieldDataType(int dataType);
bool canHaveSize(int dataType, std::int64_t size);

enum class DbfVariant { dBaseIII, Clipper, dBaseIV, dBaseVII, FoxPro, VisualFoxPro };

// A field value. A string view points into the table's own buffers and stays
// valid until the cursor moves, the table closes, or the same field is asked
// for its value again.
using Value = std::variant<std::monostate, std::string_view, std::int32_t,
                           std::int64_t, double, bool, Date>;

inline bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// Appends a value's text: a string unchanged, integers in decimal, a double in
// the general floating-point text, a date in the short date format, a boolean
// as "True"/"False". False, with nothing appended, for Null.
bool appendValueText(std::string& out, const Value& v, const FormatSettings& fs);

class DbfTable;

class DbfField {
public:
    const std::string& FullName() const { return name_; }
    int DataType() const { return dataType_; }
    int Size() const { return size_; }

    bool IsNull() const;
    // Text of the value for the current record ("" when it has none).
    std::string AsString() const;
    // Same text without a heap allocation: a view into a buffer owned by
    // the field, valid until the next call on this field or cursor move.
    std::string_view AsStringView() const;
    Value AsVariant() const;

    char TypeLetter() const { return letter_; }
    int Width() const { return width_; }
    int Decimals() const { return decimals_; }
    int Offset() const { return offset_; }  // byte offset within the record
    int Index() const { return index_; }

private:
    friend class DbfTable;
    friend struct DbfTableAccess;
    DbfTable* table_ = nullptr;
    std::string name_;
    char letter_ = 'C';
    int dataType_ = ftUnknown;
    int size_ = 0;
    int width_ = 0;
    int decimals_ = 0;
    int offset_ = 0;
    int index_ = 0;
    std::uint8_t flags_ = 0;  // VisualFoxPro descriptor flags
    int nullBit_ = -1;        // VisualFoxPro CanStoreNull bit number, -1 if none
    mutable std::string scratch_;
    mutable std::string raw_;  // the field's bytes when it runs past the record
};

// A character field a caller binds by name, whatever else the file holds.
struct FixedField {
    const char* name;
    int size;  // the Size the field object reports
};

class DbfTable {
public:

    // The read-ahead block of the format: also the longest record there is.
    static constexpr int BufferSize = 4096;
    // What one read of the records asks for (whole records, a BufferSize
    // block's worth at least): few reads, and the bytes stay in cache.
    static constexpr int ReadAheadSize = 256 * 1024;
    // Readable bytes after the last record of a read (of no meaning), so a
    // scan of a record in place may load whole vectors past its end.
    static constexpr int BufferSlack = 64;
    static constexpr int MemoBlockSize = 512;
    // Upper bound on a fixed field's text.
    static constexpr int FixedFieldCapacity = 8192;

    // Without fixed fields, the table has one field object per descriptor of
    // the file. With them, it has exactly those, in that order, each bound at
    // open to the file's character field of that name (an open fails when one
    // is missing or not a text).
    explicit DbfTable(std::string objectName, bool skipDeleted = false,
                      std::vector<FixedField> fixedFields = {});
    ~DbfTable();
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    // Object name, e.g. "tbDados"; it prefixes some failure texts.
    const std::string& Name() const { return objectName_; }

    // The file to open: its native path is what the file system gets, its
    // Windows-1252 text what failure texts show. A plain string is taken as
    // Windows-1252 text.
    void SetFileName(platform::FilePath path);
    const std::string& FileName() const { return path_.text; }
    const platform::FilePath& Path() const { return path_; }

    // Formats used by AsString for dates and floating-point values; defaults
    // to the Brazilian ones. The object must outlive the table's use.
    void SetFormats(const FormatSettings* fs);
    const FormatSettings& Formats() const { return *formats_; }

    bool SkipDeleted() const { return skipDeleted_; }
    void SetSkipDeleted(bool on) { skipDeleted_ = on; }

    void Open();    // throws ledra::Error with the open-failure texts
    // Opens this table as a second cursor on the file `owner` has open,
    // through the owner's open file (so it reads exactly the file the owner
    // opened and checked): the same header, fields, memo file,
    // settings and formats, with its own read buffer and field objects,
    // walking only the records numbered first to last (last 0: to the end
    // of the file). The owner must stay open while this one is; closing this
    // one leaves the files to the owner. Reads of the two may run at once.
    void OpenPart(DbfTable& owner, std::int64_t first, std::int64_t last);
    void Close();   // closing a closed table does nothing
    bool Active() const;

    bool Eof() const;
    void First();
    void Next();

    // Whole records in the file, deleted ones included (from its size at the
    // open). The cursor walks exactly these: a file cut short since ends the
    // walk with the reader's "changed while it was read" error, and records
    // added since are never read.
    std::int64_t RecordCount() const;
    // Throws that same error when the file is no longer as it was opened: its
    // size or last write time through the open file, or its size, or the
    // file itself, by its name. Readers call it once they have read what
    // they need of the file, before closing it; a part's owner answers for
    // the part.
    void CheckUnchanged() const;
    // The file's size when it was opened, in bytes: where every read of it
    // stops, the records' and ReadRaw's alike.
    std::uint64_t SizeAtOpen() const;
    // Size and last write time as the open file showed them at the open;
    // empty when the system could not tell (or the table is not open).
    std::optional<platform::ReadOnlyFile::Stamp> StampAtOpen() const;
    // The file's own bytes from `offset` (up to n of them, never past
    // SizeAtOpen()), read through the table's open file, so that whatever
    // is made of them (a digest) is made of the file the records are read
    // from. Safe to call from another thread while the cursor moves: it
    // shares nothing with the cursor but the file. Fewer bytes than asked
    // only at SizeAtOpen(); a file cut short since throws the reader's
    // "changed while it was read" error, a failed read its read error.
    std::size_t ReadRaw(std::uint64_t offset, void* buffer, std::size_t n) const;
    // The record count the header states (bytes 4 to 7). The cursor never
    // goes by it; a count that differs from RecordCount() tells of a file
    // cut short or grown since its header was written.
    std::int64_t HeaderRecordCount() const;
    // Bytes after the last whole record, apart from one end-of-file byte
    // 0x1A: the part of a record cut short (0 when the file ends cleanly).
    std::int64_t PartialRecordBytes() const;
    // Record number (from 1, deleted records counted) of the current record;
    // 0 when there is none.
    std::int64_t RecNo() const;
    // Deletion flag of the current record.
    bool CurrentDeleted() const;

    int FieldCount() const;
    DbfField& Fields(int index);
    // Name lookup ignoring letter case; throws "<object>: Field '<name>' not found".
    DbfField& FieldByName(std::string_view name);
    // Same lookup; nullptr when there is no such field.
    DbfField* FindField(std::string_view name);

    DbfVariant Variant() const;
    std::int64_t HeaderLength() const;
    int RecordLength() const;

    // The current record's bytes (RecordLength() of them), empty when none.
    std::string_view RecordBytes() const;

    // For a caller that checks records where they sit: the records already
    // read, from the current one on, `count` of RecordLength() bytes each
    // from `data`, the first numbered `firstRecNo`. Deleted records are among
    // them whatever SkipDeleted says (byte 0 tells); BufferSlack bytes may be
    // read after the last. Valid until the cursor moves past them; count 0
    // at Eof.
    struct Buffered {
        const char* data = nullptr;
        int count = 0;
        std::int64_t firstRecNo = 0;
    };
    Buffered BufferedRecords() const;
    // Stands on one of those records (a pointer of that run, at a record's
    // start) without reading, so that the field objects answer for it.
    void StandOn(const char* record);
    // Stands on the first visible record after those, reading on (Eof when
    // there is none).
    void NextBuffer();

private:
    friend class DbfField;
    friend struct DbfTableAccess;
    struct Impl;
    std::string objectName_;
    platform::FilePath path_;
    bool skipDeleted_;
    std::vector<FixedField> fixedFields_;
    const FormatSettings* formats_;
    std::unique_ptr<Impl> impl_;
};

} // namespace ledra::dbf
