#pragma once
// Yes/no judgements of one field value's text, used by the field checks and
// by the rule plan. Each rule has one entry (validaCPF, validaAnoMes) that
// decides it for every text. The forms for the value nearly every record
// holds (eleven plain digits of a CPF, six digits of a year and month) sit
// beside their entry, are built from the same pieces, and are what the
// entry itself runs on such a value or are held equal to it by
// tests/validation/RuleFormsTest.cpp; the plan asks only the entries and
// those forms.
#include "dbf/ByteScan.h"
#include "rulebook/ValueText.h"
#include "rulebook/YearWindow.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ledra::validation {

// True when the trimmed text has exactly `expected` characters. Inline: it
// runs for every field under the length rule.
inline bool validaTamanho(std::string_view text, int expected) {
    return static_cast<std::int64_t>(trimView(text).size()) == expected;
}

namespace detail {

// Check digit of a CPF's weighed sum, from a table of every sum eleven
// digits can give (at most 9 x 65).
struct CpfCheckDigits {
    char of[600];
    constexpr CpfCheckDigits() : of() {
        for (int s = 0; s < 600; ++s) of[s] = static_cast<char>('0' + ((11 - s % 11) % 11) % 10);
    }
};
inline constexpr CpfCheckDigits kCpfCheckDigits;

bool validaCPFGeneral(std::string_view text);
bool validaAnoMesGeneral(std::string_view text, int currentYear);

} // namespace detail

inline char cpfCheckDigit(int weighedSum) { return detail::kCpfCheckDigits.of[weighedSum]; }

// The weighed sums of a CPF's digits (values 0 to 9): the first of digits 1
// to 9, whose check digit is the tenth; the second of digits 1 to 10, whose
// check digit is the eleventh.
constexpr int cpfFirstSum(const int* d) {
    int s = 0;
    for (int k = 0; k < 9; ++k) s += d[k] * (10 - k);
    return s;
}
constexpr int cpfSecondSum(const int* d) {
    int s = 0;
    for (int k = 0; k < 10; ++k) s += d[k] * (11 - k);
    return s;
}

namespace detail {
// The weight of each digit in a sum, read off the sum itself: the sum of
// digits that are all 0 but the k-th, a 1. Sixteen, the last ones 0.
template <int (*Sum)(const int*)>
struct CpfWeights {
    alignas(16) std::int16_t of[16];
    constexpr CpfWeights() : of() {
        for (int k = 0; k < 11; ++k) {
            int d[11] = {};
            d[k] = 1;
            of[k] = static_cast<std::int16_t>(Sum(d));
        }
    }
};
inline constexpr CpfWeights<cpfFirstSum> kCpfFirstWeights;
inline constexpr CpfWeights<cpfSecondSum> kCpfSecondWeights;
} // namespace detail

// True when the 11 bytes at p are decimal digits.
inline bool elevenDigits(const char* p) {
    return dbf::allDigits(dbf::load64(p)) && dbf::allDigits(dbf::load64(p + 3));
}

// The repeated-character part of the CPF rule: a number whose characters
// left after the punctuation are all the text's first is refused.
inline bool cpfOneCharacter(std::string_view rest, char first) { return dbf::allBytes(rest, first); }

// cpfOneCharacter of eleven bytes at p, whose first is p[0]: two
// overlapping loads, each byte against the next, cover all eleven.
inline bool cpfElevenAlike(const char* p) {
    return dbf::load64(p) == dbf::load64(p + 1) && dbf::load64(p + 2) == dbf::load64(p + 3);
}

// The CPF rule of eleven digits at p: refused when all are the same, else
// the two check digits. The portable form of cpfElevenDigitsWide.
inline bool cpfElevenDigits(const char* p) {
    if (cpfElevenAlike(p)) return false;
    int d[11];
    for (int k = 0; k < 11; ++k) d[k] = p[k] - '0';
    return p[9] == cpfCheckDigit(cpfFirstSum(d)) && p[10] == cpfCheckDigit(cpfSecondSum(d));
}

// cpfElevenDigits where sixteen bytes may be read from p: both sums in a few
// vector steps, the bytes after the eleventh weighing nothing. validaCPF
// and the rule plan judge eleven digits through it.
inline bool cpfElevenDigitsWide(const char* p) {
#if defined(__SSE2__) || defined(_M_X64)
    if (cpfElevenAlike(p)) return false;
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
    const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
    const auto* w1 = reinterpret_cast<const __m128i*>(detail::kCpfFirstWeights.of);
    const auto* w2 = reinterpret_cast<const __m128i*>(detail::kCpfSecondWeights.of);
    const __m128i s1 = _mm_add_epi32(_mm_madd_epi16(lo, _mm_load_si128(w1)), _mm_madd_epi16(hi, _mm_load_si128(w1 + 1)));
    const __m128i s2 = _mm_add_epi32(_mm_madd_epi16(lo, _mm_load_si128(w2)), _mm_madd_epi16(hi, _mm_load_si128(w2 + 1)));
    // [a0 + a2, a1 + a3, b0 + b2, b1 + b3], then each pair added up.
    const __m128i t = _mm_add_epi32(_mm_unpacklo_epi64(s1, s2), _mm_unpackhi_epi64(s1, s2));
    const __m128i u = _mm_add_epi32(t, _mm_shuffle_epi32(t, _MM_SHUFFLE(2, 3, 0, 1)));
    const int first = _mm_cvtsi128_si32(u), second = _mm_cvtsi128_si32(_mm_srli_si128(u, 8));
    return p[9] == cpfCheckDigit(first) && p[10] == cpfCheckDigit(second);
#else
    return cpfElevenDigits(p);
#endif
}

// The CPF rule: true when the text carries a CPF whose two check digits are
// right. Up to two points and one hyphen are removed first; a number of one
// repeated character is rejected. Throws when it has to read a character the
// text lacks or a non-digit as a digit. Eleven plain digits, nearly every
// CPF, are weighed by cpfElevenDigitsWide; every other text takes the
// general way, which decides the same for those.
inline bool validaCPF(std::string_view text) {
    if (text.size() == 11 && elevenDigits(text.data())) {
        alignas(16) char wide[16] = {};
        std::memcpy(wide, text.data(), 11);
        return cpfElevenDigitsWide(wide);
    }
    return detail::validaCPFGeneral(text);
}

// The window for six bytes known to be digits, judged as texts: four digits
// of year and two of month compare as numbers do, so a window's ends in
// digits, loaded as big-endian numbers, bound them in two comparisons. Built
// from anoMesJanela once per file (the rule plan's, which judges a fitting
// record's dates by it), it answers as anoMesOfDigits, which validaAnoMes
// runs on six digits.
class AnoMesDigitos {
public:
    explicit AnoMesDigitos(int currentYear) {
        const AnoMesJanela w = anoMesJanela(currentYear);
        yearLo_ = digits4(w.firstYear);
        yearSpan_ = digits4(w.lastYear) - yearLo_;
        monthLo_ = digits2(w.firstMonth);
        monthSpan_ = digits2(w.lastMonth) - monthLo_;
        // Ends that four and two digits cannot write, or that cross, leave
        // every date to the general judgement.
        exact_ = w.firstYear >= 0 && w.firstYear <= w.lastYear && w.lastYear <= 9999 && w.firstMonth >= 0
                 && w.firstMonth <= w.lastMonth && w.lastMonth <= 99;
        window_ = w;
    }
    bool exact() const { return exact_; }
    // p: six digits (and two more bytes that may be read).
    bool contains(const char* p) const {
        if constexpr (std::endian::native == std::endian::little) {
            // One load: the year's four bytes and the month's two, big-endian.
            const std::uint64_t w = __builtin_bswap64(dbf::load64(p));
            return (static_cast<std::uint32_t>(w >> 32) - yearLo_ <= yearSpan_)
                   & ((static_cast<std::uint32_t>(w >> 16) & 0xFFFF) - monthLo_ <= monthSpan_);
        }
        return (bigEndian4(p) - yearLo_ <= yearSpan_) & (bigEndian2(p + 4) - monthLo_ <= monthSpan_);
    }

#if defined(LEDRA_HAVE_WIDE_RANGES)
    // contains() of four dates at once, each with six digits and two more
    // bytes to read: the digits weighed into a year and a month per date.
    // A date whose eight bytes are its entry of `ninesOf` passes as well (a
    // lane of zeros, which six digits never load as, lets none pass).
    [[gnu::target("avx2")]] bool containsFour(const char* p0, const char* p1, const char* p2, const char* p3,
                                              const std::uint64_t (&ninesOf)[4]) const {
        const __m256i nines = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ninesOf));
        const __m256i v = _mm256_set_epi64x(static_cast<long long>(dbf::load64(p3)), static_cast<long long>(dbf::load64(p2)),
                                            static_cast<long long>(dbf::load64(p1)), static_cast<long long>(dbf::load64(p0)));
        const __m256i d = _mm256_sub_epi8(v, _mm256_set1_epi8('0'));
        // Per date: [y0 y1 y2 y3 m0 m1 - -] -> [y0y1, y2y3, m0m1, 0] -> [year, month].
        const __m256i pairs = _mm256_maddubs_epi16(d, _mm256_set1_epi64x(0x0000010A010A010ALL));
        const __m256i n = _mm256_madd_epi16(pairs, _mm256_set1_epi64x(0x0000000100010064LL));
        const __m256i lo = _mm256_set1_epi64x(static_cast<long long>(static_cast<std::uint64_t>(window_.firstMonth) << 32
                                                                     | static_cast<std::uint32_t>(window_.firstYear)));
        const __m256i hi = _mm256_set1_epi64x(static_cast<long long>(static_cast<std::uint64_t>(window_.lastMonth) << 32
                                                                     | static_cast<std::uint32_t>(window_.lastYear)));
        const __m256i out = _mm256_or_si256(_mm256_cmpgt_epi32(lo, n), _mm256_cmpgt_epi32(n, hi));
        const __m256i in = _mm256_or_si256(_mm256_cmpeq_epi64(out, _mm256_setzero_si256()), _mm256_cmpeq_epi64(v, nines));
        return _mm256_movemask_epi8(in) == -1;
    }
#endif

private:
    static std::uint32_t bigEndian4(const char* p) {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap32(w);
        return w;
    }
    static std::uint32_t bigEndian2(const char* p) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) << 8 | static_cast<unsigned char>(p[1]);
    }
    static std::uint32_t digits4(std::int32_t n) {
        const char t[4] = {static_cast<char>('0' + n / 1000 % 10), static_cast<char>('0' + n / 100 % 10),
                           static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
        return bigEndian4(t);
    }
    static std::uint32_t digits2(std::int32_t n) {
        const char t[2] = {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
        return bigEndian2(t);
    }
    std::uint32_t yearLo_ = 0, yearSpan_ = 0, monthLo_ = 0, monthSpan_ = 0;
    AnoMesJanela window_{};
    bool exact_ = false;
};

inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

inline bool sixDigits(const char* p) {
    return isDigit(p[0]) && isDigit(p[1]) && isDigit(p[2]) && isDigit(p[3]) && isDigit(p[4])
           && isDigit(p[5]);
}

// The year and month of six digits at p, judged.
inline bool anoMesOfDigits(const char* p, int currentYear) {
    const int year = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
    const int month = (p[4] - '0') * 10 + (p[5] - '0');
    return anoMesNaJanela(year, month, currentYear);
}

// sixDigits in one load, where eight bytes may be read from p: the two after
// the six count as digits.
inline bool sixDigitsInWord(const char* p) {
    const std::uint64_t six = dbf::wordMask(6);
    return dbf::allDigits((dbf::load64(p) & six) | (0x3030303030303030ULL & ~six));
}

// True when the six bytes at p are digits of a year and month in the window,
// as nearly every date starts; `word`: eight bytes may be read from p.
inline bool anoMesDigits(const char* p, int currentYear, bool word = false) {
    return (word ? sixDigitsInWord(p) : sixDigits(p)) && anoMesOfDigits(p, currentYear);
}

// The year-and-month rule: true when the text starts with a year
// (characters 1-4) and a month (characters 5-6) in anoMesJanela's window.
// Six digits, as nearly every date starts, are judged by the two pieces of
// anoMesDigits (the digits in one load when the text has eight bytes);
// every other text takes the general way, which decides the same for those.
inline bool validaAnoMes(std::string_view text, int currentYear) {
    if (text.size() >= 6 && (text.size() >= 8 ? sixDigitsInWord(text.data()) : sixDigits(text.data())))
        return anoMesOfDigits(text.data(), currentYear);
    return detail::validaAnoMesGeneral(text, currentYear);
}

} // namespace ledra::validation
