#pragma once
// What the walk of one input file's records counts, as a value: each walk (of
// a whole file, or of one thread's range of it) counts into its own, the
// ranges' values are added in file order, and the report block and the
// run's outcome read the sum. A new counter is a member here, listed in
// members(), and the one place that counts it.
#include "rulebook/Catalogue.h"
#include "validation/Run.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

namespace ledra::validation {

// tabMensalSaidas: [month-1][reason-1].
using MonthlyTable = std::array<std::array<MonthlyCell, 9>, 12>;

// The two counters of one field's rules.
struct FieldCounts {
    std::int32_t erroNulo = 0;
    std::int32_t erroDom = 0;

    FieldCounts& operator+=(const FieldCounts& o) {
        erroNulo += o.erroNulo;
        erroDom += o.erroDom;
        return *this;
    }
    bool operator==(const FieldCounts&) const = default;
};

struct FileCounts {
    std::int32_t records = 0;          // visible records walked
    std::int32_t prodSemDataNasc = 0;  // blank birth dates of products that need one
    std::int32_t nascMaiorInicio = 0;  // active file: birth date after the entry or start date
    std::int32_t nascMaiorEvento = 0;  // exits file: birth date after the event or notice date
    MonthlyTable monthly{};            // exits file: exits by month, reason and sex
    // By the field's place in the file (0-based), so the checks count into
    // a field's counters by its index.
    std::vector<FieldCounts> fields;

    FileCounts() = default;
    explicit FileCounts(std::size_t fieldCount) : fields(fieldCount) {}

    // Every member, in one list that the sum and the tests walk.
    auto members() { return std::tie(records, prodSemDataNasc, nascMaiorInicio, nascMaiorEvento, monthly, fields); }
    auto members() const {
        return std::tie(records, prodSemDataNasc, nascMaiorInicio, nascMaiorEvento, monthly, fields);
    }

    FileCounts& operator+=(const FileCounts& o) {
        add(members(), o.members(), std::make_index_sequence<std::tuple_size_v<decltype(members())>>{});
        return *this;
    }
    bool operator==(const FileCounts&) const = default;

private:
    static void addTo(std::int32_t& to, std::int32_t from) { to += from; }
    static void addTo(MonthlyTable& to, const MonthlyTable& from) {
        for (std::size_t m = 0; m < to.size(); ++m)
            for (std::size_t k = 0; k < to[m].size(); ++k) {
                to[m][k].qtdM += from[m][k].qtdM;
                to[m][k].qtdF += from[m][k].qtdF;
            }
    }
    // The walks of one file count the same fields; a value not yet sized
    // takes the other's.
    static void addTo(std::vector<FieldCounts>& to, const std::vector<FieldCounts>& from) {
        if (to.size() < from.size()) to.resize(from.size());
        for (std::size_t i = 0; i < from.size(); ++i) to[i] += from[i];
    }
    template <class To, class From, std::size_t... I>
    static void add(To to, From from, std::index_sequence<I...>) {
        (addTo(std::get<I>(to), std::get<I>(from)), ...);
    }
};

// The counters of a structure row of a role's table: those of the field at
// its position when the row is the one that field is checked against (of
// rows that repeat a position, the first); none for any other row.
inline FieldCounts countsOf(const FileCounts& counts, const Catalogue& catalogue, Role role, const StructureRow& row) {
    if (!row.ordem || *row.ordem < 1 || static_cast<std::size_t>(*row.ordem) > counts.fields.size()) return {};
    if (catalogue.findStructure(role, *row.ordem) != &row) return {};
    return counts.fields[static_cast<std::size_t>(*row.ordem - 1)];
}

// A member left out of members() would be left out of every sum.
namespace detail {
template <class Tuple, std::size_t... I>
constexpr std::size_t memberBytes(std::index_sequence<I...>) {
    return (sizeof(std::remove_reference_t<std::tuple_element_t<I, Tuple>>) + ...);
}
} // namespace detail
static_assert(sizeof(FileCounts)
                  == detail::memberBytes<decltype(std::declval<FileCounts&>().members())>(
                      std::make_index_sequence<std::tuple_size_v<decltype(std::declval<FileCounts&>().members())>>{}),
              "every member of FileCounts must be listed in members()");
static_assert(sizeof(FieldCounts) == 2 * sizeof(std::int32_t), "FieldCounts::operator+= adds every member");
static_assert(sizeof(MonthlyCell) == 2 * sizeof(std::int32_t), "FileCounts adds both sexes of a monthly cell");

} // namespace ledra::validation
