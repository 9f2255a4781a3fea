#include "server/Names.h"

namespace ledra::server {
namespace {

// The length of the UTF-8 sequence at s[i], 0 when none starts there
// (overlong forms and surrogates refused).
std::size_t sequenceAt(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    char32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
    else return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return n;
}

} // namespace

std::string safeUploadName(std::string_view clientName, std::string_view fallback) {
    // A browser sends the base name; some clients send the whole path.
    const auto slash = clientName.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? clientName : clientName.substr(slash + 1);

    std::string out;
    for (std::size_t i = 0; i < base.size();) {
        const unsigned char c = static_cast<unsigned char>(base[i]);
        const std::size_t n = sequenceAt(base, i);
        // A C1 control (U+0080 to U+009F) is one character replaced, like a C0 one.
        const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(base[i + 1]) < 0xA0;
        const bool bad = n == 0 || c1 || (n == 1 && (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':'));
        const std::size_t take = n == 0 ? 1 : n;
        if (out.size() + (bad ? 1 : n) > kMostNameBytes) break;
        if (bad) out += '_';
        else out.append(base.substr(i, n));
        i += take;
    }
    for (std::size_t at; (at = out.find("..")) != std::string::npos;) out.replace(at, 2, "__");
    if (out.empty() || out == ".") return std::string(fallback);
    return out;
}

} // namespace ledra::server
