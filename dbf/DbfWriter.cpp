#include "dbf/DbfWriter.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace ledra::dbf {

namespace {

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
    int len = 1;
    for (const auto& f : fields_) len += f.width();
    return len;
}

void DbfWriter::addRecord(const std::vector<std::string>& values, bool deleted) {
    std::string rec(1, deleted ? '*' : ' ');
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
    const std::size_t natural = headerSize + descSize * fields_.size() + (writeTerminator ? 1 : 0)
                                + extraHeaderBytes.size();
    put16(out, 8, headerLengthOverride.value_or(static_cast<std::uint16_t>(natural)));
    put16(out, 10, recordLengthOverride.value_or(static_cast<std::uint16_t>(recordLength())));
    out[28] = static_cast<char>(tableFlags);

    for (const auto& f : fields_) {
        std::string d(descSize, '\0');
        const std::size_t nameArea = v7 ? 32 : 11;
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

std::vector<int> writeDbtMemo(const std::string& path, const std::vector<std::string>& texts) {
    std::string out(512, '\0');
    std::vector<int> blocks;
    for (const auto& t : texts) {
        const auto block = static_cast<int>(out.size() / 512);
        blocks.push_back(block);
        out += t;
        out += "\x1A\x1A";
        out.resize((out.size() + 511) / 512 * 512, '\0');
    }
    put32(out, 0, static_cast<std::uint32_t>(out.size() / 512));
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot create " + path);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    return blocks;
}

} // namespace ledra::dbf
