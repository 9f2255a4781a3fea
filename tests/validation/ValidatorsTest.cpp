// The value validators, and their fast forms against them.
#include "base/Error.h"
#include "validation/Validators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace ledra::validation {
namespace {

TEST(ValidaTamanho, TrimsThenCountsEveryCharacter) {
    struct Case { const char* text; int expected; bool ok; };
    const Case cases[] = {
        {"  012  ", 3, true}, {"012", 4, false}, {"0 12", 4, true}, {"   ", 0, true},
        {"", 0, true},        {"\t012\x01", 3, true}, {"AB1", 3, true}, {"012", 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(validaTamanho(c.text, c.expected), c.ok) << '"' << c.text << "\" " << c.expected;
}

TEST(ValidaCPF, AnswersByTheCheckDigits) {
    struct Case { const char* text; bool ok; };
    const Case cases[] = {
        {"52998224725", true},
        {"529.982.247-25", true},     // two points and the hyphen go
        {"52998224726", false},       // second check digit wrong
        {"52998224735", false},       // first check digit wrong
        {"11111111111", false},       // one repeated digit, digits agree
        {"111.111.111-11", false},
        {"00000000000", false},
        {"529982247250", true},       // a twelfth character takes no part
        {"5299822479", false},        // ten characters, tenth not the check digit
        {"52998224725 ", true},
        {"5299822472X", false},       // non-digit in the 11th place only fails
        {"529.982.247-2.5", false},   // a third point stays and is the 11th character
    };
    for (const auto& c : cases) EXPECT_EQ(validaCPF(c.text), c.ok) << c.text;
}

TEST(ValidaCPF, RaisesWhereItWouldReadPastTheTextOrANonDigit) {
    EXPECT_THROW(validaCPF(""), Error);
    EXPECT_THROW(validaCPF("5299822472"), Error);    // needs an 11th character
    EXPECT_THROW(validaCPF("529.982.247"), Error);   // nine characters remain
    EXPECT_THROW(validaCPF("5299A224725"), Error);   // letter among the first nine
    EXPECT_THROW(validaCPF("529 982 247 25"), Error);
    try {
        validaCPF("5299A224725");
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "'A' is not a valid integer value");
    }
    // A text made only of what punctuation removal leaves untouched is all one character.
    EXPECT_FALSE(validaCPF("."));
}

TEST(ValidaAnoMes, YearFrom1900ToFiveAheadAndAMonth) {
    struct Case { const char* text; bool ok; };
    const Case cases[] = {
        {"190001", true},   {"189912", false}, {"202600", false}, {"202613", false},
        {"2026", false},    {"20261231", true}, {"20261299", true}, {"203112", true},
        {"203201", false},  {"2026 1", true},  {"20261 ", false}, {"20A601", false},
        {"", false},        {" 202601", false}, {"2026-1", false}, {"202612  ", true},
    };
    for (const auto& c : cases) EXPECT_EQ(validaAnoMes(c.text, 2026), c.ok) << '"' << c.text << '"';
}

// The current years at the edges of the windows four digits of year can
// write, asked of the window itself: the first whose window holds a year at
// all (its last year its first), the last whose window ends by 9999, and the
// one after that, whose window ends past it.
struct EdgeYears {
    int narrowest, widest, past;
};
EdgeYears edgeYears() {
    auto holdsAYear = [](int year) {
        const AnoMesJanela w = anoMesJanela(year);
        return w.firstYear <= w.lastYear;
    };
    auto endsBy9999 = [](int year) { return anoMesJanela(year).lastYear <= 9999; };
    int narrowest = 0;
    while (narrowest < 9999 && !holdsAYear(narrowest)) ++narrowest;
    int widest = narrowest;
    while (widest < 9999 && endsBy9999(widest + 1)) ++widest;
    return {narrowest, widest, widest + 1};
}

// The word and vector forms the rule plan runs on digits known to be
// digits, against the forms every other path takes.
TEST(ValidaAnoMes, SixDigitsInWordsAsTheDigitsOne) {
    const EdgeYears edge = edgeYears();
    for (const int year : {edge.narrowest, 2026, edge.widest}) {
        const AnoMesDigitos window(year);
        ASSERT_TRUE(window.exact());
        char p[8] = {'0', '0', '0', '0', '0', '0', ' ', ' '};
        for (int n = 0; n < 1000000; ++n) {
            for (int k = 5, v = n; k >= 0; --k, v /= 10) p[k] = static_cast<char>('0' + v % 10);
            ASSERT_EQ(window.contains(p), anoMesOfDigits(p, year)) << std::string(p, 6) << " in " << year;
        }
    }
    // A window that four digits cannot write leaves dates to the general way.
    EXPECT_FALSE(AnoMesDigitos(edge.past).exact());
}

#if defined(LEDRA_HAVE_WIDE_RANGES)
// Four dates at once: each lane as the one-date form, whatever the other
// three hold, and eight nines passing only in a lane that allows them.
TEST(ValidaAnoMes, FourDatesAtOnceAsOneAtATime) {
    if (!ledra::dbf::wideRanges()) GTEST_SKIP() << "no AVX2 on this processor";
    constexpr std::uint64_t kNines = 0x3939393939393939ULL;
    std::mt19937 rng(5);
    const EdgeYears edge = edgeYears();
    for (const int year : {edge.narrowest, 2026, edge.widest}) {
        const AnoMesDigitos window(year);
        char dates[4][8];
        for (int n = 0; n < 1000000; ++n) {
            bool expect = true;
            std::uint64_t nines[4];
            for (int lane = 0; lane < 4; ++lane) {
                char* p = dates[lane];
                // Lane 0 walks every six-digit text; the others are random.
                for (int k = 5, v = lane == 0 ? n : static_cast<int>(rng() % 1000000); k >= 0; --k, v /= 10)
                    p[k] = static_cast<char>('0' + v % 10);
                p[6] = static_cast<char>(rng());
                p[7] = static_cast<char>(rng());
                const bool ninesAllowed = rng() % 2 == 0;
                if (rng() % 8 == 0) std::fill(p, p + 8, '9');
                nines[lane] = ninesAllowed ? kNines : 0;
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                expect = expect && (window.contains(p) || (ninesAllowed && w == kNines));
            }
            ASSERT_EQ(window.containsFour(dates[0], dates[1], dates[2], dates[3], nines), expect)
                << std::string(dates[0], 8) << ' ' << std::string(dates[1], 8) << ' ' << std::string(dates[2], 8)
                << ' ' << std::string(dates[3], 8) << " in " << year;
        }
    }
}
#endif

TEST(ValidaCPF, ElevenDigitsInVectorsAsTheDigitsOne) {
    std::mt19937 rng(3);
    char p[16];
    for (int round = 0; round < 200000; ++round) {
        for (int k = 0; k < 11; ++k) p[k] = static_cast<char>('0' + rng() % 10);
        // Every so often, check digits made right, or digits all alike.
        if (round % 3 == 0) {
            int d[11];
            for (int k = 0; k < 11; ++k) d[k] = p[k] - '0';
            p[9] = cpfCheckDigit(cpfFirstSum(d));
            d[9] = p[9] - '0';
            p[10] = cpfCheckDigit(cpfSecondSum(d));
        }
        if (round % 1000 == 1) std::fill(p, p + 11, static_cast<char>('0' + round % 10));
        // What follows the eleven digits weighs nothing.
        for (int k = 11; k < 16; ++k) p[k] = static_cast<char>(rng());
        ASSERT_EQ(cpfElevenDigitsWide(p), cpfElevenDigits(p)) << std::string(p, 11);
    }
}

} // namespace
} // namespace ledra::validation
