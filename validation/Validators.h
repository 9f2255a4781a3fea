#pragma once
// Yes/no judgements of one field value's text, used by the field checks and
// by the rule plan. The common forms (eleven plain digits of a CPF, six
// digits of a year and month) are judged inline, on the bytes, so the plan
// can ask them of every record; anything else takes the general way of the
// same rule.
#include "dbf/ByteScan.h"
#include "validation/ValueText.h"

#include <cstdint>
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
inline int cpfFirstSum(const int* d) {
    int s = 0;
    for (int k = 0; k < 9; ++k) s += d[k] * (10 - k);
    return s;
}
inline int cpfSecondSum(const int* d) {
    int s = 0;
    for (int k = 0; k < 10; ++k) s += d[k] * (11 - k);
    return s;
}

// True when the 11 bytes at p are decimal digits.
inline bool elevenDigits(const char* p) {
    return dbf::allDigits(dbf::load64(p)) && dbf::allDigits(dbf::load64(p + 3));
}

// The CPF rule of eleven digits at p: refused when all are the same, else
// the two check digits.
inline bool cpfElevenDigits(const char* p) {
    if (dbf::load64(p) == dbf::load64(p + 1) && dbf::load64(p + 2) == dbf::load64(p + 3)) return false;
    int d[11];
    for (int k = 0; k < 11; ++k) d[k] = p[k] - '0';
    return p[9] == cpfCheckDigit(cpfFirstSum(d)) && p[10] == cpfCheckDigit(cpfSecondSum(d));
}

// True when the text carries a CPF whose two check digits are right. Up to two
// points and one hyphen are removed first; a number of one repeated character
// is rejected. Throws when it has to read a character the text lacks or a
// non-digit as a digit.
inline bool validaCPF(std::string_view text) {
    if (text.size() == 11 && elevenDigits(text.data())) return cpfElevenDigits(text.data());
    return detail::validaCPFGeneral(text);
}

// The window of a date's year and month: years 1900 to currentYear + 5,
// months 1 to 12.
inline bool anoMesNaJanela(std::int32_t year, std::int32_t month, int currentYear) {
    return year >= 1900 && year <= currentYear + 5 && month >= 1 && month <= 12;
}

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

// True when the text starts with a year (characters 1-4) from 1900 to
// currentYear + 5 and a month (characters 5-6) from 1 to 12.
inline bool validaAnoMes(std::string_view text, int currentYear) {
    if (text.size() >= 6 && sixDigits(text.data())) return anoMesOfDigits(text.data(), currentYear);
    return detail::validaAnoMesGeneral(text, currentYear);
}

} // namespace ledra::validation
