/*
 * Turns stored field text and day numbers into values under strict rules. The number parsers must
 * use up the whole text, and a result has to lie in range, or the function returns false. The
 * output argument is written just before a true return, so after a failure it still holds what the
 * caller put there. The functions share no state and can be called in any order.
 */
#include "dbf/FieldDecode.h"

#include <charconv>
#include <system_error>

namespace ledra::dbf {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// Blanks are skipped in front but not behind, so "12 " is refused.
bool parseIntegerText(std::string_view s, std::int64_t min, std::int64_t max, std::int64_t& out) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches empty or blank text and a sign or hex prefix with no digits after it.
    if (i >= s.size()) return false;
    // Magnitude limit of the side we are on, as an unsigned number.
    const std::uint64_t limit = negative ? static_cast<std::uint64_t>(-(min + 1)) + 1
                                         : static_cast<std::uint64_t>(max);
    // With a minimum of 0 or more even "-0" is refused.
    if (negative && min >= 0) return false;
    std::uint64_t v = 0;
    for (; i < s.size(); ++i) {
        const int d = base == 16 ? hexValue(s[i]) : (isDigit(s[i]) ? s[i] - '0' : -1);
        if (d < 0) return false;
        const auto ud = static_cast<std::uint64_t>(d);
        // Tests before multiplying, so v can't overflow. With limit 32767 and v at 3276, a next
        // digit 7 passes (32760 / 10 = 3276) and an 8 fails (32759 / 10 = 3275).
        if (v > (limit - ud) / static_cast<std::uint64_t>(base)) return false;
        v = v * static_cast<std::uint64_t>(base) + ud;
    }
    // Negating v - 1 and then taking off 1 reaches the lowest 64-bit value, whose magnitude
    // doesn't fit in the signed type.
    if (negative) out = v == 0 ? 0 : -static_cast<std::int64_t>(v - 1) - 1;
    else out = static_cast<std::int64_t>(v);
    return true;
}

bool parseFloatText(std::string_view s, double& out) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    s = s.substr(b, e - b);

    // The form is checked by hand first, because from_chars would also take "inf" and "nan",
    // refuses a leading "+" and stops quietly at trailing text.
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t numberStart = i;
    bool digits = false;
    bool point = false;
    bool nonZero = false;
    for (; i < s.size(); ++i) {
        if (isDigit(s[i])) {
            digits = true;
            if (s[i] != '0') nonZero = true;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits && !point) return false;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
        const std::size_t expDigits = i;
        while (i < s.size() && isDigit(s[i])) ++i;
        if (i == expDigits) return false;
    }
    // A second point ends the scan above, so "1.2.3" fails here.
    if (i != s.size()) return false;
    if (!digits) {  // a lone point reads as zero
        out = negative ? -0.0 : 0.0;
        return true;
    }

    double v = 0.0;
    const char* first = s.data() + numberStart;
    const char* last = s.data() + s.size();
    const auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too small to tell from zero is zero; too large has no value. A
        // numeric field is at most 255 bytes, so the exponent's sign tells.
        if (!nonZero || negativeExponent) v = 0.0;
        else return false;
    } else if (r.ec != std::errc() || r.ptr != last) {
        return false;
    }
    // The sign was left out of the conversion and is put back here.
    out = negative ? -v : v;
    return true;
}

bool decodeDateText(std::string_view s, Date& out) {
    // Bytes after the eighth are not looked at.
    if (s.size() < 8) return false;
    int c[8];
    for (int i = 0; i < 8; ++i) {
        c[i] = static_cast<unsigned char>(s[static_cast<std::size_t>(i)]) - 48;
        // The arithmetic below would turn a stray blank or colon into a
        // plausible year or day; a byte that is no digit makes no date.
        if (c[i] < 0 || c[i] > 9) return false;
    }
    const int year = 1000 * c[0] + 100 * c[1] + 10 * c[2] + c[3];
    const int month = 10 * c[4] + c[5];
    const int day = 10 * c[6] + c[7];
    if (!isValidDate(year, month, day)) return false;
    out = Date{year, month, day};
    return true;
}

// Integer divisions drop the remainders on purpose, so the order of the steps matters. Day 2451545
// gives n = 68, i = 99 and j = 11, which is 1 January 2000.
bool julianDayToDate(std::int64_t jdn, Date& out) {
    // 1 January 1 and 31 December 9999 of the Gregorian calendar.
    if (jdn < 1721426 || jdn > 5373484) return false;
    std::int64_t l = jdn + 68569;
    const std::int64_t n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    const std::int64_t i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const std::int64_t j = 80 * l / 2447;
    const std::int64_t day = l - 2447 * j / 80;
    // The months count from March, so j of 11 or 12 is January or February, and l carries 1 into
    // the year.
    l = j / 11;
    const std::int64_t month = j + 2 - 12 * l;
    const std::int64_t year = 100 * (n - 49) + i + l;
    out = Date{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
    return true;
}

} // namespace ledra::dbf
