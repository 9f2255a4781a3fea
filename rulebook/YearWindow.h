#pragma once
// The years and months a date may carry: the run's date rules and the
// catalogue check both read them here.
#include <cstdint>

namespace ledra::validation {

// The window of a date's year and month: years 1900 to currentYear + 5,
// months 1 to 12. The company list's year of analysis is held to the same
// years, since the run writes it as the year of its dates.
struct AnoMesJanela {
    std::int32_t firstYear, lastYear, firstMonth, lastMonth;
};
constexpr AnoMesJanela anoMesJanela(int currentYear) { return {1900, currentYear + 5, 1, 12}; }

inline bool anoNaJanela(std::int32_t year, int currentYear) {
    const AnoMesJanela w = anoMesJanela(currentYear);
    return year >= w.firstYear && year <= w.lastYear;
}

inline bool anoMesNaJanela(std::int32_t year, std::int32_t month, int currentYear) {
    const AnoMesJanela w = anoMesJanela(currentYear);
    return anoNaJanela(year, currentYear) && month >= w.firstMonth && month <= w.lastMonth;
}

} // namespace ledra::validation
