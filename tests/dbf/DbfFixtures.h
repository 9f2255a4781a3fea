#pragma once
// Small builders shared by the reader's tests: binary field bytes, a
// FoxPro-style memo file, and a catch-the-message helper for opens.
#include "dbf/DbfTable.h"
#include "dbf/DbfWriter.h"
#include "tests/support/TestSupport.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ledra::test {

inline std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

inline std::string be32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(3 - i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

inline std::string le64(std::uint64_t v) { return le32(static_cast<std::uint32_t>(v)) + le32(static_cast<std::uint32_t>(v >> 32)); }
inline std::string be64(std::uint64_t v) { return be32(static_cast<std::uint32_t>(v >> 32)) + be32(static_cast<std::uint32_t>(v)); }

inline std::uint64_t doubleBits(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// A FoxPro memo file: big-endian block size at bytes 6-7, each memo a block
// with a big-endian type and length before its data. Returns the block of
// each text.
std::vector<std::uint32_t> writeFptMemo(const std::string& path, const std::vector<std::string>& texts,
                                        std::uint16_t blockSize = 64);

// A dBase IV memo file: little-endian block size at byte 20, each memo
// starting with FF FF 08 00 and its length (header included).
std::vector<std::uint32_t> writeDbt4Memo(const std::string& path, const std::vector<std::string>& texts,
                                         std::uint16_t blockSize = 256);

// Opens the table; returns the failure text, "" when it opened.
inline std::string openFailure(dbf::DbfTable& t) {
    try {
        t.Open();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// A value as text for comparisons in tables of cases.
std::string describe(const dbf::Value& v);

} // namespace ledra::test
