#include "platform/SystemError.h"
#include "platform/Encoding.h"

#include <cstring>

namespace ledra::platform {

namespace {

// strerror_r comes in two shapes (GNU returns the text, XSI fills the buffer).
[[maybe_unused]] const char* errorText(int rc, const char* buffer) { return rc == 0 ? buffer : nullptr; }
[[maybe_unused]] const char* errorText(const char* text, const char*) { return text; }

} // namespace

std::string systemErrorText(int code) {
    char buffer[256] = {};
    const char* text = errorText(::strerror_r(code, buffer, sizeof buffer), buffer);
    if (!text || !*text) return "error " + std::to_string(code);
    // The C library speaks the locale's language, in UTF-8 where it has one.
    return utf8ToCp1252(text);
}

} // namespace ledra::platform
