// Each rule's fast forms against the rule's entry and its general way, over
// every class of value, and the rule plan's counts against the entries'
// verdicts on the same values: a change to an entry, to its general way or to
// one fast form alone shows here.
#include "base/Error.h"
#include "rulebook/Catalogue.h"
#include "rulebook/ValueText.h"
#include "tests/validation/Fixtures.h"
#include "validation/FieldChecks.h"
#include "validation/RulePlan.h"
#include "validation/Validators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ledra::test {
namespace {

using validation::cpfElevenDigits;
using validation::cpfElevenDigitsWide;
using validation::validaAnoMes;
using validation::validaCPF;
namespace detail = validation::detail;

// A verdict or the error a rule raises, so that two ways compare whole.
std::string verdict(bool (*rule)(std::string_view), std::string_view text) {
    try {
        return rule(text) ? "true" : "false";
    } catch (const Error& e) {
        return std::string("error: ") + e.what();
    }
}

// ---- the CPF ----------------------------------------------------------------

// Eleven-digit texts of every class: all one digit, all one digit but one
// place, random, random with the check digits made right, and the numbers
// everybody knows.
std::vector<std::string> elevenDigitTexts() {
    std::vector<std::string> out{"12345678909", "52998224725", "00000000191", "11144477735", "98765432100"};
    for (char d = '0'; d <= '9'; ++d) {
        out.emplace_back(11, d);
        for (int at = 0; at < 11; ++at)
            for (char o = '0'; o <= '9'; ++o)
                if (o != d) {
                    std::string t(11, d);
                    t[static_cast<std::size_t>(at)] = o;
                    out.push_back(t);
                }
    }
    std::mt19937 rng(24);
    for (int round = 0; round < 100000; ++round) {
        std::string t(11, '0');
        for (char& c : t) c = static_cast<char>('0' + rng() % 10);
        if (round % 2 == 0) {
            int d[11];
            for (int k = 0; k < 11; ++k) d[k] = t[static_cast<std::size_t>(k)] - '0';
            t[9] = validation::cpfCheckDigit(validation::cpfFirstSum(d));
            d[9] = t[9] - '0';
            t[10] = validation::cpfCheckDigit(validation::cpfSecondSum(d));
        }
        out.push_back(t);
    }
    return out;
}

TEST(CpfForms, ElevenDigitFormsDecideAsTheGeneralWay) {
    std::mt19937 rng(7);
    int good = 0;
    for (const std::string& t : elevenDigitTexts()) {
        const bool general = detail::validaCPFGeneral(t);
        good += general;
        ASSERT_EQ(cpfElevenDigits(t.data()), general) << t;
        // Whatever follows the eleven digits weighs nothing.
        char wide[16];
        std::memcpy(wide, t.data(), 11);
        for (int k = 11; k < 16; ++k) wide[k] = static_cast<char>(rng());
        ASSERT_EQ(cpfElevenDigitsWide(wide), general) << t;
        ASSERT_EQ(validaCPF(t), general) << t;
    }
    // Both answers are well represented.
    EXPECT_GT(good, 50000);
}

TEST(CpfForms, EntryDecidesAsTheGeneralWayOnEveryText) {
    std::vector<std::string> texts = elevenDigitTexts();
    texts.resize(2000);
    // Every length, from texts of digits, blanks, letters, punctuation and
    // zero bytes; blanks of every length; a letter in each place of eleven.
    const char alphabet[] = {'0', '1', '5', '9', ' ', '.', '-', 'A', 'x', '\0', '\xE9'};
    std::mt19937 rng(11);
    for (std::size_t n = 0; n <= 16; ++n) {
        texts.emplace_back(n, ' ');
        for (int round = 0; round < 400; ++round) {
            std::string t(n, ' ');
            for (char& c : t) c = alphabet[rng() % sizeof alphabet];
            texts.push_back(t);
        }
    }
    for (int at = 0; at < 11; ++at) {
        std::string t = "52998224725";
        t[static_cast<std::size_t>(at)] = 'A';
        texts.push_back(t);
        t[static_cast<std::size_t>(at)] = ' ';
        texts.push_back(t);
    }
    for (const char* t : {"529.982.247-25", "123.456.789-09", "111.111.111-11", "12345678909 ", " 12345678909"})
        texts.emplace_back(t);
    for (const std::string& t : texts)
        ASSERT_EQ(verdict(validaCPF, t), verdict(detail::validaCPFGeneral, t)) << '"' << t << '"';
}

TEST(CpfForms, EntryAcceptsTheKnownNumbers) {
    struct Case { const char* text; bool ok; };
    const Case cases[] = {
        {"12345678909", true}, {"123.456.789-09", true}, {"12345678900", false}, {"12345678919", false},
        {"00000000191", true}, {"11144477735", true},    {"99999999999", false}, {"98765432100", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validaCPF(c.text), c.ok) << c.text;
        EXPECT_EQ(detail::validaCPFGeneral(c.text), c.ok) << c.text;
    }
}

// ---- the year and month -------------------------------------------------------

bool anoMes2026(std::string_view t) { return validaAnoMes(t, 2026); }
bool anoMesGeneral2026(std::string_view t) { return detail::validaAnoMesGeneral(t, 2026); }

// Years whose window ends where four digits end, where it is one year wide,
// and the fixture's.
std::vector<int> windowYears() {
    const validation::AnoMesJanela at0 = validation::anoMesJanela(0);
    return {2026, 9999 - at0.lastYear, at0.firstYear - at0.lastYear};
}

TEST(YearMonthForms, SixDigitFormsDecideAsTheGeneralWay) {
    std::mt19937 rng(9);
    for (const int year : windowYears()) {
        const validation::AnoMesDigitos window(year);
        ASSERT_TRUE(window.exact()) << year;
        char p[8];
        for (int n = 0; n < 1000000; ++n) {
            for (int k = 5, v = n; k >= 0; --k, v /= 10) p[k] = static_cast<char>('0' + v % 10);
            p[6] = static_cast<char>(rng());
            p[7] = static_cast<char>(rng());
            const bool general = detail::validaAnoMesGeneral(std::string_view(p, 8), year);
            ASSERT_EQ(validation::anoMesOfDigits(p, year), general) << std::string(p, 6) << " in " << year;
            ASSERT_EQ(validation::anoMesDigits(p, year, true), general) << std::string(p, 6) << " in " << year;
            ASSERT_EQ(window.contains(p), general) << std::string(p, 6) << " in " << year;
            ASSERT_EQ(validaAnoMes(std::string_view(p, 6 + n % 3), year), general) << std::string(p, 6) << " in " << year;
        }
    }
}

TEST(YearMonthForms, SixDigitsInOneLoadAsByteByByte) {
    char p[8] = {'2', '0', '2', '6', '0', '1', 'x', 'y'};
    for (int at = 0; at < 8; ++at)
        for (int b = 0; b < 256; ++b) {
            char q[8];
            std::memcpy(q, p, 8);
            q[at] = static_cast<char>(b);
            ASSERT_EQ(validation::sixDigitsInWord(q), validation::sixDigits(q)) << at << ' ' << b;
        }
}

TEST(YearMonthForms, EntryDecidesAsTheGeneralWayOnEveryText) {
    const validation::AnoMesJanela w = validation::anoMesJanela(2026);
    std::vector<std::string> texts;
    // Each end of the window and the years and months beside them.
    for (const int y : {w.firstYear - 1, w.firstYear, w.lastYear, w.lastYear + 1})
        for (const int m : {w.firstMonth - 1, w.firstMonth, w.lastMonth, w.lastMonth + 1}) {
            char t[16];
            std::snprintf(t, sizeof t, "%04d%02d01", y, m);
            texts.emplace_back(t);
            texts.emplace_back(t, 6);
        }
    const char alphabet[] = {'0', '1', '2', '9', ' ', '-', '+', 'A', '$', '\0'};
    std::mt19937 rng(13);
    for (std::size_t n = 0; n <= 10; ++n) {
        texts.emplace_back(n, ' ');
        for (int round = 0; round < 2000; ++round) {
            std::string t(n, ' ');
            for (char& c : t) c = alphabet[rng() % sizeof alphabet];
            texts.push_back(t);
        }
    }
    for (const std::string& t : texts)
        ASSERT_EQ(verdict(anoMes2026, t), verdict(anoMesGeneral2026, t)) << '"' << t << '"';
}

// ---- the rule plan against the entries ----------------------------------------

// A small active file of one field under test after the three every active
// file needs; its counts run through the plan and through criticaCampo.
struct FieldRun {
    std::vector<dbf::FieldSpec> fields;  // the ones under test
    std::function<void(RunFixture&)> rules;
    std::vector<std::vector<std::string>> values;
    std::vector<DomainRow> domain = {};
};

struct Counts {
    std::vector<std::pair<std::int32_t, std::int32_t>> fields;  // erroNulo, erroDom of each field under test
    std::string error;
    bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Counts& c) {
    for (const auto& [n, d] : c.fields) o << "(nulo " << n << ", dom " << d << ") ";
    return o << c.error;
}

Counts runCounts(const FieldRun& fr, bool generic) {
    RunFixture fx;
    std::vector<dbf::FieldSpec> fields{{"COD_EMP", 'C', 5}, {"DATA_NASC", 'C', 8}, {"DATA_INGR", 'C', 8}};
    fields.insert(fields.end(), fr.fields.begin(), fr.fields.end());
    fx.addTable("AT_SOB", fields);
    fx.addTable("SA_SOB", saSobFields());
    fx.domain = fr.domain;
    fr.rules(fx);
    std::vector<std::vector<std::string>> recs;
    for (const auto& v : fr.values) {
        std::vector<std::string> rec{"00001", "19800101", "20200101"};
        rec.insert(rec.end(), v.begin(), v.end());
        recs.push_back(rec);
    }
    fx.threads = 1;
    std::optional<validation::ForceGenericFieldChecks> force;
    if (generic) force.emplace();
    fx.run(0, fx.writeInput("at.dbf", fields, recs), "");
    Counts c;
    for (std::size_t k = 3; k < fields.size(); ++k)
        c.fields.emplace_back(fx.outcome.active.fields.at(k).erroNulo, fx.outcome.active.fields.at(k).erroDom);
    c.error = fx.outcome.error.value_or("");
    return c;
}

void expectBothPathsCount(const FieldRun& fr, const Counts& expected) {
    EXPECT_EQ(runCounts(fr, false), expected) << "the plan";
    EXPECT_EQ(runCounts(fr, true), expected) << "criticaCampo";
}

RuleRow& rule(RunFixture& fx, const char* campo) { return fx.rule("AT_SOB", campo); }

// Values of a CPF field that the rule judges without an error: the
// eleven-digit classes, and shorter, blank, lettered and padded texts; in a
// field of eleven bytes (the plan's own steps) and of fourteen (punctuated,
// through the general way). Every third record leaves a text under the null
// rule blank, so that records of eleven digits come both fitting the plan's
// masks and not.
TEST(RulePlanAsTheEntries, CpfCountsAreTheRulesVerdicts) {
    std::vector<std::string> values = elevenDigitTexts();
    values.resize(6000);
    for (const char* v : {"", "   ", "1234567890", "1234567890 ", " 1234567890", "5299822472X", "12345678909",
                          "123.456.789", "11111111111", "1234567890\xE9"})
        values.emplace_back(v);
    for (const int width : {11, 14}) {
        SCOPED_TRACE(width);
        FieldRun fr{{{"CPF", 'C', width}, {"N", 'C', 2}},
                    [](RunFixture& fx) {
                        rule(fx, "CPF").zerosesq = "1";
                        rule(fx, "N").nulo = "0";
                    },
                    {}};
        std::int32_t dom = 0, nulo = 0;
        for (std::string v : values) {
            if (width == 14 && v.size() == 11) v = v.substr(0, 3) + "." + v.substr(3, 3) + "." + v.substr(6, 3) + "-" + v.substr(9);
            const std::string_view tt = validation::trimView(v);
            if (verdict(validaCPF, tt).rfind("error", 0) == 0) continue;  // would end the run
            if (!validation::validaTamanho(tt, width) || !validaCPF(tt)) ++dom;
            const bool blank = fr.values.size() % 3 == 0;
            nulo += blank;
            fr.values.push_back({v, blank ? "" : "x"});
        }
        expectBothPathsCount(fr, {{{0, dom}, {nulo, 0}}, ""});
    }
}

TEST(RulePlanAsTheEntries, DateCountsAreTheRulesVerdicts) {
    const RunFixture clockOf;
    const int year = clockOf.clock.now().date.year;
    const validation::AnoMesJanela w = validation::anoMesJanela(year);
    std::vector<std::string> values;
    for (int y = w.firstYear - 2; y <= w.lastYear + 2; ++y)
        for (int m = w.firstMonth - 1; m <= w.lastMonth + 1; ++m) {
            char t[16];
            std::snprintf(t, sizeof t, "%04d%02d%02d", y, m, 1 + (y + m) % 28);
            values.emplace_back(t);
        }
    for (const char* v : {"99999999", "999999  ", "        ", "", "2026 101", "20261", "2026-101", "19000\x01" "01"})
        values.emplace_back(v);
    for (const bool zeros : {false, true}) {
        SCOPED_TRACE(zeros);
        FieldRun fr{{{"X", 'C', 8}},
                    [zeros](RunFixture& fx) {
                        rule(fx, "X").data = "1";
                        rule(fx, "X").zeros = zeros ? "1" : "0";
                    },
                    {}};
        std::int32_t dom = 0;
        for (const std::string& v : values) {
            // The field's bytes as the record holds them: blanks after.
            const std::string stored = v + std::string(8 - v.size(), ' ');
            const std::string_view t = dbf::upToZero(stored.data(), stored.size()), tt = validation::trimView(t);
            dom += validation::dataInvalida(t, tt, zeros && validation::isNines(t, 8), year);
            fr.values.push_back({v});
        }
        expectBothPathsCount(fr, {{{0, dom}}, ""});
    }
}

// A domain rule's counts over many records, so that the plan's memory of
// values good and bad comes into play in each of its forms, against the
// lookup of each value's key in the catalogue the run loads.
TEST(RulePlanAsTheEntries, DomainCountsAreTheCataloguesLookup) {
    struct Layout {
        const char* what;
        dbf::FieldSpec key, value;  // key width 0: no depende
    };
    const Layout layouts[] = {
        {"a value of three bytes alone", {"K", 'C', 1}, {"V", 'C', 3}},
        {"one byte under a one-byte key", {"K", 'C', 1}, {"V", 'C', 1}},
        {"eight bytes under a one-byte key", {"K", 'C', 1}, {"V", 'C', 8}},
        {"two bytes under a key of eight", {"K", 'C', 8}, {"V", 'C', 2}},
    };
    const std::vector<std::string> keys{"M", "F", "m", "", "AB000001"};
    const std::vector<std::string> vals{"A", "a", "B1", "b1", "ZZ", "", " A", "A ", "7", "AT2000M", "at2000m", "AT2000MX"};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        const bool keyed = std::string(l.what).find("alone") == std::string::npos;
        FieldRun fr{{l.key, l.value},
                    [keyed](RunFixture& fx) {
                        rule(fx, "V").dominio = "1";
                        if (keyed) rule(fx, "V").depende = "K";
                    },
                    {}};
        const std::size_t kw = static_cast<std::size_t>(l.key.length), vw = static_cast<std::size_t>(l.value.length);
        auto cut = [](const std::string& s, std::size_t n) { return s.substr(0, std::min(s.size(), n)); };
        // Each value listed under some keys only: a value good under one
        // key is not under another.
        const std::vector<std::pair<std::string, std::vector<std::string>>> listed{
            {"A", {"M"}}, {"B1", {"F", ""}}, {"7", {"M", "F", "", "AB000001"}}, {"AT2000M", {"M", "AB000001"}}};
        for (const auto& [v, under] : listed)
            for (const std::string& k : keyed ? under : std::vector<std::string>{""})
                fr.domain.push_back({"AT_SOB", "V", cut(v, vw), std::string(validation::trimView(cut(k, kw)).substr(0, 2))});
        std::mt19937 rng(3);
        for (int n = 0; n < 6000; ++n)
            fr.values.push_back({cut(keys[rng() % keys.size()], kw), cut(vals[rng() % vals.size()], vw)});

        // What the run's catalogue answers for each record's key.
        RunFixture fx;
        std::vector<dbf::FieldSpec> fields{{"COD_EMP", 'C', 5}, {"DATA_NASC", 'C', 8}, {"DATA_INGR", 'C', 8}, l.key, l.value};
        fx.addTable("AT_SOB", fields);
        fx.addTable("SA_SOB", saSobFields());
        fx.domain = fr.domain;
        fr.rules(fx);
        fx.writeCatalogue();
        validation::Catalogue cat;
        cat.load(fx.dir.folder(), "AT_SOB", "SA_SOB", &fx.formats);
        validation::Role tabela = validation::Role::None;
        for (const auto& t : cat.tables())
            if (t.tabela == "AT_SOB") tabela = t.role;
        std::int32_t dom = 0;
        for (const auto& rec : fr.values) {
            validation::DomainKeyText key;
            key.setDepende(keyed ? validation::trimView(rec[0]) : std::string_view{});
            key.setValor(validation::trimView(rec[1]));
            dom += !cat.findDomain(tabela, 5, key.valor1(), key.valor2());
        }
        ASSERT_GT(dom, 0);
        ASSERT_LT(dom, static_cast<std::int32_t>(fr.values.size()));
        expectBothPathsCount(fr, {{{0, 0}, {0, dom}}, ""});
    }
}

} // namespace
} // namespace ledra::test
