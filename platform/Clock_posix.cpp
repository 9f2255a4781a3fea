#include "platform/Clock.h"

#include <ctime>

namespace ledra::platform {

DateTime SystemClock::now() const {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // The reentrant form: the run may share the process with a window thread.
    localtime_r(&t, &tm);
    DateTime out;
    out.date.year = tm.tm_year + 1900;
    out.date.month = tm.tm_mon + 1;
    out.date.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    // A leap second (60) would make an impossible time text; show it as 59.
    out.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    return out;
}

} // namespace ledra::platform
