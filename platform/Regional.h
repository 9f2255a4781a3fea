#pragma once
#include "dbf/FormatSettings.h"

namespace ledra::platform {

// The user's regional formats: on POSIX from the process locale (LC_ALL,
// LC_NUMERIC, LC_TIME) when it names a real locale other than C or POSIX, on
// Windows from the user's locale; otherwise the Brazilian ones.
FormatSettings systemFormatSettings();

} // namespace ledra::platform
