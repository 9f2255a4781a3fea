/*
 * Builds memo files for the reader's tests and turns decoded values into comparable text. Both
 * writers work alike: they assemble the whole file in a string, start each memo on a block
 * boundary, note its block number, and fill in the next free block last, once the size is known.
 * The block numbers they return are what a test stores in the memo field of its records.
 */
#include "tests/dbf/DbfFixtures.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace ledra::test {

namespace {

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot create " + path);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Rounds up to a whole block and fills with zeros: 520 bytes with blocks of 64 become 576, and an
// exact multiple stays as it is. The block size must not be 0.
void padTo(std::string& s, std::size_t blockSize) {
    s.resize((s.size() + blockSize - 1) / blockSize * blockSize, '\0');
}

} // namespace

std::vector<std::uint32_t> writeFptMemo(const std::string& path, const std::vector<std::string>& texts,
                                        std::uint16_t blockSize) {
    std::string out(512, '\0');
    out[6] = static_cast<char>(blockSize >> 8);
    out[7] = static_cast<char>(blockSize & 0xFF);
    // Pads the header as well, so that memos start on a block even when a block is larger than 512
    // bytes. With blocks of 64 the first memo is block 8.
    padTo(out, blockSize);
    std::vector<std::uint32_t> blocks;
    for (const auto& t : texts) {
        blocks.push_back(static_cast<std::uint32_t>(out.size() / blockSize));
        // Type 1 marks text. The length counts the text alone, without these 8 header bytes.
        out += be32(1) + be32(static_cast<std::uint32_t>(t.size())) + t;
        padTo(out, blockSize);
    }
    out.replace(0, 4, be32(static_cast<std::uint32_t>(out.size() / blockSize)));
    writeAll(path, out);
    return blocks;
}

std::vector<std::uint32_t> writeDbt4Memo(const std::string& path, const std::vector<std::string>& texts,
                                         std::uint16_t blockSize) {
    std::string out(512, '\0');
    // Low byte first here, the reverse of the FPT header.
    out[20] = static_cast<char>(blockSize & 0xFF);
    out[21] = static_cast<char>(blockSize >> 8);
    padTo(out, blockSize);
    std::vector<std::uint32_t> blocks;
    for (const auto& t : texts) {
        blocks.push_back(static_cast<std::uint32_t>(out.size() / blockSize));
        // The length 4 is given because the marker ends in a zero byte that would otherwise be
        // dropped. Unlike in the FPT form, the stored length includes the 8 header bytes.
        out += std::string("\xFF\xFF\x08\x00", 4) + le32(static_cast<std::uint32_t>(t.size() + 8)) + t;
        padTo(out, blockSize);
    }
    out.replace(0, 4, le32(static_cast<std::uint32_t>(out.size() / blockSize)));
    writeAll(path, out);
    return blocks;
}

std::string describe(const dbf::Value& v) {
    char buf[64];
    // The case numbers follow the order of the alternatives in dbf::Value. If that order changes,
    // these must change with it, or std::get throws.
    switch (v.index()) {
    case 0: return "null";
    case 1: return "s:" + std::string(std::get<std::string_view>(v));
    case 2: return "i32:" + std::to_string(std::get<std::int32_t>(v));
    case 3: return "i64:" + std::to_string(std::get<std::int64_t>(v));
    // Fifteen significant digits print 1234.5678 as written, without the noise of the binary
    // fraction.
    case 4: std::snprintf(buf, sizeof buf, "d:%.15g", std::get<double>(v)); return buf;
    case 5: return std::get<bool>(v) ? "b:true" : "b:false";
    case 6: {
        const auto& d = std::get<Date>(v);
        std::snprintf(buf, sizeof buf, "date:%04d-%02d-%02d", d.year, d.month, d.day);
        return buf;
    }
    }
    return "?";
}

} // namespace ledra::test
