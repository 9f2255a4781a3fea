#pragma once
// A small writer of dBase III-style tables. It builds the shipped catalogue,
// the example submissions, test fixtures and benchmark data; the validator
// itself never links it. Besides well-formed files it can produce the broken
// ones tests need (lying record counts, odd header lengths, missing end
// bytes, truncated files).
#include <cstdint>
#include <optional>
#include <string>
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

// Writes a memo file (.dbt layout, 512-byte blocks) holding the given texts,
// each ending with 0x1A 0x1A; returns the block number of each text.
std::vector<int> writeDbtMemo(const std::string& path, const std::vector<std::string>& texts);

} // namespace ledra::dbf
