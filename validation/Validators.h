#pragma once
// Yes/no judgements of one field value's text, used by the field checks.
#include "validation/ValueText.h"

#include <cstdint>
#include <string_view>

namespace ledra::validation {

// True when the trimmed text has exactly `expected` characters. Inline: it
// runs for every field under the length rule.
inline bool validaTamanho(std::string_view text, int expected) {
    return static_cast<std::int64_t>(trimView(text).size()) == expected;
}

// True when the text carries a CPF whose two check digits are right. Up to two
// points and one hyphen are removed first; a number of one repeated character
// is rejected. Throws when it has to read a character the text lacks or a
// non-digit as a digit.
bool validaCPF(std::string_view text);

// True when the text starts with a year (characters 1-4) from 1900 to
// currentYear + 5 and a month (characters 5-6) from 1 to 12.
bool validaAnoMes(std::string_view text, int currentYear);

} // namespace ledra::validation
