#pragma once
// A small writer of dBase III-style tables. It builds the shipped catalogue,
// the example submissions, test fixtures and benchmark data; the validator
// itself never links it. Besides well-formed files it can produce the broken
// ones tests need (lying record counts, odd header lengths, missing end
// bytes, truncated files).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ledra::dbf {

struct FieldSpec {
    std::string name;       // raw name bytes, at most 11 (32 for dBaseVII) written
    char type = 'C';        // C N F D L M, or any other letter for hostile files
    int length = 1;         // length byte (C fields over 255: see decimals)
    int decimals = 0;       // decimals byte
    std::uint8_t flags = 0; // descriptor byte 18 (VisualFoxPro field flags)

    // Width the field takes in a record, as a reader places it.
    int width() const;
};

class DbfWriter {
public:
    explicit DbfWriter(std::vector<FieldSpec> fields, std::uint8_t version = 0x03);

    // Appends a record. Each value is fitted to its field's width: shorter
    // values are padded with blanks (C and L on the right, others on the
    // left, so numbers are right-aligned), longer ones are cut. A value of
    // exactly the width is stored as it stands, so tests can place blanks
    // wherever they like. Missing trailing values are blank.
    void addRecord(const std::vector<std::string>& values, bool deleted = false);
    // Appends a record of exactly these bytes (deletion flag included),
    // padded with blanks or cut to the record length.
    void addRawRecord(std::string bytes);

    std::size_t recordCount() const { return records_.size(); }
    int recordLength() const;

    // Knobs for hostile fixtures.
    std::optional<std::uint32_t> headerRecordCount;   // default: real count
    std::optional<std::uint16_t> headerLengthOverride;
    std::optional<std::uint16_t> recordLengthOverride;
    std::uint8_t tableFlags = 0;        // header byte 28
    bool writeTerminator = true;        // the 0x0D after the descriptors
    bool writeEofMarker = true;         // the trailing 0x1A
    std::string trailingBytes;          // written after the records (e.g. a partial record)
    std::string extraHeaderBytes;       // written between the terminator and the first record

    // The whole file.
    std::string bytes() const;
    // Writes the file; throws std::runtime_error when it cannot.
    void writeFile(const std::string& path) const;

private:
    std::vector<FieldSpec> fields_;
    std::uint8_t version_;
    std::vector<std::string> records_;
};

// Writes a table straight to a file through a large buffer, so memory stays
// the same whatever the number of records (the generator of big submissions
// writes millions). Records are given whole; the header's record count is
// patched in by finish(). The header bytes are the ones DbfWriter writes.
class DbfFileWriter {
public:
    // Creates (truncates) the file and writes the header; throws
    // std::runtime_error when it cannot.
    DbfFileWriter(const std::string& path, std::vector<FieldSpec> fields,
                  std::uint8_t version = 0x03, std::size_t bufferBytes = std::size_t{1} << 20);
    ~DbfFileWriter();
    DbfFileWriter(const DbfFileWriter&) = delete;
    DbfFileWriter& operator=(const DbfFileWriter&) = delete;

    int recordLength() const { return recordLength_; }
    std::uint64_t recordCount() const { return count_; }

    // Appends one record of exactly recordLength() bytes, deletion flag
    // first; shorter input is padded with blanks, longer is cut.
    void addRawRecord(std::string_view bytes);
    // Writes what is buffered, the end-of-file byte and the record count, and
    // closes the file; throws std::runtime_error on a write failure. Without
    // it the file is closed but left unfinished (count 0).
    void finish();

private:
    void flush();
    std::string path_;
    void* file_ = nullptr;  // std::FILE*
    int recordLength_ = 0;
    std::uint64_t count_ = 0;
    std::string buffer_;
    std::size_t bufferBytes_;
};

// Writes a memo file (.dbt layout, 512-byte blocks) holding the given texts,
// each ending with 0x1A 0x1A; returns the block number of each text.
std::vector<int> writeDbtMemo(const std::string& path, const std::vector<std::string>& texts);

} // namespace ledra::dbf
