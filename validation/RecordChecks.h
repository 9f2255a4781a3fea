#pragma once
// Checks that look at several fields of one record: birth date against the
// other dates, and the monthly table of exits by month, reason and sex. The
// pieces of the checks are inline here, so the rule plan, which reads the
// same fields from the record in place, judges through them too.
#include "dbf/ByteScan.h"
#include "rulebook/ValueText.h"
#include "validation/RunContext.h"

#include <bit>
#include <cstdint>
#include <string_view>

namespace ledra::validation {

inline constexpr const char* kExitOutOfTableMessage = "Motivo Sa\xED""da ou Data de Aviso inv\xE1lidos! ";

// The record checks of the current record of ctx's file (its role and
// kind), counted into counts.
void criticaRegistro(RunContext& ctx, FileCounts& counts);

// A date later than another: byte-wise, unsigned, a prefix being the
// smaller, so year-first dates compare chronologically and an empty or blank
// date is earlier than any filled one.
// Dates are a few bytes: compared here rather than through a library call.
inline bool dataMaior(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) > static_cast<unsigned char>(b[i]);
    return a.size() > b.size();
}

// dataMaior of two fields of one width, up to eight bytes, read where they
// stand (eight bytes may be read at each; `mask` keeps the field's): 1 or 0,
// or -1 when either holds a zero byte, which would end its text early.
// Otherwise the texts are as long as the fields and compare as big-endian
// numbers.
inline int dataMaiorWords(const char* a, const char* b, std::uint64_t mask) {
    const std::uint64_t x = dbf::load64(a) & mask, y = dbf::load64(b) & mask;
    if (dbf::hasZeroByte(x | ~mask) || dbf::hasZeroByte(y | ~mask)) return -1;
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap64(x) > __builtin_bswap64(y) ? 1 : 0;
    else
        return x > y ? 1 : 0;
}

// dataMaior of a against b or c, all three of one width as above: 1 when a
// is later than either, 0 when than neither, -1 when any holds a zero byte.
inline int dataMaiorQueAlgumaWords(const char* a, const char* b, const char* c, std::uint64_t mask) {
    const std::uint64_t x = dbf::load64(a) & mask, y = dbf::load64(b) & mask, z = dbf::load64(c) & mask;
    if (dbf::hasZeroByte(x | ~mask) | dbf::hasZeroByte(y | ~mask) | dbf::hasZeroByte(z | ~mask)) return -1;
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t bx = __builtin_bswap64(x);
        return (bx > __builtin_bswap64(y)) | (bx > __builtin_bswap64(z));
    } else {
        return (x > y) | (x > z);
    }
}

// The text of a notice date's month (characters 5 and 6) and of an exit's
// reason (for income the whole trimmed text, else the first character).
inline std::string_view mesAviso(std::string_view aviso) {
    return aviso.size() > 4 ? aviso.substr(4, 2) : std::string_view{};
}
inline std::string_view motivoSaida(std::string_view mot, const Kind& kind) {
    return kind.income ? trimView(mot) : mot.substr(0, 1);
}

// An exit goes into the monthly table when its month and reason fall in it;
// by sex, M (either case) or else F.
inline bool naTabelaMensal(std::int32_t month, std::int32_t reason) {
    return month >= 1 && month <= 12 && reason >= 1 && reason <= 9;
}
inline void contaSaida(MonthlyTable& table, std::int32_t month, std::int32_t reason, std::string_view sexo) {
    MonthlyCell& cell = table[static_cast<std::size_t>(month - 1)][static_cast<std::size_t>(reason - 1)];
    // Without a branch: the sexes of a file come in no order to predict.
    const bool male = sexo.size() == 1 && (sexo[0] == 'M' || sexo[0] == 'm');
    cell.qtdM += male;
    cell.qtdF += !male;
}

} // namespace ledra::validation
