#pragma once
// What the reader decides from a field's bytes alone: when a value is its
// bytes, when a field is blank, what an N field's bytes give as a 32-bit
// integer. DbfField's values are decided by these, and a reader of a
// record in place (the rule plan) asks the same ones, so the two cannot
// drift apart. Inline: the plan asks them of every record.
#include "dbf/ByteScan.h"
#include "dbf/DbfTable.h"
#include "dbf/FieldDecode.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ledra::dbf {

// A field whose value is its own bytes up to the first zero byte, never a
// null: a character field of strings outside VisualFoxPro (whose null bits
// and other kinds of C field need the table).
constexpr bool valueIsItsBytes(char letter, int dataType, DbfVariant variant) {
    return letter == 'C' && dataType == ftString && variant != DbfVariant::VisualFoxPro;
}

// Blanks filling a field: the null of a number, date or logical (where the
// table has no null bit for it) and of a memo reference outside VisualFoxPro.
inline bool blankBytes(const char* p, std::size_t n) { return allBytes(p, n, ' '); }
inline bool blankBytes(std::string_view b) { return blankBytes(b.data(), b.size()); }

// A field whose null is exactly blankBytes of its bytes outside
// VisualFoxPro: a number, a float, a date or a logical.
constexpr bool nullWhenBlank(char letter) {
    return letter == 'N' || letter == 'F' || letter == 'D' || letter == 'L';
}

// The 32-bit integer of the bytes of an N field of ftInteger that are not
// blankBytes: false when they are not such a number (the field then has no
// value).
inline bool integerOfBytes(std::string_view b, std::int32_t& out) {
    std::int64_t v = 0;
    if (!parseIntegerText(upToZero(b), INT32_MIN, INT32_MAX, v)) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

} // namespace ledra::dbf
