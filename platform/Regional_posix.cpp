#include "platform/Regional.h"

#include "platform/Encoding.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace ledra::platform {
namespace {

// A pattern piece: what a strftime conversion becomes in FormatSettings
// tokens. Letters of the token alphabet may not appear as literals.
bool appendLiteral(std::string& out, std::string_view utf8, std::string_view tokenLetters) {
    const std::string bytes = utf8ToCp1252(utf8);
    for (const char c : bytes) {
        if (c == '?' && utf8.find('?') == std::string_view::npos) return false;  // not in Windows-1252
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (tokenLetters.find(lower) != std::string_view::npos) return false;
    }
    out += bytes;
    return true;
}

enum class Pad { Default, None, Zero };

// Walks a strftime pattern; convert() maps one conversion letter (with its
// padding flag) to tokens or answers false.
template <typename Convert>
std::optional<std::string> mapPattern(std::string_view fmt, std::string_view tokenLetters, Convert convert) {
    std::string out;
    std::size_t i = 0;
    while (i < fmt.size()) {
        const std::size_t pct = fmt.find('%', i);
        const std::size_t end = pct == std::string_view::npos ? fmt.size() : pct;
        if (end > i && !appendLiteral(out, fmt.substr(i, end - i), tokenLetters)) return std::nullopt;
        if (pct == std::string_view::npos) break;
        i = pct + 1;
        Pad pad = Pad::Default;
        while (i < fmt.size() && (fmt[i] == '-' || fmt[i] == '_' || fmt[i] == '0' || fmt[i] == '^' || fmt[i] == '#')) {
            if (fmt[i] == '-' || fmt[i] == '_') pad = Pad::None;
            else if (fmt[i] == '0') pad = Pad::Zero;
            ++i;
        }
        // Alternative digits (O) are shown as ASCII digits; eras (E) have no tokens.
        if (i < fmt.size() && fmt[i] == 'O') ++i;
        if (i >= fmt.size() || fmt[i] == 'E') return std::nullopt;
        const char conv = fmt[i++];
        if (conv == '%') {
            if (!appendLiteral(out, "%", tokenLetters)) return std::nullopt;
            continue;
        }
        if (conv == 'n' || conv == 't') {
            out += ' ';
            continue;
        }
        if (!convert(out, conv, pad)) return std::nullopt;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

const char* padded(Pad pad, const char* two, const char* one, bool spaceByDefault = false) {
    if (pad == Pad::None) return one;
    if (pad == Pad::Default && spaceByDefault) return one;
    return two;
}

} // namespace

std::optional<std::string> shortDateFormatFromPosix(std::string_view dFmt) {
    return mapPattern(dFmt, "dmy", [](std::string& out, char conv, Pad pad) {
        switch (conv) {
        case 'd': out += padded(pad, "dd", "d"); return true;
        case 'e': out += padded(pad, "dd", "d", true); return true;
        case 'm': out += padded(pad, "mm", "m"); return true;
        case 'Y': out += "yyyy"; return true;
        case 'y': out += "yy"; return true;
        case 'F': out += "yyyy-mm-dd"; return true;
        case 'D': out += "mm/dd/yy"; return true;
        default: return false;  // month or day names, century, week numbers
        }
    });
}

std::optional<std::string> longTimeFormatFromPosix(std::string_view tFmt) {
    // "%p" goes with the blank before it: "03:04:05 PM" becomes "15:04:05".
    std::string fmt(tFmt);
    for (std::size_t p; (p = fmt.find("%p")) != std::string::npos || (p = fmt.find("%P")) != std::string::npos;) {
        std::size_t from = p, to = p + 2;
        while (from > 0 && fmt[from - 1] == ' ') --from;
        if (from == p)  // a leading marker: "%p %I:%M"
            while (to < fmt.size() && fmt[to] == ' ') ++to;
        fmt.erase(from, to - from);
    }
    return mapPattern(fmt, "hns", [](std::string& out, char conv, Pad pad) {
        switch (conv) {
        case 'H': case 'I': out += padded(pad, "hh", "h"); return true;
        case 'k': case 'l': out += padded(pad, "hh", "h", true); return true;
        case 'M': out += padded(pad, "nn", "n"); return true;
        case 'S': out += padded(pad, "ss", "s"); return true;
        case 'T': case 'r': out += "hh:nn:ss"; return true;
        case 'R': out += "hh:nn"; return true;
        default: return false;
        }
    });
}

namespace {

// The first of LC_ALL, the category's own variable and LANG that is set.
std::string localeName(const char* categoryVariable) {
    for (const char* var : {"LC_ALL", categoryVariable, "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return {};
}

bool isPlainC(const std::string& name) {
    return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0 || name.rfind("C@", 0) == 0;
}

class Locale {
public:
    Locale(int mask, const std::string& name) {
        // LC_CTYPE too: it says how the locale's own texts are encoded.
        if (!isPlainC(name)) handle_ = ::newlocale(mask | LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0));
    }
    ~Locale() {
        if (handle_) ::freelocale(handle_);
    }
    Locale(const Locale&) = delete;
    Locale& operator=(const Locale&) = delete;
    explicit operator bool() const { return handle_ != static_cast<locale_t>(0); }
    std::string info(nl_item item) const {
        const char* s = ::nl_langinfo_l(item, handle_);
        return s ? std::string(s) : std::string();
    }
    bool utf8() const {
        std::string cs = info(CODESET);
        for (char& c : cs) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return cs == "UTF-8" || cs == "UTF8";
    }

private:
    locale_t handle_ = static_cast<locale_t>(0);
};

// A separator as one Windows-1252 byte, or 0 when it has none: empty, or a
// character that code page lacks. Blanks of any width become the no-break
// space, the form a report table keeps together.
char separatorByte(const std::string& s, bool utf8) {
    if (s.empty()) return 0;
    if (!utf8) return s.size() == 1 ? s[0] : 0;
    if (s == "\xC2\xA0" || s == "\xE2\x80\xAF" || s == "\xE2\x80\x89" || s == "\xE2\x80\x87") return '\xA0';
    const std::string b = utf8ToCp1252(s);
    if (b.size() != 1 || (b[0] == '?' && s != "?")) return 0;
    return b[0];
}

} // namespace

FormatSettings systemFormatSettings() {
    FormatSettings fs = FormatSettings::brazilian();

    if (const Locale numeric(LC_NUMERIC_MASK, localeName("LC_NUMERIC")); numeric) {
        const bool utf8 = numeric.utf8();
        const char dec = separatorByte(numeric.info(RADIXCHAR), utf8);
        char thou = separatorByte(numeric.info(THOUSEP), utf8);
        if (dec) fs.decimalSeparator = dec;
        // Locales without grouping (or with a separator the code page lacks)
        // still need one for the percentages: take the usual partner of the
        // decimal separator.
        if (!thou || thou == fs.decimalSeparator) thou = fs.decimalSeparator == ',' ? '.' : ',';
        fs.thousandSeparator = thou;
    }

    if (const Locale time(LC_TIME_MASK, localeName("LC_TIME")); time) {
        if (auto d = shortDateFormatFromPosix(time.info(D_FMT))) fs.shortDateFormat = *d;
        if (auto t = longTimeFormatFromPosix(time.info(T_FMT))) fs.longTimeFormat = *t;
    }
    // POSIX locales name no list separator; spreadsheets take the one that
    // cannot clash with the decimal separator.
    fs.listSeparator = listSeparatorFor(fs.decimalSeparator);
    return fs;
}

} // namespace ledra::platform
