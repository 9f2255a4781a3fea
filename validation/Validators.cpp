#include "validation/Validators.h"

#include "base/Error.h"

#include <string>

namespace ledra::validation::detail {

namespace {

[[noreturn]] void indexError() { throw Error("Range check error"); }

int digitAt(std::string_view s, std::size_t k) {
    if (k >= s.size()) indexError();
    const char c = s[k];
    if (c < '0' || c > '9') throw Error(std::string("'") + c + "' is not a valid integer value");
    return c - '0';
}

} // namespace

bool validaCPFGeneral(std::string_view text) {
    if (text.empty()) indexError();
    const char c0 = text[0];

    // Up to two points and one hyphen are removed, each the first one left.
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
    if (cpfOneCharacter(rest, c0)) return false;

    // The nine digits are read once for both sums; the tenth character is a
    // digit by the time the second sum needs it, having matched the first
    // check digit.
    int d[10];
    for (std::size_t k = 0; k < 9; ++k) d[k] = digitAt(rest, k);
    if (rest.size() < 10) indexError();
    if (rest[9] != cpfCheckDigit(cpfFirstSum(d))) return false;
    d[9] = rest[9] - '0';
    if (rest.size() < 11) indexError();
    return rest[10] == cpfCheckDigit(cpfSecondSum(d));
}

bool validaAnoMesGeneral(std::string_view text, int currentYear) {
    std::int32_t year = 0, month = 0;
    if (!tryStrToInt(text.substr(0, 4), year)) return false;
    if (!tryStrToInt(text.size() > 4 ? text.substr(4, 2) : std::string_view{}, month)) return false;
    return anoMesNaJanela(year, month, currentYear);
}

} // namespace ledra::validation::detail
