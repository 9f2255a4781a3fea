// The record scans a byte at a time against their whole-word and
// whole-vector forms: every byte value in every position of a chunk, and
// random ranges, lengths and bytes.
#include "dbf/ByteScan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace ledra::dbf {
namespace {

// The plain form the fast ones are measured against. Chunk k starts at offset at[k] in p, while lo
// and hi are packed end to end, so its bounds start at k * width. Both bounds are inclusive, and
// no chunks at all gives true.
bool inRangesByBytes(const char* p, const std::vector<std::uint32_t>& at, const std::vector<unsigned char>& lo,
                     const std::vector<unsigned char>& hi, std::uint32_t width) {
    for (std::size_t k = 0; k < at.size(); ++k)
        for (std::uint32_t i = 0; i < width; ++i) {
            // Where char is signed, a byte such as 0x80 would be negative and fall below every
            // bound without this cast.
            const unsigned char b = static_cast<unsigned char>(p[at[k] + i]);
            if (b < lo[k * width + i] || b > hi[k * width + i]) return false;
        }
    return true;
}

// The wide form is called only where it is compiled in. Elsewhere a width of 32 would fall through
// to the 16-byte form and check the wrong bytes, so callers take their widths from widths().
bool inRangesOf(std::uint32_t width, const char* p, const std::vector<std::uint32_t>& at,
                const std::vector<unsigned char>& lo, const std::vector<unsigned char>& hi) {
#if defined(LEDRA_HAVE_WIDE_RANGES)
    if (width == 32) return inRanges32(p, at.data(), lo.data(), hi.data(), at.size());
#endif
    return inRanges16(p, at.data(), lo.data(), hi.data(), at.size());
}

std::vector<std::uint32_t> widths() {
    std::vector<std::uint32_t> w{16};
    // The 32-byte form is tried only when wideRanges() says it can be used in this run.
    if (wideRanges()) w.push_back(32);
    return w;
}

TEST(ByteRanges, EveryByteValueAgainstEveryKindOfRangeInEveryPosition) {
    // The ranges the rules use (digits, above a blank, not zero, any) and
    // their neighbours.
    const std::pair<unsigned char, unsigned char> ranges[] = {
        {'0', '9'}, {0x21, 0xFF}, {0x01, 0xFF}, {0x00, 0xFF}, {0x00, 0x00}, {0xFF, 0xFF}, {0x80, 0x80}};
    for (const std::uint32_t width : widths()) {
        SCOPED_TRACE(width);
        for (const auto& [l, h] : ranges)
            for (std::uint32_t pos = 0; pos < width; ++pos)
                for (int b = 0; b < 256; ++b) {
                    // Every other byte is a '5' inside '0' to '9', so the answer hangs on the one
                    // byte under test. That byte sits in the second chunk, which also catches a
                    // scan that stops after the first.
                    std::string bytes(2 * width, '5');
                    bytes[width + pos] = static_cast<char>(b);
                    std::vector<unsigned char> lo(2 * width, '0'), hi(2 * width, '9');
                    lo[width + pos] = l;
                    hi[width + pos] = h;
                    const std::vector<std::uint32_t> at{0, width};
                    ASSERT_EQ(inRangesOf(width, bytes.data(), at, lo, hi), b >= l && b <= h)
                        << "byte " << b << " at " << pos << " in [" << int(l) << ", " << int(h) << "]";
                }
    }
}

TEST(ByteRanges, RandomChunksAndBytes) {
    // The fixed seed gives the same rounds on each run, so a round number in a failure can be
    // replayed.
    std::mt19937 rng(11);
    for (const std::uint32_t width : widths()) {
        for (int round = 0; round < 20000; ++round) {
            const std::size_t chunks = 1 + rng() % 4;
            // The spare chunk at the end covers the shifted starts: the last chunk may begin up to
            // 2 bytes late and must still lie inside the string.
            std::string bytes(chunks * width + width, '\0');
            // A quarter of the bytes are forced to be digits, so that the digit ranges below are
            // sometimes met and not only missed.
            for (char& c : bytes) c = static_cast<char>(rng() % 4 == 0 ? '0' + rng() % 10 : rng());
            std::vector<std::uint32_t> at;
            for (std::size_t k = 0; k < chunks; ++k) at.push_back(static_cast<std::uint32_t>(k * width + rng() % 3));
            std::vector<unsigned char> lo(chunks * width, 0), hi(chunks * width, 0xFF);
            for (std::size_t i = 0; i < lo.size(); ++i)
                if (rng() % 8 == 0) {
                    lo[i] = static_cast<unsigned char>(rng() % 256);
                    // Keeps hi between lo and 255: for lo 250 the remainder is taken by 6, adding
                    // 0 to 5, and for lo 255 it adds 0.
                    hi[i] = static_cast<unsigned char>(lo[i] + rng() % (256 - lo[i]));
                } else if (rng() % 2 == 0) {
                    lo[i] = '0';
                    hi[i] = '9';
                }
            ASSERT_EQ(inRangesOf(width, bytes.data(), at, lo, hi), inRangesByBytes(bytes.data(), at, lo, hi, width))
                << "round " << round << " width " << width;
        }
    }
}

TEST(ByteScan, ShortFieldsUpToTheirFirstZeroByte) {
    std::mt19937 rng(5);
    for (int round = 0; round < 20000; ++round) {
        char bytes[16];
        // About one byte in three is zero, so the first zero falls at varying places, both before
        // and after n.
        for (char& c : bytes) c = static_cast<char>(rng() % 3 == 0 ? 0 : rng());
        const std::uint32_t n = static_cast<std::uint32_t>(rng() % 9);
        ASSERT_EQ(upToZeroShort(bytes, n), upToZero(bytes, n)) << "round " << round << " n " << n;
    }
    for (std::uint32_t n = 0; n <= 8; ++n) {
        // The array has 16 bytes, so reading a whole 8-byte word from its start stays in bounds.
        // No zero lies within the first eight, so the result must have length n.
        const char eight[16] = "ABCDEFGH\0";
        EXPECT_EQ(upToZeroShort(eight, n).size(), n);
        // The mask keeps the low n bytes, 0xFFFFFF for n = 3. For n = 8 the formula would shift a
        // 64-bit value by 64, which is undefined, so that case is written out.
        EXPECT_EQ(wordMask(n), n == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1);
    }
}

} // namespace
} // namespace ledra::dbf
