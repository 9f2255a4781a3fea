#include "validation/Validators.h"

#include "dbf/Error.h"
#include "validation/ValueText.h"

#include <string>

namespace ledra::validation {

namespace {

[[noreturn]] void indexError() { throw Error("Range check error"); }

int digitAt(std::string_view s, std::size_t k) {
    if (k >= s.size()) indexError();
    const char c = s[k];
    if (c < '0' || c > '9') throw Error(std::string("'") + c + "' is not a valid integer value");
    return c - '0';
}

char checkDigit(int sum) {
    return static_cast<char>('0' + ((11 - sum % 11) % 11) % 10);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

bool validaCPF(std::string_view text) {
    if (text.empty()) indexError();
    const char c0 = text[0];

    // Up to two points and one hyphen are removed, each the first one left.
    // The usual CPF carries none, and is then weighed where it stands.
    std::string_view rest = text;
    std::string stripped;
    bool punctuated = false;
    for (char c : text)
        if (c == '.' || c == '-') { punctuated = true; break; }
    if (punctuated) {
        stripped.assign(text);
        auto dropFirst = [&stripped](char c) {
            const auto p = stripped.find(c);
            if (p != std::string::npos) stripped.erase(p, 1);
        };
        dropFirst('.');
        dropFirst('.');
        dropFirst('-');
        rest = stripped;
    }

    // The repeated character test looks at all of what is left, not only at
    // the 11 characters that are weighed.
    bool differs = false;
    for (char c : rest)
        if (c != c0) { differs = true; break; }
    if (!differs) return false;

    // The nine digits are read once for both sums; the tenth character is a
    // digit by the time the second sum needs it, having matched the first
    // check digit.
    int d[10];
    int s1 = 0;
    for (std::size_t k = 0; k < 9; ++k) {
        d[k] = digitAt(rest, k);
        s1 += d[k] * static_cast<int>(10 - k);
    }
    if (rest.size() < 10) indexError();
    if (rest[9] != checkDigit(s1)) return false;
    d[9] = rest[9] - '0';

    int s2 = 0;
    for (std::size_t k = 0; k < 10; ++k) s2 += d[k] * static_cast<int>(11 - k);
    if (rest.size() < 11) indexError();
    return rest[10] == checkDigit(s2);
}

bool validaAnoMes(std::string_view text, int currentYear) {
    std::int32_t year = 0, month = 0;
    if (text.size() >= 6 && isDigit(text[0]) && isDigit(text[1]) && isDigit(text[2])
        && isDigit(text[3]) && isDigit(text[4]) && isDigit(text[5])) {
        // Six digits, as nearly every date is written: read them directly.
        year = (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
        month = (text[4] - '0') * 10 + (text[5] - '0');
    } else {
        if (!tryStrToInt(text.substr(0, 4), year)) return false;
        if (!tryStrToInt(text.size() > 4 ? text.substr(4, 2) : std::string_view{}, month)) return false;
    }
    if (year < 1900 || year > currentYear + 5) return false;
    return month >= 1 && month <= 12;
}

} // namespace ledra::validation
