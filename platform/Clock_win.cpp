#include "platform/Clock.h"
#include "platform/WideText_win.h"

namespace ledra::platform {

DateTime SystemClock::now() const
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    DateTime t;
    t.date = Date{st.wYear, st.wMonth, st.wDay};
    t.hour = st.wHour;
    t.minute = st.wMinute;
    // Systems that keep leap seconds can answer 60; the time text cannot say it.
    t.second = st.wSecond > 59 ? 59 : st.wSecond;
    return t;
}

} // namespace ledra::platform
