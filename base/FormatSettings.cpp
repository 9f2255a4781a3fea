/*
 * Turns dates, times, numbers and percentages into text under a FormatSettings, and checks and
 * numbers calendar dates. The date and time writers walk their pattern once and hand each token to
 * appendNumber, which pads the digits that intText produces. The two floating-point writers first
 * obtain 15 significant digits in scientific form and then place the separators by hand, so the C
 * locale does not reach the result. No state is kept between calls, and the append variants add to
 * whatever the caller's string already holds.
 */
#include "base/FormatSettings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace ledra {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// minDigits leaves the sign out: with 2, the value 5 gives 05 and -5 gives -05. Longer numbers are
// not cut, so callers reduce a year to two digits themselves.
void appendNumber(std::string& out, long long v, int minDigits) {
    char buf[kIntTextSize];
    const std::string_view digits = intText(buf, v < 0 ? -v : v);
    if (v < 0) out += '-';
    if (static_cast<int>(digits.size()) < minDigits)
        out.append(static_cast<std::size_t>(minDigits) - digits.size(), '0');
    out.append(digits);
}

// i must lie inside fmt, because its character is read at once. The result is then at least 1,
// which keeps the callers' loops moving.
std::size_t runLength(const std::string& fmt, std::size_t i) {
    const char c = lower(fmt[i]);
    std::size_t j = i;
    while (j < fmt.size() && lower(fmt[j]) == c) ++j;
    return j - i;
}

} // namespace

bool isValidDate(int year, int month, int day) {
    // The month is checked before it indexes kDays below.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap only when 400 divides them: 1900 is not, 2000 is.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = (month == 2 && leap) ? 29 : kDays[month - 1];
    return day <= last;
}

// The year is counted from March, so the leap day falls at its end and needs no special case.
// Traced for 30 Dec 1899: y 1899, era 4, yoe 299, mp 9, doy 304, doe 109511, unixDays -25569,
// result 0. The date is not checked here.
std::int64_t dayNumber(const Date& d) {
    // Days from the civil calendar's epoch, shifted so that 30 Dec 1899 is 0.
    const std::int64_t y = d.month <= 2 ? d.year - 1 : d.year;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (d.month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t unixDays = era * 146097 + doe - 719468;
    return unixDays + 25569;
}

// Letters are matched without regard to case, as the regional settings
// commonly spell them either way ("dd/MM/yyyy").
std::string formatDate(const Date& d, const FormatSettings& fs) {
    std::string out;
    appendDate(out, d, fs);
    return out;
}

void appendDate(std::string& out, const Date& d, const FormatSettings& fs) {
    const std::string& f = fs.shortDateFormat;
    for (std::size_t i = 0; i < f.size();) {
        const char c = lower(f[i]);
        if (c == 'd' || c == 'm' || c == 'y') {
            const std::size_t run = runLength(f, i);
            // A run of y is consumed whole, as two digits up to yy and four beyond. Runs of d and
            // m are taken two letters at a time, so ddd on day 5 writes 05 and then 5.
            if (c == 'y') {
                if (run <= 2) appendNumber(out, d.year % 100, 2);
                else appendNumber(out, d.year, 4);
                i += run;
            } else {
                const std::size_t take = run >= 2 ? 2 : 1;
                appendNumber(out, c == 'd' ? d.day : d.month, static_cast<int>(take));
                i += take;
            }
        } else {
            out += f[i++];
        }
    }
}

std::string formatDateTime(const DateTime& t, const FormatSettings& fs) {
    return formatDate(t.date, fs) + " " + formatTime(t, fs);
}

std::string formatTime(const DateTime& t, const FormatSettings& fs) {
    std::string out;
    const std::string& f = fs.longTimeFormat;
    for (std::size_t i = 0; i < f.size();) {
        const char c = lower(f[i]);
        // Minutes are n, so an m in a time pattern is copied as a literal.
        if (c == 'h' || c == 'n' || c == 's') {
            const std::size_t take = runLength(f, i) >= 2 ? 2 : 1;
            const int v = c == 'h' ? t.hour : c == 'n' ? t.minute : t.second;
            appendNumber(out, v, static_cast<int>(take));
            i += take;
        } else {
            out += f[i++];
        }
    }
    return out;
}

void appendGeneralFloat(std::string& out, double value, const FormatSettings& fs) {
    if (std::isnan(value)) {
        out += "NAN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    // Negative zero compares equal too, so it prints without a sign.
    if (value == 0.0) {
        out += '0';
        return;
    }
    // Scientific form with 14 decimals rounds to 15 significant digits
    // correctly, and its exponent already accounts for a carry
    // (9.999...e14 -> 1.00000000000000e+15). Independent of the C locale.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    if (r.ec != std::errc()) return;
    *r.ptr = '\0';
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative) ++p;
    char digits[16];
    int nd = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && nd < 15) digits[nd++] = *p;
    // The exponent text has a sign and leading zeros, such as +05 or -07, and atoi accepts both.
    const int exp10 = *p == 'e' ? std::atoi(p + 1) : 0;
    while (nd > 1 && digits[nd - 1] == '0') --nd;

    if (negative) out += '-';
    // With a comma as separator, 1.5e-7 becomes 1,5E-7 and 1e15 becomes 1E15: no plus sign and no
    // padded exponent.
    if (exp10 >= 15 || exp10 < -4) {
        out += digits[0];
        if (nd > 1) {
            out += fs.decimalSeparator;
            out.append(digits + 1, static_cast<std::size_t>(nd - 1));
        }
        out += 'E';
        if (exp10 < 0) out += '-';
        appendNumber(out, exp10 < 0 ? -exp10 : exp10, 1);
    } else if (exp10 >= 0) {
        // 1234.5 has digits 12345 and exponent 3, so four go before the separator. 1200 keeps only
        // 12 after trimming, and the loop restores the two zeros.
        const int intDigits = exp10 + 1;
        for (int i = 0; i < intDigits; ++i) out += i < nd ? digits[i] : '0';
        if (nd > intDigits) {
            out += fs.decimalSeparator;
            out.append(digits + intDigits, static_cast<std::size_t>(nd - intDigits));
        }
    } else {
        out += '0';
        out += fs.decimalSeparator;
        // For 0.00125 the exponent is -3: two zeros follow the separator, then 125.
        out.append(static_cast<std::size_t>(-exp10 - 1), '0');
        out.append(digits, static_cast<std::size_t>(nd));
    }
}

std::string formatGeneralFloat(double value, const FormatSettings& fs) {
    std::string s;
    appendGeneralFloat(s, value, fs);
    return s;
}

// The view points into buf, which gets no terminating zero, so it lasts only as long as buf does.
// The smallest value needs 19 digits and a sign, exactly kIntTextSize.
std::string_view intText(char* buf, std::int64_t v) {
    char tmp[kIntTextSize];
    int n = 0;
    // Work on the negative side so the smallest value needs no special case.
    std::int64_t x = v < 0 ? v : -v;
    do {
        tmp[n++] = static_cast<char>('0' - (x % 10));
        x /= 10;
    } while (x != 0);
    std::size_t k = 0;
    if (v < 0) buf[k++] = '-';
    while (n > 0) buf[k++] = tmp[--n];
    return {buf, k};
}

void appendInt(std::string& out, std::int64_t v) {
    char buf[kIntTextSize];
    out.append(intText(buf, v));
}

std::string formatPercent(std::int32_t count, std::int32_t total, const FormatSettings& fs) {
    const double p = 100.0 * static_cast<double>(count) / static_cast<double>(total);
    // Round on the value's 15-digit decimal form, so a quotient such as
    // 1.005 (stored a hair below) still rounds up as its decimal text reads.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(p));
    std::string digits;
    int exp10 = 0;
    {
        // Only digits are collected, so the locale's decimal point in buf does not matter.
        const char* s = buf;
        for (; *s && *s != 'e'; ++s)
            if (*s >= '0' && *s <= '9') digits += *s;
        if (*s == 'e') exp10 = std::atoi(s + 1);
    }
    // digits = d0 d1 ... d14, value = d0.d1d2... x 10^exp10. Keep the digits
    // up to the hundredths and round on the next one.
    const int keep = exp10 + 3;  // digits before the hundredths' end
    std::string intDigits, cents;
    std::string all;  // the kept digits, integer part then two decimals
    // Below 0.01 no digit is kept. With keep 0 the first digit is the thousandths, so 0.005 gives
    // 001, that is 0.01; smaller exponents give zero.
    if (keep <= 0) {
        const bool up = keep == 0 && digits[0] >= '5';
        all = up ? "001" : "000";
    } else {
        for (int i = 0; i < keep; ++i) all += i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)] : '0';
        const bool up = keep < static_cast<int>(digits.size()) && digits[static_cast<std::size_t>(keep)] >= '5';
        if (up) {
            // The carry runs left through the nines. 99.999 keeps 9999, rounds to 0000 and gains a
            // leading 1, so 10000 reads as 100 and 00.
            int i = static_cast<int>(all.size()) - 1;
            while (i >= 0 && all[static_cast<std::size_t>(i)] == '9') all[static_cast<std::size_t>(i--)] = '0';
            if (i < 0) all.insert(all.begin(), '1');
            else ++all[static_cast<std::size_t>(i)];
        }
        while (all.size() < 3) all.insert(all.begin(), '0');
    }
    intDigits = all.substr(0, all.size() - 2);
    cents = all.substr(all.size() - 2);
    while (intDigits.size() > 1 && intDigits[0] == '0') intDigits.erase(0, 1);

    std::string out;
    // A negative value that rounds to zero loses its sign.
    const bool negative = p < 0 && (intDigits != "0" || cents != "00");
    if (negative) out += '-';
    for (std::size_t i = 0; i < intDigits.size(); ++i) {
        if (i > 0 && (intDigits.size() - i) % 3 == 0) out += fs.thousandSeparator;
        out += intDigits[i];
    }
    out += fs.decimalSeparator;
    out += cents;
    out += '%';
    return out;
}

} // namespace ledra
