#pragma once
// Scans of a record's bytes eight at a time. The reader runs them for most
// fields of every record, and the validation's rule plan runs the same ones
// on the record in place, so a value reads alike on both ways.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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
inline std::uint64_t wordMask(std::uint32_t width) {
    char bytes[8] = {};
    std::memset(bytes, 0xFF, width < 8 ? width : 8);
    return load64(bytes);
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

} // namespace ledra::dbf
