/*
 * Builds table files as raw bytes, either whole in memory or streamed to disk. DbfWriter gathers
 * records already fitted to the record length, and bytes() joins header, descriptors, records and
 * end bytes in file order. DbfFileWriter borrows a DbfWriter without records for the same header,
 * then appends records through a buffer. Its header states zero records until finish() goes back
 * and writes the real count, so finish() has to be the last call. The memo writer stands apart and
 * shares just the little-endian helpers.
 */
#include "dbf/DbfWriter.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace ledra::dbf {

namespace {

// Stores the low byte first, so 321 (0x0141) becomes 41 01. The string must already reach past at
// + 1, as nothing is grown here.
void put16(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& s, std::size_t at, std::uint32_t v) {
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
}

bool isDBase7(std::uint8_t version) { return version == 0x04 || version == 0x8C; }

} // namespace

// For C and 0 the decimals byte serves as the high byte of the length: length 44 with decimals 1
// gives 44 + 256 = 300. D and L have a set width whatever the length byte says.
int FieldSpec::width() const {
    switch (type) {
    case 'C':
    case '0':
        return length + 256 * decimals;
    case 'D':
        return 8;
    case 'L':
        return 1;
    default:
        return length;
    }
}

DbfWriter::DbfWriter(std::vector<FieldSpec> fields, std::uint8_t version)
    : fields_(std::move(fields)), version_(version) {}

int DbfWriter::recordLength() const {
    // The 1 is the deletion flag byte before the first field.
    int len = 1;
    for (const auto& f : fields_) len += f.width();
    return len;
}

void DbfWriter::addRecord(const std::vector<std::string>& values, bool deleted) {
    std::string rec(1, deleted ? '*' : ' ');
    // The loop runs over the fields, so values beyond the last field are ignored.
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const auto& f = fields_[i];
        const auto w = static_cast<std::size_t>(f.width());
        std::string v = i < values.size() ? values[i] : std::string();
        if (v.size() > w) v.resize(w);
        if (v.size() < w) {
            const bool padRight = f.type == 'C' || f.type == 'L' || f.type == '0';
            const std::string pad(w - v.size(), ' ');
            v = padRight ? v + pad : pad + v;
        }
        rec += v;
    }
    records_.push_back(std::move(rec));
}

void DbfWriter::addRawRecord(std::string bytes) {
    bytes.resize(static_cast<std::size_t>(recordLength()), ' ');
    records_.push_back(std::move(bytes));
}

std::string DbfWriter::bytes() const {
    const bool v7 = isDBase7(version_);
    const std::size_t headerSize = v7 ? 68 : 32;
    const std::size_t descSize = v7 ? 48 : 32;

    std::string out(headerSize, '\0');
    out[0] = static_cast<char>(version_);
    out[1] = 126;  // fixed last-update date keeps rebuilt files byte-identical
    out[2] = 1;
    out[3] = 1;
    put32(out, 4, headerRecordCount.value_or(static_cast<std::uint32_t>(records_.size())));
    // For three fields under version 0x03 with the terminator and no extra bytes this is 32 + 3 *
    // 32 + 1 = 129, the offset of the first record.
    const std::size_t natural = headerSize + descSize * fields_.size() + (writeTerminator ? 1 : 0)
                                + extraHeaderBytes.size();
    // The overrides change what the header states, not how the records are laid out. A header
    // length below the real one leaves all the bytes in place.
    put16(out, 8, headerLengthOverride.value_or(static_cast<std::uint16_t>(natural)));
    put16(out, 10, recordLengthOverride.value_or(static_cast<std::uint16_t>(recordLength())));
    out[28] = static_cast<char>(tableFlags);

    for (const auto& f : fields_) {
        std::string d(descSize, '\0');
        const std::size_t nameArea = v7 ? 32 : 11;
        // The rest of the name area keeps its zero fill. A name that takes up the whole area has
        // no zero after it.
        std::copy_n(f.name.begin(), std::min(f.name.size(), nameArea), d.begin());
        if (v7) {
            d[32] = f.type;
            d[33] = static_cast<char>(f.length);
            d[34] = static_cast<char>(f.decimals);
        } else {
            d[11] = f.type;
            d[16] = static_cast<char>(f.length);
            d[17] = static_cast<char>(f.decimals);
            d[18] = static_cast<char>(f.flags);
        }
        out += d;
    }
    if (writeTerminator) out += '\x0D';
    out += extraHeaderBytes;
    // A header length pointing past the descriptors: fill the gap.
    if (headerLengthOverride && *headerLengthOverride > out.size())
        out.resize(*headerLengthOverride, '\0');
    for (const auto& r : records_) out += r;
    out += trailingBytes;
    if (writeEofMarker) out += '\x1A';
    return out;
}

void DbfWriter::writeFile(const std::string& path) const {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot create " + path);
    const std::string b = bytes();
    f.write(b.data(), static_cast<std::streamsize>(b.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

DbfFileWriter::DbfFileWriter(const std::string& path, std::vector<FieldSpec> fields,
                             std::uint8_t version, std::size_t bufferBytes)
    : path_(path), bufferBytes_(std::max<std::size_t>(bufferBytes, 4096)) {
    DbfWriter header(std::move(fields), version);
    recordLength_ = header.recordLength();
    // Records are still to follow, so the end byte has to wait for finish().
    header.writeEofMarker = false;
    // The header stays in the buffer and reaches the file with the first flush, ahead of the
    // records.
    buffer_ = header.bytes();
    // The fill is tested after a record is appended, so the buffer may run up to one record past
    // bufferBytes_.
    buffer_.reserve(bufferBytes_ + static_cast<std::size_t>(recordLength_));
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) throw std::runtime_error("cannot create " + path);
}

// Closes without flushing: after a failure, or without finish(), the records still buffered are
// dropped.
DbfFileWriter::~DbfFileWriter() {
    if (file_) std::fclose(static_cast<std::FILE*>(file_));
}

void DbfFileWriter::addRawRecord(std::string_view bytes) {
    const auto len = static_cast<std::size_t>(recordLength_);
    const auto n = std::min(bytes.size(), len);
    buffer_.append(bytes.data(), n);
    if (n < len) buffer_.append(len - n, ' ');
    ++count_;
    if (buffer_.size() >= bufferBytes_) flush();
}

void DbfFileWriter::flush() {
    // finish() clears file_, so a flush after it, or a second finish(), throws.
    if (!file_) throw std::runtime_error("cannot write " + path_);
    auto* f = static_cast<std::FILE*>(file_);
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), f) != buffer_.size())
        throw std::runtime_error("cannot write " + path_);
    buffer_.clear();
}

void DbfFileWriter::finish() {
    buffer_ += '\x1A';
    // The flush must come before the seek below, or the buffered records would be written over the
    // header.
    flush();
    auto* f = static_cast<std::FILE*>(file_);
    if (count_ > std::numeric_limits<std::uint32_t>::max())
        throw std::runtime_error("too many records for " + path_);
    const auto c = static_cast<std::uint32_t>(count_);
    const unsigned char le[4] = {static_cast<unsigned char>(c & 0xFF),
                                 static_cast<unsigned char>((c >> 8) & 0xFF),
                                 static_cast<unsigned char>((c >> 16) & 0xFF),
                                 static_cast<unsigned char>(c >> 24)};
    const bool ok = std::fseek(f, 4, SEEK_SET) == 0 && std::fwrite(le, 1, 4, f) == 4;
    // The C library may hold back bytes until the close, so a full disk can show up here first.
    const bool closed = std::fclose(f) == 0;
    // Cleared before the throw, so that the destructor doesn't close the same stream again.
    file_ = nullptr;
    if (!ok || !closed) throw std::runtime_error("cannot write " + path_);
}

std::vector<int> writeDbtMemo(const std::string& path, const std::vector<std::string>& texts) {
    // Block 0 is the memo header, so the first text gets block number 1.
    std::string out(512, '\0');
    std::vector<int> blocks;
    for (const auto& t : texts) {
        const auto block = static_cast<int>(out.size() / 512);
        blocks.push_back(block);
        out += t;
        out += "\x1A\x1A";
        // Rounds up to whole blocks: 510 bytes plus the two end bytes fill one block, 511 take
        // two.
        out.resize((out.size() + 511) / 512 * 512, '\0');
    }
    // The total number of blocks is also the number of the next free one.
    put32(out, 0, static_cast<std::uint32_t>(out.size() / 512));
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot create " + path);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    return blocks;
}

} // namespace ledra::dbf
