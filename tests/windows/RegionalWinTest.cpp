// Windows' regional pictures in the report's tokens. Windows writes the month
// as M and the minute as m, the 24-hour clock as H; the report's tokens say
// m for the month and n for the minute. The list separator is the
// spreadsheet's, for the window's CSV export.
#include "platform/Regional.h"
#include "platform/Regional_win.h"
#include "platform/WideText_win.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace ledra {
namespace {

using platform::win::listSeparatorFromLocale;
using platform::win::longTimeFromPicture;
using platform::win::separatorFromLocale;
using platform::win::shortDateFromPicture;

struct PictureCase {
    const wchar_t* picture;
    std::optional<std::string> tokens;  // empty: not representable
};

TEST(RegionalPictures, ShortDates)
{
    const PictureCase cases[] = {
        {L"dd/MM/yyyy", "dd/mm/yyyy"},      // pt-BR
        {L"M/d/yyyy", "m/d/yyyy"},          // en-US
        {L"d.M.yyyy", "d.m.yyyy"},          // de-DE
        {L"yyyy-MM-dd", "yyyy-mm-dd"},      // sv-SE
        {L"dd/MM/yy", "dd/mm/yy"},
        {L"d/M/y", "d/m/yy"},
        {L"dd'.'MM'.'yyyy", "dd.mm.yyyy"},  // quoted separators are literals
        {L"dd/MM/yyyy''", "dd/mm/yyyy'"},   // a doubled quote is a quote
        {L"dd-MMM-yy", std::nullopt},       // month names
        {L"ddd dd/MM/yyyy", std::nullopt},  // day names
        {L"gg yyyy/MM/dd", std::nullopt},   // era
        {L"dd 'de' MM", std::nullopt},      // the literal would read as a day
        {L"yyyy'\u5E74'M'\u6708'd'\u65E5'", std::nullopt},  // outside Windows-1252
        {L"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortDateFromPicture(c.picture), c.tokens)
            << platform::win::narrow(c.picture);
}

TEST(RegionalPictures, Times)
{
    const PictureCase cases[] = {
        {L"HH:mm:ss", "hh:nn:ss"},     // pt-BR, de-DE
        {L"H:mm:ss", "h:nn:ss"},
        {L"h:mm:ss tt", "h:nn:ss"},    // en-US: the marker goes, the hour is 24-hour
        {L"tt hh:mm:ss", "hh:nn:ss"},  // ko-KR puts the marker first
        {L"HH.mm.ss", "hh.nn.ss"},
        {L"HH:mm", "hh:nn"},
        {L"HH' h 'mm", std::nullopt},  // the literal would read as an hour
        {L"tt", std::nullopt},
        {L"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(longTimeFromPicture(c.picture), c.tokens) << platform::win::narrow(c.picture);
}

TEST(RegionalPictures, Separators)
{
    const struct {
        const wchar_t* text;
        std::optional<char> byte;
    } cases[] = {
        {L",", ','},
        {L".", '.'},
        {L"\u00A0", '\xA0'},  // fr-FR, older systems
        {L"\u202F", '\xA0'},  // fr-FR, narrow no-break space
        {L"\u2019", '\x92'},  // de-CH, right single quotation mark
        {L"\u066B", std::nullopt},  // Arabic decimal separator
        {L"", std::nullopt},
        {L",,", std::nullopt},
        {L"5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(separatorFromLocale(c.text), c.byte) << platform::win::narrow(c.text);
}

// What a spreadsheet splits a CSV line on; anything a line could not be
// split on safely falls back to the partner of the decimal separator.
TEST(RegionalPictures, ListSeparators)
{
    const struct {
        const wchar_t* text;
        std::optional<char> byte;
    } cases[] = {
        {L";", ';'},   // pt-BR, de-DE, fr-FR
        {L",", ','},   // en-US
        {L"|", '|'},
        {L"\t", '\t'},
        {L"\"", std::nullopt},       // would open a quoted field
        {L" ", std::nullopt},
        {L"a", std::nullopt},
        {L"7", std::nullopt},
        {L"\u061B", std::nullopt},  // Arabic semicolon: not one byte of UTF-8
        {L"\u00A7", std::nullopt},
        {L";;", std::nullopt},       // Windows takes up to three characters
        {L"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listSeparatorFromLocale(c.text), c.byte) << platform::win::narrow(c.text);
}

// The user's own list separator is the one taken, whatever the decimal
// separator would suggest; one a line cannot be split on gives way to that
// suggestion.
TEST(SystemFormats, TakeTheUsersListSeparator)
{
    wchar_t before[8] = {};
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST, before, 8), 0);
    struct Restore {
        const wchar_t* text;
        ~Restore() { SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST, text); }
    } restore{before};

    const char suggested = listSeparatorFor(platform::systemFormatSettings().decimalSeparator);
    const struct {
        const wchar_t* set;
        char taken;
    } cases[] = {{L"|", '|'}, {L"\t", '\t'}, {L";", ';'}, {L",", ','}, {L"\"", suggested}, {L";;", suggested}};
    for (const auto& c : cases) {
        ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST, c.set)) << GetLastError();
        EXPECT_EQ(platform::systemFormatSettings().listSeparator, c.taken) << platform::win::narrow(c.set);
    }
}

// The formats come from the user's settings, their own changes in the
// regional options included. The CI script sets up wine's user locale (and
// such changes) and names the outcome it expects in QVD_EXPECTED_FORMATS,
// "date|time|decimal|thousand|list"; elsewhere only their coherence is
// checked.
TEST(SystemFormats, FollowTheUserSettings)
{
    const FormatSettings fs = platform::systemFormatSettings();
    EXPECT_NE(fs.decimalSeparator, fs.thousandSeparator);
    EXPECT_FALSE(fs.shortDateFormat.empty());
    EXPECT_FALSE(fs.longTimeFormat.empty());
    EXPECT_TRUE(platform::win::listSeparatorFromLocale(std::wstring(1, static_cast<wchar_t>(fs.listSeparator))));

    const char* expected = std::getenv("QVD_EXPECTED_FORMATS");
    if (expected == nullptr || *expected == '\0')
        return;
    const std::string got = fs.shortDateFormat + "|" + fs.longTimeFormat + "|" +
                            fs.decimalSeparator + "|" + fs.thousandSeparator + "|" + fs.listSeparator;
    EXPECT_EQ(got, expected);
}

} // namespace
} // namespace ledra
