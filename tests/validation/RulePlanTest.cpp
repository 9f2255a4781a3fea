// The record walk's rule plan against the field-by-field checks it stands in
// for, and either of them on one thread against several: the same report
// lines, message boxes, outcome and error text, and the same record-level
// listing (capped low, so that the caps fall across the threads' ranges), on
// generated submissions full of faults and on small files of the corner
// cases.
#include "catalog/CsvTabela.h"
#include "examples/Gerador.h"
#include "listing/FindingListing.h"
#include "tests/validation/Fixtures.h"
#include "validation/RulePlan.h"
#include "validation/Validators.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <sstream>

namespace ledra::test {
namespace {

using validation::FileOutcome;
using validation::RunOutcome;

// Everything a run leaves behind, as one text, so a difference shows where.
struct Result {
    std::string text;
};

void describeFile(std::ostringstream& o, const char* which, const FileOutcome& f) {
    o << which << ": " << f.tableName << " given " << f.given << " opened " << f.opened
      << " structure " << f.structureOk << " valid " << f.valid << " block " << f.blockWritten
      << " records " << f.records << " semDataNasc " << f.prodSemDataNasc << " nascMaior "
      << f.nascMaior << "\n";
    for (const auto& fld : f.fields)
        o << "  " << fld.position << " " << fld.name << " nulo " << fld.erroNulo << " dom "
          << fld.erroDom << "\n";
    for (const auto& e : f.errors) o << "  error line: " << e << "\n";
    if (!f.notice.empty()) o << "  notice: " << f.notice << "\n";
}

Result describe(const RunOutcome& out, const RecordingHost& host, const std::string& thrown) {
    std::ostringstream o;
    o << "thrown: " << thrown << "\n";
    o << "started " << out.started << " completed " << out.completed << " error "
      << out.error.value_or("(none)") << " kind " << out.kind << " ano " << out.anoAnalise
      << " empresa " << out.codEmpresa << " " << out.nomeEmpresa << "\n";
    describeFile(o, "active", out.active);
    describeFile(o, "exits", out.exits);
    for (std::size_t m = 0; m < out.monthly.size(); ++m)
        for (std::size_t r = 0; r < out.monthly[m].size(); ++r)
            if (out.monthly[m][r].qtdM || out.monthly[m][r].qtdF)
                o << "monthly " << m + 1 << "/" << r + 1 << " " << out.monthly[m][r].qtdM << " "
                  << out.monthly[m][r].qtdF << "\n";
    for (const auto& m : out.messages) o << "outcome message: " << m << "\n";
    for (const auto& m : host.messages) o << "message box: " << m << "\n";
    o << "progress:";
    for (int p : host.progress) o << " " << p;
    o << "\n--- report\n" << host.text() << "\n";
    return {o.str()};
}

// Every way of walking the records: the plan and the generic checks, each
// on one to eight threads (given to `go`).
struct Ways {
    std::string reference;  // the plan on one thread
    std::string differing;  // the first description that differs from it; empty when none
    std::string which;      // and the way that gave it
};
Ways everyWay(const std::function<Result(int threads)>& go) {
    Ways w;
    w.reference = go(1).text;
    {
        // The masks in chunks of 16 bytes, where the processor would take 32.
        const validation::ForceNarrowRanges narrow;
        std::string text = go(1).text;
        if (text != w.reference) {
            w.differing = std::move(text);
            w.which = "plan in chunks of 16 bytes";
            return w;
        }
    }
    for (const bool generic : {false, true}) {
        std::optional<validation::ForceGenericFieldChecks> force;
        if (generic) force.emplace();
        for (int threads = generic ? 1 : 2; threads <= 8; ++threads) {
            std::string text = go(threads).text;
            if (text != w.reference) {
                w.differing = std::move(text);
                w.which = std::string(generic ? "generic" : "plan") + " on " + std::to_string(threads) + " threads";
                return w;
            }
        }
    }
    return w;
}
#define EXPECT_EVERY_WAY_ALIKE(w) EXPECT_EQ((w).differing, "") << (w).which << "; one thread gave:\n" << (w).reference

// One run, described with whatever it wrote, showed or threw; `error`
// takes the outcome's error.
Result runOnce(const validation::RunInput& in, validation::RunEnvironment env, int threads,
               validation::FindingObserver* observer = nullptr, std::optional<std::string>* error = nullptr) {
    env.threads = threads;
    env.observer = observer;
    RecordingHost host;
    RunOutcome out;
    std::string thrown;
    try {
        validation::executaCritica(in, env, host, &out);
    } catch (const std::exception& e) {
        thrown = e.what();
    }
    if (error) *error = out.error;
    return describe(out, host, thrown);
}

// The run without a listing, and with one in each format, each listing
// capped at a few rows per field and rule (so that caps fall inside and
// across the threads' ranges), finished as qvd-critica finishes it.
Result runAndDescribe(const validation::RunInput& in, const validation::RunEnvironment& env, int threads) {
    std::string text = runOnce(in, env, threads).text;
    const struct {
        listing::ListingFormat format;
        std::int64_t limit;
        const char* name;
    } listings[] = {{listing::ListingFormat::Csv, 2, "CSV, 2 rows"}, {listing::ListingFormat::JsonLines, 3, "JSON, 3 rows"}};
    for (const auto& l : listings) {
        std::ostringstream rows;
        listing::FindingListing observer(rows, l.format, l.limit, in.kind);
        std::optional<std::string> error;
        text += std::string("=== with a listing, ") + l.name + "\n" + runOnce(in, env, threads, &observer, &error).text;
        observer.finish(error);
        text += "--- listing\n" + rows.str();
    }
    return {text};
}

// ---- generated submissions with the shipped catalogue ---------------------

void writeCatalogueFromSources(const TempDir& dir) {
    for (const char* name : {"tabelas", "anexos", "DadosOrn"}) {
        const std::string src = std::string(QVD_SOURCE_DIR) + "/catalog/" + name + ".csv";
        const std::string target = dir.file(std::string(name) + (name[0] == 'D' ? ".DBF" : ".dbf"));
        catalogo::montaDbf(catalogo::leCsv(readFile(src), src)).writeFile(target);
    }
}

Result runGenerated(const std::string& catalogue, const std::string& data, int tipo, int threads) {
    const FormatSettings fs = FormatSettings::brazilian();
    const platform::FixedClock clock(DateTime{{2026, 12, 22}, 10, 30, 0});
    validation::RunInput in;
    in.kind = tipo;
    in.activePath = data + gerador::tabelaAtivos(tipo) + ".DBF";
    in.exitsPath = data + gerador::tabelaSaidas(tipo) + ".DBF";
    validation::RunEnvironment env;
    env.catalogFolder = catalogue;
    env.formats = &fs;
    env.clock = &clock;
    return runAndDescribe(in, env, threads);
}

TEST(RulePlan, GeneratedSubmissionsOfEveryKindWithManyFaults) {
    TempDir catalogue;
    writeCatalogueFromSources(catalogue);
    // Many faults, whose keys reach their caps in the first range; and few,
    // whose keys reach them in later ranges, some in one range after rows
    // of theirs in an earlier one.
    for (const double rate : {0.4, 0.03})
    for (int tipo = 0; tipo < 4; ++tipo) {
        SCOPED_TRACE(std::to_string(tipo) + " at " + std::to_string(rate));
        TempDir data;
        gerador::Opcoes o;
        o.tipo = tipo;
        o.registrosAtivos = 4000;
        o.registrosSaidas = 3000;
        o.semente = 77 + static_cast<unsigned>(tipo);
        o.taxaFalhas = rate;
        o.todasAsFalhas = true;
        o.maxForaDaTabela = 3;
        gerador::gera(o, data.path().string());
        const Ways w = everyWay([&](int threads) { return runGenerated(catalogue.folder(), data.folder(), tipo, threads); });
        EXPECT_EVERY_WAY_ALIKE(w);
        const std::string& planned = w.reference;
        // Not vacuous: the faults were counted, and listed up to the caps.
        EXPECT_NE(planned.find(" dom 1"), std::string::npos) << planned;
        EXPECT_NE(planned.find("ocorrências omitidas (limite de 2 "), std::string::npos) << planned;
        EXPECT_NE(planned.find("\"omitidas\":"), std::string::npos) << planned;
        EXPECT_NE(planned.find("completed 1"), std::string::npos) << planned;
    }
}

// ---- small files of the corner cases ---------------------------------------

struct Corner {
    const char* what;
    // The extra fields after COD_EMP, DATA_NASC, DATA_INGR, with their rules.
    std::vector<dbf::FieldSpec> fields;
    std::function<void(RunFixture&)> rules;
    std::vector<std::vector<std::string>> values;  // the extra fields' values, per record
    std::vector<DomainRow> domain = {};
    bool endsWithError = false;
    std::string birth = "19800101";  // DATA_NASC of every record
};

// Every way over the files of `in`, with the fixture's catalogue, formats
// and clock.
Ways everyWayOn(const RunFixture& fx, const validation::RunInput& in) {
    validation::RunEnvironment env;
    env.catalogFolder = fx.dir.folder();
    env.formats = &fx.formats;
    env.clock = &fx.clock;
    return everyWay([&](int threads) { return runAndDescribe(in, env, threads); });
}

// Every way over the same files, each with a host and outcome of its own.
Ways runCorner(const Corner& c) {
    RunFixture fx;
    std::vector<dbf::FieldSpec> fields{{"COD_EMP", 'C', 5}, {"DATA_NASC", 'C', 8}, {"DATA_INGR", 'C', 8}};
    fields.insert(fields.end(), c.fields.begin(), c.fields.end());
    fx.addTable("AT_SOB", fields);
    fx.addTable("SA_SOB", saSobFields());
    fx.domain = c.domain;
    c.rules(fx);
    std::vector<std::vector<std::string>> recs;
    for (const auto& v : c.values) {
        std::vector<std::string> rec{"00001", c.birth, "20200101"};
        rec.insert(rec.end(), v.begin(), v.end());
        recs.push_back(rec);
    }
    fx.writeCatalogue();
    validation::RunInput in;
    in.kind = 0;
    in.activePath = fx.writeInput("at.dbf", fields, recs);
    return everyWayOn(fx, in);
}

RuleRow& on(RunFixture& fx, const char* campo, std::initializer_list<std::pair<const char*, const char*>> set) {
    RuleRow& r = fx.rule("AT_SOB", campo);
    for (const auto& [k, v] : set) {
        const std::string key = k;
        if (key == "nulo") r.nulo = v;
        else if (key == "zerosesq") r.zerosesq = v;
        else if (key == "tamanho") r.tamanho = v;
        else if (key == "data") r.data = v;
        else if (key == "zeros") r.zeros = v;
        else if (key == "dominio") r.dominio = v;
        else if (key == "depende") r.depende = v;
        else if (key == "campo") r.campo = v;
        else throw std::logic_error("unknown rule column");
    }
    return r;
}

// A value V (of the `value` field) good under key K1 and W under K2, the
// other pairings not, in records that fit the masks (a text under the
// null rule gives them one): a good value met under one key must not pass
// under another, however its memo keeps it.
Corner keyedValues(const char* what, dbf::FieldSpec key, dbf::FieldSpec value, const std::string& k1,
                   const std::string& k2, const std::string& v, const std::string& w) {
    const std::string keyName = key.name, valueName = value.name;
    return {what, {key, value, {"N", 'C', 2}},
            [keyName, valueName](RunFixture& fx) {
                on(fx, valueName.c_str(), {{"dominio", "1"}, {"depende", keyName.c_str()}});
                on(fx, "N", {{"nulo", "0"}});
            },
            {{k1, v, "x"}, {k2, v, "x"}, {k1, v, "x"}, {k2, v, "x"}, {k2, w, "x"}, {k1, w, "x"}},
            {{"AT_SOB", valueName, v, k1}, {"AT_SOB", valueName, w, k2}}};
}

TEST(RulePlan, CornerCasesGiveTheSameCountsAndErrors) {
    // The date window's ends in the fixture's year, as the rule gives them,
    // and a date of the year and month.
    const int now = RunFixture().clock.now().date.year;
    const validation::AnoMesJanela window = validation::anoMesJanela(now);
    auto date = [](int year, int month) {
        char text[32];
        std::snprintf(text, sizeof text, "%04d%02d01", year, month);
        return std::string(text);
    };
    const std::string zeroInside = std::string("A\0B", 3);
    const std::string zeroFirst = std::string("\0AB", 3);
    const Corner cases[] = {
        {"blank texts under every rule", {{"X", 'C', 3}},
         [](RunFixture& fx) { on(fx, "X", {{"nulo", "0"}, {"zerosesq", "1"}, {"data", "1"}, {"dominio", "1"}}); },
         {{"   "}, {""}, {"012"}, {" 12"}, {"AB "}}, {{"AT_SOB", "X", "012", ""}}},
        {"zero bytes inside and at the start of a text", {{"X", 'C', 3}},
         [](RunFixture& fx) { on(fx, "X", {{"nulo", "0"}, {"zerosesq", "1"}, {"dominio", "1"}}); },
         {{zeroInside}, {zeroFirst}, {"AB"}}, {{"AT_SOB", "X", "A", ""}, {"AT_SOB", "X", "AB", ""}}},
        {"the length rule alone: blanks, control bytes and zero bytes at either end", {{"X", 'C', 3}},
         [](RunFixture& fx) { on(fx, "X", {{"nulo", "0"}, {"zerosesq", "1"}}); },
         {{"012"}, {"12 "}, {" 12"}, {"   "}, {"\x01" "12"}, {"12\x1F"}, {"\xE9" "12"}, {zeroInside},
          {std::string("12\0", 3)}}},
        {"a depende naming the field itself", {{"X", 'C', 2}},
         [](RunFixture& fx) { on(fx, "X", {{"dominio", "1"}, {"depende", "x"}}); },
         {{"M"}, {"F"}, {"m"}, {"  "}}, {{"AT_SOB", "X", "M", "M"}, {"AT_SOB", "X", "F", "M"}}},
        {"depende on another text, letter case of values", {{"S", 'C', 1}, {"T", 'C', 8}},
         [](RunFixture& fx) { on(fx, "T", {{"dominio", "1"}, {"depende", "S"}}); },
         {{"M", "at2000m"}, {"F", "AT2000M"}, {"", "AT2000M"}, {"M", "AT2000MX"}},
         {{"AT_SOB", "T", "AT2000M", "M"}}},
        // Each way a memo keeps a value with its key: apart (eight bytes
        // and one), packed (three and one), a bit a pair (one and one),
        // and the slots (a key of eight).
        keyedValues("a long value under a key", {"S", 'C', 1}, {"T", 'C', 8}, "M", "F", "AT2000M", "AT2000F"),
        keyedValues("a short value under a key", {"S", 'C', 1}, {"U", 'C', 3}, "M", "F", "AB", "AC"),
        keyedValues("a one-byte value under a one-byte key", {"S", 'C', 1}, {"B", 'C', 1}, "M", "F", "1", "2"),
        keyedValues("a value under a key of eight bytes", {"K", 'C', 8}, {"V", 'C', 2}, "A0000001", "B0000001", "AB",
                    "AC"),
        {"nines with zeros 1 and without", {{"X", 'C', 8}, {"Y", 'C', 8}},
         [](RunFixture& fx) {
             on(fx, "X", {{"data", "1"}, {"zeros", "1"}});
             on(fx, "Y", {{"data", "1"}});
         },
         {{"99999999", "99999999"}, {"999999  ", "20261301"}, {"        ", "        "}, {"20260101", "190001xx"}}},
        {"year-month window ends, bytes next to the digits, nines", {{"X", 'C', 8}, {"Y", 'C', 8}},
         [](RunFixture& fx) {
             on(fx, "X", {{"nulo", "0"}, {"data", "1"}});
             on(fx, "Y", {{"data", "1"}, {"zeros", "1"}});
         },
         {{date(window.firstYear, window.firstMonth), date(window.lastYear, window.lastMonth)},
          {date(window.firstYear - 1, window.lastMonth), date(window.lastYear + 1, window.firstMonth)},
          {date(now, window.firstMonth - 1), date(now, window.lastMonth + 1)}, {"2026/101", "2026:101"},
          {std::string("202612\0\0", 8), "99999999"}, {"2026 101", "9999999 "}, {"99991201", "00000101"}, {"\xB2" "0260101", "1900010\xFF"}}},
        {"birth dates against start dates: zero bytes, high bytes, equal dates", {{"X", 'C', 1}},
         [](RunFixture& fx) { on(fx, "X", {{"nulo", "0"}}); },
         {{"A"}, {"B"}}, {}, false, std::string("2020\0" "101", 8)},
        {"birth dates after the start date, byte by byte", {{"X", 'C', 1}},
         [](RunFixture& fx) { on(fx, "X", {{"nulo", "0"}}); },
         {{"A"}}, {}, false, "2020\xE9" "101"},
        {"numbers under the null check alone: left-aligned, blank, zero bytes", {{"N", 'N', 5}, {"M", 'N', 4}},
         [](RunFixture& fx) {
             on(fx, "N", {{"nulo", "0"}});
             on(fx, "M", {{"nulo", "0"}});
         },
         {{"1    ", "   7"}, {"     ", "    "}, {"  \0 1", "12  "}, {"   -1", "\0\0\0\0"}}},
        {"blank birth dates and products", {{"PRODUTO", 'C', 5}},
         [](RunFixture& fx) { on(fx, "DATA_NASC", {{"data", "1"}}); },
         {{" VGB "}, {"vga"}, {""}, {"VGC"}}, {}, false, ""},
        {"a blank number as PRODUTO ends the run", {{"PRODUTO", 'N', 3}},
         [](RunFixture& fx) { on(fx, "DATA_NASC", {{"data", "1"}}); },
         {{"  1"}, {""}}, {}, true, ""},
        {"numbers: blank, not decoding, domain, length and date", {{"N", 'N', 3}, {"P", 'N', 6}},
         [](RunFixture& fx) {
             on(fx, "N", {{"nulo", "0"}, {"dominio", "1"}});
             on(fx, "P", {{"nulo", "0"}, {"zerosesq", "1"}, {"data", "1"}});
         },
         {{"  3", "202601"}, {"-12", "202613"}, {"  9", "  1999"}}, {{"AT_SOB", "N", "3", ""}}},
        {"a number that does not decode ends the run in the domain check", {{"N", 'N', 3}},
         [](RunFixture& fx) { on(fx, "N", {{"nulo", "0"}, {"dominio", "1"}}); },
         {{"  3"}, {"7  "}}, {{"AT_SOB", "N", "3", ""}}, true},
        {"a blank number ends the run in the date check", {{"N", 'N', 6}},
         [](RunFixture& fx) { on(fx, "N", {{"nulo", "0"}, {"data", "1"}}); },
         {{"202601"}, {""}}, {}, true},
        {"CPF check digits, repeated digits, blanks and punctuation", {{"CPF", 'C', 11}},
         [](RunFixture& fx) { on(fx, "CPF", {{"nulo", "0"}, {"zerosesq", "1"}}); },
         {{"52998224725"}, {"52998224726"}, {"52998224715"}, {"11111111111"}, {"5299822472 "},
          {" 5299822472"}, {""}, {"00000000191"}}},
        {"a CPF with a letter ends the run", {{"CPF", 'C', 11}},
         [](RunFixture& fx) { on(fx, "CPF", {{"zerosesq", "1"}}); },
         {{"52998224725"}, {"5299822A725"}}, {}, true},
        {"a depende the file lacks ends the run", {{"X", 'C', 3}},
         [](RunFixture& fx) { on(fx, "X", {{"dominio", "1"}, {"depende", "NOPE"}}); },
         {{"ABC"}}, {}, true},
        {"a blank birth date without PRODUTO ends the run", {{"X", 'C', 3}},
         [](RunFixture& fx) { on(fx, "DATA_NASC", {{"data", "1"}}); },
         {{"ABC"}}, {}, true, ""},
        {"the first error in field order is the one raised", {{"A", 'N', 3}, {"CPF", 'C', 11}},
         [](RunFixture& fx) {
             on(fx, "A", {{"dominio", "1"}});
             on(fx, "CPF", {{"zerosesq", "1"}});
         },
         {{"7  ", "5299822A725"}}, {}, true},
        {"dates, logicals and floats under the null check", {{"D", 'D', 8}, {"L", 'L', 1}, {"V", 'N', 9, 2}},
         [](RunFixture& fx) {
             for (const char* f : {"D", "L", "V"}) on(fx, f, {{"nulo", "0"}});
         },
         {{"", "", ""}, {"20260101", "T", "   1.5"}}},
    };
    for (const Corner& c : cases) {
        SCOPED_TRACE(c.what);
        const Ways w = runCorner(c);
        EXPECT_EVERY_WAY_ALIKE(w);
        const bool threw = w.reference.rfind("thrown: \n", 0) != 0;
        EXPECT_EQ(threw, c.endsWithError) << w.reference;
    }
}

// The monthly table of exits, which the plan reads off the bytes where the
// notice date, reason and sex allow: zero bytes before the month, reasons
// that are blank, zero, wider than a byte or trimmed, odd sexes; in a kind
// that takes the reason's first byte and in one that trims it, with a
// reason field of one byte and of three. A month or reason that is not a
// number ends the run, so each odd one has a file of its own, after a few
// exits that count.
TEST(RulePlan, ExitsMonthlyTableAsTheRecordChecksCountIt) {
    const std::vector<std::vector<std::string>> counted = {
        {"20260301", "1", "M"}, {"20260301", "9", "m"}, {"20260301", "1", "F"}, {"20260301", "1", ""},
        {"20260301", "1", std::string("\0", 1)}, {"20260301", "9", "X"}, {"20260301", "1", " "}};
    const std::vector<std::vector<std::string>> odd = {
        {std::string("\0" "0260301", 8), "1"}, {std::string("2\0" "260301", 8), "1"}, {std::string("20\0" "60301", 8), "1"},
        {std::string("202\0" "0301", 8), "1"}, {std::string("2026\0" "301", 8), "1"}, {"2026 301", "1"}, {"20261x01", "1"},
        {"20261301", "1"}, {"2026", "1"}, {"20260301", "0"}, {"20260301", " 1"}, {"20260301", "1 "}, {"20260301", "12"},
        {"20260301", "A"}, {"20260301", ""}, {"20260301", std::string("\0" "1", 2)}, {"20260301", " "},
        {"20260301", "\x01"}};
    // With the date rule on the notice date, a record that fits the masks
    // has its digits known; the odd ones do not fit.
    for (const bool dateRule : {false, true})
    for (const auto& [kind, table] : {std::pair{0, "SA_SOB"}, std::pair{3, "SB_REN"}})
    for (const int reasonWidth : {1, 3}) {
        const std::vector<dbf::FieldSpec> fields{{"COD_EMP", 'C', 5},    {"DATA_NASC", 'C', 8},
                                                 {"DAT_EVENTO", 'C', 8}, {"DATA_AVISO", 'C', 8},
                                                 {"MOT_SAIDA", 'C', reasonWidth}, {"SEXO", 'C', 1}};
        int counting = 0, ending = 0;
        for (const auto& o : odd) {
            if (static_cast<int>(o[1].size()) > reasonWidth) continue;
            SCOPED_TRACE(std::string(table) + (dateRule ? ", the date rule on the notice" : "") + ", a reason of "
                         + std::to_string(reasonWidth) + " bytes; notice '"
                         + std::string(o[0].c_str()) + "', " + std::to_string(o[0].size()) + " bytes; reason '"
                         + std::string(o[1].c_str()) + "', " + std::to_string(o[1].size()) + " bytes");
            RunFixture fx;
            fx.addTable(kind == 0 ? "AT_SOB" : "BE_REN", kind == 0 ? atSobFields() : beRenFields());
            fx.addTable(table, fields);
            if (dateRule) fx.rule(table, "DATA_AVISO").data = "1";
            fx.writeCatalogue();
            std::vector<std::vector<std::string>> recs;
            for (const auto& c : counted) recs.push_back({"00001", "19700101", "20260210", c[0], c[1], c[2]});
            recs.push_back({"00001", "19700101", "20260210", o[0], o[1], "M"});
            validation::RunInput in;
            in.kind = kind;
            in.exitsPath = fx.writeInput("sa.dbf", fields, recs);
            const Ways w = everyWayOn(fx, in);
            EXPECT_EVERY_WAY_ALIKE(w);
            counting += w.reference.find("monthly 3/1 1 4\nmonthly 3/9 1 1\n") != std::string::npos;
            ending += w.reference.rfind("thrown: \n", 0) != 0;
        }
        // Not vacuous: some files count their exits, and some end the run.
        EXPECT_GT(counting, 0) << table << ", a reason of " << reasonWidth;
        EXPECT_GT(ending, 0) << table << ", a reason of " << reasonWidth;
    }
}

// Several threads check ranges of records, and their outcomes are merged in
// file order: the ranges before the first that stopped count in full, that
// one up to where it stopped, later ones not at all, and message boxes come
// out in file order before the stop. An exits file of 12 records (some
// deleted, some across range edges) shows exits outside the monthly table
// at records 2, 3, 7 and 11, and stops at record 9: by a second company or
// by a month that is not a number.
TEST(RulePlan, ThreadsStopAndSpeakInFileOrder) {
    const struct {
        const char* what;
        const char* atRecord9;  // COD_EMP and DATA_AVISO of record 9
        const char* aviso9;
        bool endsWithError;
    } cases[] = {
        {"a second company", "00002", "20260301", false},
        {"a month that is not a number", "00001", "20261x01", true},
        {"no stop", "00001", "20260301", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFixture fx;
        fx.addTable("AT_SOB", atSobFields());
        fx.addTable("SA_SOB", saSobFields());
        fx.rule("SA_SOB", "DAT_EVENTO").nulo = "0";
        fx.writeCatalogue();
        std::vector<std::vector<std::string>> recs;
        std::vector<bool> deleted;
        for (int i = 1; i <= 12; ++i) {
            const bool outside = i == 2 || i == 3 || i == 7 || i == 11;
            recs.push_back({i == 9 ? c.atRecord9 : "00001", i == 5 ? "20300101" : "19700101",
                            i % 4 == 0 ? "" : "20260210", i == 9 ? c.aviso9 : (outside ? "20261301" : "20260301"),
                            i == 6 ? "7" : "1", i % 2 ? "M" : "F"});
            deleted.push_back(i == 4 || i == 10);
        }
        validation::RunInput in;
        in.kind = 0;
        in.exitsPath = fx.writeInput("sa.dbf", saSobFields(), recs, deleted);
        const Ways w = everyWayOn(fx, in);
        EXPECT_EVERY_WAY_ALIKE(w);
        const std::string& one = w.reference;
        EXPECT_EQ(one.rfind("thrown: \n", 0) != 0, c.endsWithError) << one;
        // Not vacuous: three boxes before a stop at record 9, four without
        // one, in each of the three runs; the stop's row in each listing.
        const auto boxes = [&] {
            int n = 0;
            for (std::size_t at = one.find("message box:"); at != std::string::npos; at = one.find("message box:", at + 1)) ++n;
            return n;
        }();
        EXPECT_EQ(boxes, 3 * (std::string(c.what) == "no stop" ? 4 : 3)) << one;
        for (const char* row : {"SA_SOB,9,COD_EMP,1,segunda_empresa", "\"registro\":9,\"campo\":\"COD_EMP\",\"posicao\":1,\"regra\":\"segunda_empresa\"",
                                "SA_SOB,9,,,erro_de_execucao", "\"registro\":9,\"campo\":null,\"posicao\":null,\"regra\":\"erro_de_execucao\""})
            EXPECT_EQ(one.find(row) != std::string::npos,
                      std::string(row).find(c.endsWithError ? "erro_de" : c.atRecord9[4] == '2' ? "segunda" : "none")
                          != std::string::npos)
                << row << "\n" << one;
    }
}

} // namespace
} // namespace ledra::test
