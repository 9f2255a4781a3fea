#include "platform/Regional.h"
#include "platform/Regional_win.h"
#include "platform/Encoding.h"
#include "platform/WideText_win.h"

namespace ledra::platform {
namespace win {
namespace {

// The Windows-1252 byte of a UTF-16 unit, if it has one.
std::optional<char> cp1252Byte(wchar_t c)
{
    if (c < 0x80)
        return static_cast<char>(c);
    for (int b = 0x80; b < 0x100; ++b)
        if (cp1252CodePoint(static_cast<unsigned char>(b)) == static_cast<char32_t>(c))
            return static_cast<char>(b);
    return std::nullopt;
}

bool isAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

wchar_t lower(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// Letters the report's formatter reads as tokens, in either case; a literal
// holding one of them would come out as a number.
bool isTokenLetter(wchar_t c)
{
    switch (lower(c)) {
    case L'd': case L'm': case L'y': case L'h': case L'n': case L's':
        return true;
    default:
        return false;
    }
}

// Copies a literal character, refusing those the tokens would misread or the
// code page cannot hold.
bool appendLiteral(std::string& out, wchar_t c)
{
    if (isTokenLetter(c))
        return false;
    const auto b = cp1252Byte(c);
    if (!b)
        return false;
    out += *b;
    return true;
}

// Walks a picture: quoted text and other characters are literals, runs of a
// picture letter go to onRun(letter, length, out), which answers false when
// the run cannot be written.
template <class OnRun>
std::optional<std::string> translate(std::wstring_view picture, std::wstring_view letters,
                                     OnRun onRun)
{
    std::string out;
    std::size_t i = 0;
    while (i < picture.size()) {
        const wchar_t c = picture[i];
        if (c == L'\'') {
            // '' inside or outside a quote is one quote character.
            ++i;
            if (i < picture.size() && picture[i] == L'\'') {
                out += '\'';
                ++i;
                continue;
            }
            while (i < picture.size()) {
                if (picture[i] == L'\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == L'\'') {
                        out += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (!appendLiteral(out, picture[i]))
                    return std::nullopt;
                ++i;
            }
            continue;
        }
        if (letters.find(c) != std::wstring_view::npos) {
            std::size_t run = 1;
            while (i + run < picture.size() && picture[i + run] == c)
                ++run;
            if (!onRun(c, run, out))
                return std::nullopt;
            i += run;
            continue;
        }
        if (!appendLiteral(out, c))
            return std::nullopt;
        ++i;
    }
    return out;
}

std::string trimBlanks(std::string s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

} // namespace

std::optional<std::string> shortDateFromPicture(std::wstring_view picture)
{
    auto out = translate(picture, L"dMyg", [](wchar_t c, std::size_t run, std::string& s) {
        switch (c) {
        case L'g':
            return false;  // era
        case L'd':
            if (run > 2)
                return false;  // day names
            s += run == 1 ? "d" : "dd";
            return true;
        case L'M':
            if (run > 2)
                return false;  // month names
            s += run == 1 ? "m" : "mm";
            return true;
        default:  // y
            s += run <= 2 ? "yy" : "yyyy";
            return true;
        }
    });
    if (!out || out->empty())
        return std::nullopt;
    return out;
}

std::optional<std::string> longTimeFromPicture(std::wstring_view picture)
{
    auto out = translate(picture, L"hHmst", [](wchar_t c, std::size_t run, std::string& s) {
        switch (c) {
        case L'h':
        case L'H':
            s += run == 1 ? "h" : "hh";
            return true;
        case L'm':
            s += run == 1 ? "n" : "nn";
            return true;
        case L's':
            s += run == 1 ? "s" : "ss";
            return true;
        default:  // t, the AM/PM marker
            return true;
        }
    });
    if (!out)
        return std::nullopt;
    // The marker's neighbouring blank goes with it.
    std::string time = trimBlanks(*out);
    if (time.empty())
        return std::nullopt;
    return time;
}

std::optional<char> separatorFromLocale(std::wstring_view text)
{
    if (text.size() != 1)
        return std::nullopt;
    const wchar_t c = text[0];
    if (c == 0x202F || c == 0x2009 || c == 0x2007)
        return '\xA0';
    if (isAsciiLetter(c) || (c >= L'0' && c <= L'9') || c < 0x20)
        return std::nullopt;
    return cp1252Byte(c);
}

std::optional<char> listSeparatorFromLocale(std::wstring_view text)
{
    if (text.size() != 1)
        return std::nullopt;
    const wchar_t c = text[0];
    const bool punctuation = (c >= L'!' && c <= L'/') || (c >= L':' && c <= L'@') ||
                             (c >= L'[' && c <= L'`') || (c >= L'{' && c <= L'~');
    if ((punctuation && c != L'"') || c == L'\t')
        return static_cast<char>(c);
    return std::nullopt;
}

} // namespace win

namespace {

std::wstring localeText(LCTYPE item)
{
    wchar_t buffer[128];
    const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, buffer,
                                  static_cast<int>(sizeof buffer / sizeof buffer[0]));
    if (n <= 1)
        return {};
    return std::wstring(buffer, static_cast<std::size_t>(n - 1));
}

} // namespace

FormatSettings systemFormatSettings()
{
    FormatSettings fs = FormatSettings::brazilian();

    const auto decimal = win::separatorFromLocale(localeText(LOCALE_SDECIMAL));
    const auto thousand = win::separatorFromLocale(localeText(LOCALE_STHOUSAND));
    // Both or neither: a locale separator next to a fallback one could make
    // the two the same character.
    if (decimal && thousand && *decimal != *thousand) {
        fs.decimalSeparator = *decimal;
        fs.thousandSeparator = *thousand;
    }
    if (auto date = win::shortDateFromPicture(localeText(LOCALE_SSHORTDATE)))
        fs.shortDateFormat = *date;
    if (auto time = win::longTimeFromPicture(localeText(LOCALE_STIMEFORMAT)))
        fs.longTimeFormat = *time;
    const auto list = win::listSeparatorFromLocale(localeText(LOCALE_SLIST));
    fs.listSeparator = list ? *list : listSeparatorFor(fs.decimalSeparator);
    return fs;
}

} // namespace ledra::platform
