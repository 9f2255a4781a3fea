/*
 * Checks how POSIX date and time patterns become format tokens, and which number, date and time
 * settings follow from the locale variables. The mapping tests pass patterns straight in and need
 * no installed locale. The others set variables through a guard object, call
 * systemFormatSettings() and compare the fields. The environment belongs to the whole process, so
 * the guard must exist before a variable is set and outlive the call. Tests that need a locale the
 * system lacks are skipped.
 */
#include "platform/Regional.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>

#ifndef _WIN32

namespace {

using ledra::platform::longTimeFormatFromPosix;
using ledra::platform::shortDateFormatFromPosix;

// A pattern is mapped whole or not at all: "%a %d" gives nothing, although %d alone has the token
// dd.
TEST(RegionalMapping, DatePatterns) {
    struct Case {
        const char* dFmt;
        std::optional<std::string> tokens;
    } cases[] = {
        {"%d/%m/%Y", "dd/mm/yyyy"},       // pt_BR, fr_FR
        {"%m/%d/%y", "mm/dd/yy"},         // en_US
        {"%F", "yyyy-mm-dd"},
        {"%Y-%m-%d", "yyyy-mm-dd"},       // sv_SE
        {"%d.%m.%Y", "dd.mm.yyyy"},       // de_DE
        {"%D", "mm/dd/yy"},
        {"%e/%m/%Y", "d/mm/yyyy"},        // blank-padded day: no padding token exists
        {"%-d/%-m/%Y", "d/m/yyyy"},
        {"%Od/%Om/%Y", "dd/mm/yyyy"},     // alternative digits shown as ASCII
        {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", std::nullopt},  // literal outside Windows-1252
        {"%d de %b de %Y", std::nullopt}, // month name, and a literal 'd'
        {"%Ex", std::nullopt},            // era
        {"%a %d", std::nullopt},
        {"", std::nullopt},
        {"%d/%m/%Y %", std::nullopt},     // dangling conversion
    };
    for (const auto& c : cases) EXPECT_EQ(shortDateFormatFromPosix(c.dFmt), c.tokens) << c.dFmt;
}

// Minutes become nn, since mm already means the month in dates. Dropping the AM/PM mark also drops
// the blank beside it, before or after the time: "%p %I:%M:%S" gives "hh:nn:ss" with no leading
// blank.
TEST(RegionalMapping, TimePatterns) {
    struct Case {
        const char* tFmt;
        std::optional<std::string> tokens;
    } cases[] = {
        {"%H:%M:%S", "hh:nn:ss"},
        {"%T", "hh:nn:ss"},
        {"%R", "hh:nn"},
        {"%H.%M.%S", "hh.nn.ss"},
        // Twelve-hour forms: the tokens have no AM/PM, so the 24-hour clock.
        {"%I:%M:%S %p", "hh:nn:ss"},      // en_US
        {"%r", "hh:nn:ss"},
        {"%l:%M:%S %P", "h:nn:ss"},
        {"%p %I:%M:%S", "hh:nn:ss"},
        {"%Hh%M", std::nullopt},          // literal 'h' would read as a token
        {"%H:%M:%S %Z", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(longTimeFormatFromPosix(c.tFmt), c.tokens) << c.tFmt;
}

// Sets and restores the locale variables around one case.
class LocaleEnv {
public:
    // Clears all four variables, so the settings of whoever runs the tests cannot decide a result.
    LocaleEnv() {
        for (const char* v : kVars) {
            const char* s = std::getenv(v);
            // Copied at once, because later changes to the environment may invalidate getenv()'s
            // pointer. The optional keeps an unset variable apart from one set to an empty string.
            saved_[index(v)] = s ? std::optional<std::string>(s) : std::nullopt;
            ::unsetenv(v);
        }
    }
    ~LocaleEnv() {
        for (const char* v : kVars) {
            const auto& s = saved_[index(v)];
            if (s) ::setenv(v, s->c_str(), 1);
            else ::unsetenv(v);
        }
    }
    // Only the names in kVars are put back at the end; another variable set here would stay
    // changed for later tests.
    void set(const char* var, const char* value) { ::setenv(var, value, 1); }

private:
    // The position of a name is also its slot in saved_, so a longer list needs the two 4s below
    // raised as well.
    static constexpr const char* kVars[] = {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"};
    static std::size_t index(const char* v) {
        for (std::size_t i = 0; i < 4; ++i)
            if (std::string(kVars[i]) == v) return i;
        return 0;
    }
    std::optional<std::string> saved_[4];
};

// Asks for all categories at once and leaves the process's own locale unchanged; the handle only
// proves that the locale loads.
bool localeExists(const char* name) {
    locale_t l = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (!l) return false;
    ::freelocale(l);
    return true;
}

void expectBrazilian(const ledra::FormatSettings& fs) {
    EXPECT_EQ(fs.decimalSeparator, ',');
    EXPECT_EQ(fs.thousandSeparator, '.');
    EXPECT_EQ(fs.shortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(fs.longTimeFormat, "hh:nn:ss");
    EXPECT_EQ(fs.listSeparator, ';');
}

TEST(SystemFormatSettings, PlainOrUnknownLocalesGiveTheBrazilianFormats) {
    // With the other variables cleared, LANG alone decides. A locale that does not exist and an
    // empty value must end like plain C.
    for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8", ""}) {
        LocaleEnv env;
        env.set("LANG", name);
        SCOPED_TRACE(name);
        expectBrazilian(ledra::platform::systemFormatSettings());
    }
}

TEST(SystemFormatSettings, UsLocale) {
    // The skip leaves the test before the guard is built, so the environment has not been touched.
    if (!localeExists("en_US.UTF-8")) GTEST_SKIP() << "en_US.UTF-8 is not installed";
    LocaleEnv env;
    env.set("LANG", "en_US.UTF-8");
    const auto fs = ledra::platform::systemFormatSettings();
    EXPECT_EQ(fs.decimalSeparator, '.');
    EXPECT_EQ(fs.thousandSeparator, ',');
    EXPECT_EQ(fs.shortDateFormat, "mm/dd/yyyy");
    EXPECT_EQ(fs.longTimeFormat, "hh:nn:ss");
    EXPECT_EQ(fs.listSeparator, ',') << "beside a decimal point, the comma";
}

TEST(SystemFormatSettings, CategoriesComeFromTheirOwnVariablesUnlessLcAllIsSet) {
    if (!localeExists("en_US.UTF-8") || !localeExists("de_DE.UTF-8"))
        GTEST_SKIP() << "en_US.UTF-8 and de_DE.UTF-8 are needed";
    {
        LocaleEnv env;
        // LANG on its own would give the Brazilian formats, so the month-first date below can only
        // come from LC_TIME.
        env.set("LANG", "C");
        env.set("LC_NUMERIC", "de_DE.UTF-8");
        env.set("LC_TIME", "en_US.UTF-8");
        const auto fs = ledra::platform::systemFormatSettings();
        EXPECT_EQ(fs.decimalSeparator, ',');
        EXPECT_EQ(fs.thousandSeparator, '.');
        EXPECT_EQ(fs.listSeparator, ';') << "follows the numbers, not the dates";
        EXPECT_EQ(fs.shortDateFormat, "mm/dd/yyyy");
    }
    {
        LocaleEnv env;
        // LC_ALL overrides the category's own variable: the date is the German dd.mm.yyyy, not the
        // American mm/dd/yyyy.
        env.set("LC_ALL", "de_DE.UTF-8");
        env.set("LC_TIME", "en_US.UTF-8");
        const auto fs = ledra::platform::systemFormatSettings();
        EXPECT_EQ(fs.shortDateFormat, "dd.mm.yyyy");
    }
}

TEST(SystemFormatSettings, WideBlankGroupingBecomesTheNoBreakSpace) {
    // French groups digits with U+202F, which Windows-1252 lacks.
    if (!localeExists("fr_FR.UTF-8")) GTEST_SKIP() << "fr_FR.UTF-8 is not installed";
    LocaleEnv env;
    env.set("LANG", "fr_FR.UTF-8");
    const auto fs = ledra::platform::systemFormatSettings();
    EXPECT_EQ(fs.decimalSeparator, ',');
    // The separator is a single char, and U+202F takes three bytes in UTF-8. The no-break space is
    // the one byte A0 in Windows-1252.
    EXPECT_EQ(fs.thousandSeparator, '\xA0');
    EXPECT_EQ(fs.listSeparator, ';');
    EXPECT_EQ(fs.shortDateFormat, "dd/mm/yyyy");
}

} // namespace

#endif
