#pragma once
// The null, length/CPF, date and domain rules of one field of the current
// record, counted into the field's counters of the walk's FileCounts. The pieces of the rules
// are inline here, in the byte-level form the rule plan runs on the record in
// place; criticaCampo and the plan both judge through them.
#include "dbf/ByteScan.h"
#include "validation/RunContext.h"
#include "validation/Validators.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ledra::validation {

// Checks field `index` (0-based) of the current record against `row`, the
// structure row of its table and position, counting into counts.fields[index]
// (and counts.prodSemDataNasc). A field without a row (possible only with a
// catalogue that repeats positions) is not checked.
void criticaCampo(RunContext& ctx, FileCounts& counts, int index, const StructureRow* row);

// Nines as wide as the field (its Size) stand for "no date" in a field with
// zeros 1.
inline bool isNines(std::string_view s, std::int32_t size) {
    return static_cast<std::int64_t>(s.size()) == size && dbf::allBytes(s, '9');
}

// The date rule of a value's text t (tt trimmed): a filled text must start
// with a year and month in the window, unless it is the nines of no date.
inline bool dataInvalida(std::string_view t, std::string_view tt, bool noDateNines, int currentYear) {
    return !tt.empty() && !noDateNines && !validaAnoMes(t, currentYear);
}

// Products whose birth date may be blank (trimmed PRODUTO).
inline bool produtoSemDataNasc(std::string_view produto) {
    return produto == "VGA" || produto == "VGB" || produto == "VGC";
}

// N bytes of a domain key from a text: its first N characters, blanks after
// them, letters a to z upper-cased, as the key columns would hold it.
template <std::size_t N>
void fillKey(char* dst, std::string_view s) {
    static_assert(N <= 8);
    std::memcpy(dst, "        ", N);
    const std::size_t k = s.size() < N ? s.size() : N;
    for (std::size_t i = 0; i < k; ++i) {
        const char c = s[i];
        dst[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
}

// A domain key as the lookup compares it: valor1 in 8 characters, then
// valor2 (the trimmed depende value, empty without one) in 2.
struct DomainKeyText {
    char bytes[10];
    void setDepende(std::string_view dep) { fillKey<2>(bytes + 8, dep); }
    void setValor(std::string_view valor) { fillKey<8>(bytes, valor); }
    std::string_view valor1() const { return {bytes, 8}; }
    std::string_view valor2() const { return {bytes + 8, 2}; }
};

// True when field `index` (0-based) of the current table lists the key.
inline bool inDomain(const RunContext& ctx, int index, const DomainKeyText& key) {
    return ctx.catalogue.findDomain(ctx.role, index + 1, key.valor1(), key.valor2());
}

} // namespace ledra::validation
