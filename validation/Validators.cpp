#include "validation/Validators.h"

#include "dbf/Error.h"
#include "validation/ValueText.h"

#include <array>
#include <string>

namespace ledra::validation {

bool validaTamanho(std::string_view text, int expected) {
    return static_cast<std::int64_t>(trimView(text).size()) == expected;
}

namespace {

[[noreturn]] void indexError() { throw Error("Range check error"); }

int digitAt(const std::array<char, 256>& s, std::size_t len, std::size_t k) {
    if (k >= len) indexError();
    const char c = s[k];
    if (c < '0' || c > '9') throw Error(std::string("'") + c + "' is not a valid integer value");
    return c - '0';
}

char checkDigit(int sum) {
    return static_cast<char>('0' + ((11 - sum % 11) % 11) % 10);
}

} // namespace

bool validaCPF(std::string_view text) {
    if (text.empty()) indexError();
    const char c0 = text[0];

    // Only the first 11 remaining characters are weighed, but the repeated
    // character test looks at all of them, so the whole text is kept in view.
    std::string rest(text);
    auto dropFirst = [&rest](char c) {
        const auto p = rest.find(c);
        if (p != std::string::npos) rest.erase(p, 1);
    };
    dropFirst('.');
    dropFirst('.');
    dropFirst('-');

    bool differs = false;
    for (char c : rest)
        if (c != c0) { differs = true; break; }
    if (!differs) return false;

    std::array<char, 256> s{};
    const std::size_t len = rest.size();
    for (std::size_t i = 0; i < len && i < 11; ++i) s[i] = rest[i];

    int s1 = 0;
    for (std::size_t k = 0; k < 9; ++k) s1 += digitAt(s, len, k) * static_cast<int>(10 - k);
    if (len < 10) indexError();
    if (s[9] != checkDigit(s1)) return false;

    int s2 = 0;
    for (std::size_t k = 0; k < 10; ++k) s2 += digitAt(s, len, k) * static_cast<int>(11 - k);
    if (len < 11) indexError();
    return s[10] == checkDigit(s2);
}

bool validaAnoMes(std::string_view text, int currentYear) {
    std::int32_t year = 0, month = 0;
    if (!tryStrToInt(text.substr(0, 4), year)) return false;
    if (!tryStrToInt(text.size() > 4 ? text.substr(4, 2) : std::string_view{}, month)) return false;
    if (year < 1900 || year > currentYear + 5) return false;
    return month >= 1 && month <= 12;
}

} // namespace ledra::validation
