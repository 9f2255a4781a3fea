// The record walk's rule plan against the field-by-field checks it stands in
// for: the same report lines, message boxes, outcome and error text, on
// generated submissions full of faults and on small files of the corner cases.
#include "catalog/CsvTabela.h"
#include "examples/Gerador.h"
#include "tests/validation/Fixtures.h"
#include "validation/RulePlan.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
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

// Runs `go` twice, through the plan and through the generic checks, and
// returns both descriptions.
std::pair<std::string, std::string> bothPaths(const std::function<Result()>& go) {
    const Result planned = go();
    validation::ForceGenericFieldChecks generic;
    const Result reference = go();
    return {planned.text, reference.text};
}

// One run, described with whatever it wrote, showed or threw.
Result runAndDescribe(const validation::RunInput& in, const validation::RunEnvironment& env) {
    RecordingHost host;
    RunOutcome out;
    std::string thrown;
    try {
        validation::executaCritica(in, env, host, &out);
    } catch (const std::exception& e) {
        thrown = e.what();
    }
    return describe(out, host, thrown);
}

// ---- generated submissions with the shipped catalogue ---------------------

void writeCatalogueFromSources(const TempDir& dir) {
    for (const char* name : {"tabelas", "anexos", "DadosOrn"}) {
        const std::string src = std::string(QVD_SOURCE_DIR) + "/catalog/" + name + ".csv";
        const std::string target = dir.file(std::string(name) + (name[0] == 'D' ? ".DBF" : ".dbf"));
        catalogo::montaDbf(catalogo::leCsv(readFile(src), src)).writeFile(target);
    }
}

Result runGenerated(const std::string& catalogue, const std::string& data, int tipo) {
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
    return runAndDescribe(in, env);
}

TEST(RulePlan, GeneratedSubmissionsOfEveryKindWithManyFaults) {
    TempDir catalogue;
    writeCatalogueFromSources(catalogue);
    for (int tipo = 0; tipo < 4; ++tipo) {
        SCOPED_TRACE(tipo);
        TempDir data;
        gerador::Opcoes o;
        o.tipo = tipo;
        o.registrosAtivos = 4000;
        o.registrosSaidas = 3000;
        o.semente = 77 + static_cast<unsigned>(tipo);
        o.taxaFalhas = 0.4;
        o.todasAsFalhas = true;
        o.maxForaDaTabela = 3;
        gerador::gera(o, data.path().string());
        const auto [planned, reference] =
            bothPaths([&] { return runGenerated(catalogue.folder(), data.folder(), tipo); });
        EXPECT_EQ(planned, reference);
        // Not vacuous: the faults were counted.
        EXPECT_NE(planned.find(" dom 1"), std::string::npos) << planned;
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
    const char* birth = "19800101";  // DATA_NASC of every record
};

// Both paths over the same files, each with a host and outcome of its own.
std::pair<std::string, std::string> runCorner(const Corner& c) {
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
    validation::RunEnvironment env;
    env.catalogFolder = fx.dir.folder();
    env.formats = &fx.formats;
    env.clock = &fx.clock;
    return bothPaths([&] { return runAndDescribe(in, env); });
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

TEST(RulePlan, CornerCasesGiveTheSameCountsAndErrors) {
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
        {"nines with zeros 1 and without", {{"X", 'C', 8}, {"Y", 'C', 8}},
         [](RunFixture& fx) {
             on(fx, "X", {{"data", "1"}, {"zeros", "1"}});
             on(fx, "Y", {{"data", "1"}});
         },
         {{"99999999", "99999999"}, {"999999  ", "20261301"}, {"        ", "        "}, {"20260101", "190001xx"}}},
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
        const auto [planned, reference] = runCorner(c);
        EXPECT_EQ(planned, reference);
        const bool threw = planned.rfind("thrown: \n", 0) != 0;
        EXPECT_EQ(threw, c.endsWithError) << planned;
    }
}

} // namespace
} // namespace ledra::test
