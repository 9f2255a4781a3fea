/*
 * Converts between Windows-1252 and UTF-8 and makes paths fit to show on one line. Bytes go to
 * code points through a table built at compile time, and code points go back through a search of
 * its irregular part. Both readers of UTF-8 handle ASCII themselves, step over a whole sequence
 * when decodeUtf8 accepts it, and otherwise take a single byte as Windows-1252 and go on from the
 * next.
 */
#include "platform/Encoding.h"

#include <cstdint>

namespace ledra::platform {

namespace {

// 0x80..0x9F; the rest of the code page is Latin-1. The five undefined bytes
// keep their own numbers as C1 controls so that nothing is lost on the way
// back.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Starts with each byte standing for its own number, then overwrites 0x80 to 0x9F from kHigh.
struct Table {
    char32_t cp[256];
    constexpr Table() : cp() {
        for (int i = 0; i < 256; ++i) cp[i] = static_cast<char32_t>(i);
        for (int i = 0; i < 32; ++i) cp[0x80 + i] = kHigh[i];
    }
};

constexpr Table kTable;

// Three bytes are the most needed, because the code points passed in come from kTable, which holds
// none above 0xFFFF. For example, 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Returns -1 when the code page lacks the character. U+0081 is found in kHigh and maps to 0x81,
// while U+0080 is not there and gives -1.
int toCp1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return 0x80 + i;
    return -1;
}

// One well-formed UTF-8 sequence at s[i]; returns its length, 0 if malformed.
std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& out) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len;
    char32_t c;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; c = b0 & 0x1F; min = 0x80; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { len = 3; c = b0 & 0x0F; min = 0x800; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { len = 4; c = b0 & 0x07; min = 0x10000; }
    else return 0;
    // i is within s, so the subtraction cannot wrap; a sequence cut off by the end of the text is
    // malformed.
    if (s.size() - i < len) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // The lead byte alone does not rule out overlong forms, surrogates or values past U+10FFFF. E0
    // 80 80, for example, decodes to 0, below the minimum of 0x800 for three bytes.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    out = c;
    return len;
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

} // namespace

char32_t cp1252CodePoint(unsigned char byte) { return kTable.cp[byte]; }

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) appendUtf8(out, kTable.cp[static_cast<unsigned char>(ch)]);
    return out;
}

std::string utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // ASCII must be handled before decodeUtf8, which returns 0 for these bytes as it does for
        // malformed ones.
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        char32_t c = 0;
        const std::size_t len = decodeUtf8(utf8, i, c);
        if (len == 0) {
            // Only this byte is consumed, so E2 41 keeps E2 as a Windows-1252 byte and still reads
            // the 41 as A.
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const int mapped = toCp1252(c);
        out += mapped < 0 ? '?' : static_cast<char>(mapped);
        i += len;
    }
    return out;
}

std::string pathTextOfCp1252(std::string_view cp1252) {
    std::string out(cp1252);
    // Each byte is replaced by one byte, so the length stays the same; CR LF becomes two question
    // marks.
    for (char& ch : out)
        if (isControl(kTable.cp[static_cast<unsigned char>(ch)])) ch = '?';
    return out;
}

std::string pathTextCp1252(std::string_view utf8) { return pathTextOfCp1252(utf8ToCp1252(utf8)); }

std::string pathTextUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t len = b < 0x80 ? (c = b, 1) : decodeUtf8(utf8, i, c);
        if (len == 0) {
            // A malformed byte is shown as utf8ToCp1252 takes it: as a
            // Windows-1252 byte.
            const char32_t cp = kTable.cp[b];
            if (isControl(cp)) out += '?';
            else appendUtf8(out, cp);
            ++i;
            continue;
        }
        // A sequence that is no control is copied as it stands, so characters outside Windows-1252
        // survive here, unlike in pathTextCp1252.
        if (isControl(c)) out += '?';
        else out.append(utf8.substr(i, len));
        i += len;
    }
    return out;
}

} // namespace ledra::platform
