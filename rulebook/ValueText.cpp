/*
 * Turns field values into 32-bit integers and raises the errors of values that have none.
 * tryStrToInt is the one text parser: strToInt and the text case of valueToInt32 call it and throw
 * when it fails, each with its own message. Wider numbers are range-checked before the cast, so a
 * value too large ends in an Error instead of wrapping.
 */
#include "rulebook/ValueText.h"

#include "base/Error.h"

#include <cmath>
#include <limits>

namespace ledra::validation {

void upperAscii(std::string& s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void nullToStringError() { throw Error("Could not convert variant of type (Null) into type (String)"); }
void nullToIntegerError() { throw Error("Could not convert variant of type (Null) into type (Integer)"); }

namespace {

[[noreturn]] void overflow(const char* from) {
    throw Error(std::string("Overflow while converting variant of type (") + from
                + ") into type (Integer)");
}

std::int32_t narrow(std::int64_t x, const char* from) {
    if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max())
        overflow(from);
    return static_cast<std::int32_t>(x);
}

// Banker's rounding, independent of the floating-point environment.
double roundHalfEven(double x) {
    double r = std::floor(x);
    const double diff = x - r;
    // 2.5 stays at 2 and 3.5 goes to 4; -2.5 floors to -3, which is odd, and goes to -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    return r;
}

} // namespace

std::int32_t valueToInt32(const dbf::Value& v) {
    // The case numbers follow the order of the alternatives in dbf::Value, so the two must change
    // together.
    switch (v.index()) {
    case 1: {
        std::int32_t out = 0;
        // Trimmed first because tryStrToInt accepts blanks in front only: '12 ' would fail.
        if (!tryStrToInt(trimView(std::get<std::string_view>(v)), out))
            throw Error("Could not convert variant of type (String) into type (Integer)");
        return out;
    }
    case 2: return std::get<std::int32_t>(v);
    case 3: return narrow(std::get<std::int64_t>(v), "Int64");
    case 4: {
        const double r = roundHalfEven(std::get<double>(v));
        // Written as a negation so that NaN, which fails both comparisons, also counts as
        // overflow.
        if (!(r >= -2147483648.0 && r <= 2147483647.0)) overflow("Double");
        return static_cast<std::int32_t>(r);
    }
    case 5: return std::get<bool>(v) ? -1 : 0;
    case 6: return narrow(dayNumber(std::get<Date>(v)), "Date");
    default: nullToIntegerError();
    }
}

bool tryStrToInt(std::string_view s, std::int32_t& out) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i == s.size()) return false;
    std::int64_t acc = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') return false;
        acc = acc * 10 + (c - '0');
        // The bound is one above the largest value so that -2147483648 can be read; without the
        // minus sign the same digits fail below. Testing at each digit also keeps acc from
        // overflowing on long texts.
        if (acc > 2147483648LL) return false;
    }
    if (neg) acc = -acc;
    if (acc > std::numeric_limits<std::int32_t>::max()) return false;
    out = static_cast<std::int32_t>(acc);
    return true;
}

std::int32_t strToInt(std::string_view s) {
    std::int32_t v = 0;
    if (!tryStrToInt(s, v)) throw Error("'" + std::string(s) + "' is not a valid integer value");
    return v;
}

} // namespace ledra::validation
