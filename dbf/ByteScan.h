#pragma once
// Scans of a record's bytes eight at a time. The reader runs them for most
// fields of every record, and the validation's rule plan runs the same ones
// on the record in place, so a value reads alike on both ways.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#include <immintrin.h>
#endif

namespace ledra::dbf {

// Eight bytes from p, in the machine's order; p need not be aligned.
inline std::uint64_t load64(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// True when one of the eight bytes of w is zero.
inline bool hasZeroByte(std::uint64_t w) {
    return ((w - 0x0101010101010101ULL) & ~w & 0x8080808080808080ULL) != 0;
}

// True when every byte of w is a decimal digit.
inline bool allDigits(std::uint64_t w) {
    const std::uint64_t x = w ^ 0x3030303030303030ULL;
    // A byte above 9 sets its top bit once 0x76 is added; a byte that already
    // had it set (and may carry into the next) is refused anyway.
    return (((x + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL) == 0;
}

// The bits of an eight-byte load that hold the first `width` bytes, in
// whatever order the machine loads them.
// Worked out in registers: a mask built in memory and loaded back costs a
// stalled store-to-load forward wherever it is not folded away.
constexpr std::uint64_t wordMask(std::uint32_t width) {
    if (width >= 8) return ~std::uint64_t{0};
    const std::uint64_t low = (std::uint64_t{1} << (8 * width)) - 1;
    if constexpr (std::endian::native == std::endian::little) return low;
    else return ~(~std::uint64_t{0} >> (8 * width));
}

// A text field's value: its bytes up to the first zero byte.
[[gnu::always_inline]] inline std::string_view upToZero(const char* p, std::size_t n) {
    std::size_t i = 0;
    if (n >= 8) {
        for (; i + 8 <= n; i += 8)
            if (hasZeroByte(load64(p + i))) break;
        if (i == n) return {p, n};
        // The last, overlapping word settles the tail without a byte loop.
        if (i + 8 > n && !hasZeroByte(load64(p + n - 8))) return {p, n};
    }
    for (; i < n; ++i)
        if (p[i] == '\0') break;
    return {p, i};
}
[[gnu::always_inline]] inline std::string_view upToZero(std::string_view s) {
    return upToZero(s.data(), s.size());
}

// upToZero of a field of up to eight bytes where eight may be read from p:
// one load, the bytes after the field taken as not zero.
inline std::string_view upToZeroShort(const char* p, std::uint32_t n) {
    const std::uint64_t w = load64(p) | ~wordMask(n);
    // The lowest flagged byte is the first zero byte (flags above it may be
    // borrows, never below).
    const std::uint64_t z = (w - 0x0101010101010101ULL) & ~w & 0x8080808080808080ULL;
    if (z == 0) return {p, n};
    if constexpr (std::endian::native == std::endian::little)
        return {p, static_cast<std::size_t>(std::countr_zero(z) / 8)};
    else
        return upToZero(p, n);
}

// True when all n bytes at p are c (also when n is 0).
inline bool allBytes(const char* p, std::size_t n, char c) {
    const std::uint64_t pattern = 0x0101010101010101ULL * static_cast<unsigned char>(c);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        if (load64(p + i) != pattern) return false;
    for (; i < n; ++i)
        if (p[i] != c) return false;
    return true;
}
inline bool allBytes(std::string_view s, char c) { return allBytes(s.data(), s.size(), c); }

// A record judged a whole at a time: each byte must lie in a range of its
// own, [lo, hi] unsigned (a digit, a byte above a blank, any byte), and the
// bytes of a chunk of 16 (or 32, where the processor has AVX2) are tested
// at once. inRanges: every byte of `chunks` chunks, the k-th at p + at[k],
// lies in its range; lo and hi hold `width` bytes a chunk, one chunk after
// the other.
#if defined(__SSE2__) || defined(_M_X64)
inline bool inRanges16(const char* p, const std::uint32_t* at, const unsigned char* lo, const unsigned char* hi,
                       std::size_t chunks) {
    __m128i bad = _mm_setzero_si128();
    for (std::size_t k = 0; k < chunks; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at[k]));
        // Saturating differences: not zero below lo or above hi.
        const __m128i below = _mm_subs_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo + 16 * k)), v);
        const __m128i above = _mm_subs_epu8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi + 16 * k)));
        bad = _mm_or_si128(bad, _mm_or_si128(below, above));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(bad, _mm_setzero_si128())) == 0xFFFF;
}

#if defined(__GNUC__)
#define LEDRA_HAVE_WIDE_RANGES 1
[[gnu::target("avx2")]] inline bool inRanges32(const char* p, const std::uint32_t* at, const unsigned char* lo,
                                               const unsigned char* hi, std::size_t chunks) {
    __m256i bad = _mm256_setzero_si256();
    for (std::size_t k = 0; k < chunks; ++k) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at[k]));
        const __m256i below = _mm256_subs_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo + 32 * k)), v);
        const __m256i above = _mm256_subs_epu8(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hi + 32 * k)));
        bad = _mm256_or_si256(bad, _mm256_or_si256(below, above));
    }
    return _mm256_testz_si256(bad, bad) != 0;
}
// True where the processor runs inRanges32.
inline bool wideRanges() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#else
inline bool wideRanges() { return false; }
#endif

#else
inline bool inRanges16(const char* p, const std::uint32_t* at, const unsigned char* lo, const unsigned char* hi,
                       std::size_t chunks) {
    for (std::size_t k = 0; k < chunks; ++k)
        for (std::uint32_t i = 0; i < 16; ++i) {
            const unsigned char b = static_cast<unsigned char>(p[at[k] + i]);
            if (b < lo[k * 16 + i] || b > hi[k * 16 + i]) return false;
        }
    return true;
}
inline bool wideRanges() { return false; }
#endif

} // namespace ledra::dbf
