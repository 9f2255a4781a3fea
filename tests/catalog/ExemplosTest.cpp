// The example submissions and generated files, run through the validator with
// the shipped catalogue, give exactly the counts the generator planted.
#include "examples/Gerador.h"
#include "platform/Clock.h"
#include "tests/support/TestSupport.h"
#include "validation/Run.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace ledra;

// The literal is split after \xED because d and a are hex digits and would otherwise be read as
// part of the escape.
const char* const kMensagemForaDaTabela = "Motivo Sa\xED" "da ou Data de Aviso inv\xE1lidos! ";

std::string pastaBin() {
    // Tests run in the bin folder, next to the catalogue files.
    return std::filesystem::current_path().string() + "/";
}

// Runs the validator in this process on the two files of one kind, with a fixed clock. The file
// names are appended straight to pasta, so it must end with a separator.
validation::RunOutcome executa(int tipo, const std::string& pasta, test::RecordingHost& host) {
    const FormatSettings fs = FormatSettings::brazilian();
    const platform::FixedClock relogio(DateTime{{2026, 12, 22}, 10, 30, 0});
    validation::RunInput in;
    in.kind = tipo;
    in.activePath = pasta + gerador::tabelaAtivos(tipo) + ".DBF";
    in.exitsPath = pasta + gerador::tabelaSaidas(tipo) + ".DBF";
    validation::RunEnvironment env;
    env.catalogFolder = pastaBin();
    // env keeps the addresses of the locals fs and relogio, which live until this function returns
    // and so outlast the run.
    env.formats = &fs;
    env.clock = &relogio;
    validation::RunOutcome out;
    validation::executaCritica(in, env, host, &out);
    return out;
}

void comparaArquivo(const validation::FileOutcome& f, const gerador::ManifestoArquivo& m) {
    SCOPED_TRACE(m.tabela);
    EXPECT_TRUE(f.valid);
    EXPECT_TRUE(f.blockWritten);
    EXPECT_EQ(f.records, m.registros);
    // The loop indexes both lists by the same i, so a different length has to end the comparison
    // here.
    ASSERT_EQ(f.fields.size(), m.campos.size());
    for (std::size_t i = 0; i < m.campos.size(); ++i) {
        EXPECT_EQ(f.fields[i].name, m.campos[i].campo);
        EXPECT_EQ(f.fields[i].erroNulo, m.campos[i].erroNulo) << m.campos[i].campo;
        EXPECT_EQ(f.fields[i].erroDom, m.campos[i].erroDom) << m.campos[i].campo;
    }
    EXPECT_EQ(f.prodSemDataNasc, m.prodSemDataNasc);
    EXPECT_EQ(f.nascMaior, m.nascMaior);
}

void compara(const validation::RunOutcome& out, const gerador::Manifesto& m) {
    ASSERT_TRUE(out.completed) << out.error.value_or("");
    EXPECT_EQ(out.anoAnalise, "2026");
    EXPECT_EQ(out.codEmpresa, m.codEmpresa);
    EXPECT_FALSE(out.nomeEmpresa.empty()) << "company not in the shipped list";
    // An ASSERT that fails inside comparaArquivo leaves only that call, so the exits file and the
    // monthly table are still compared when the active file differs.
    comparaArquivo(out.active, m.ativos);
    comparaArquivo(out.exits, m.saidas);
    for (int mes = 0; mes < 12; ++mes)
        for (int motivo = 0; motivo < 9; ++motivo) {
            const auto& c = out.monthly[static_cast<std::size_t>(mes)][static_cast<std::size_t>(motivo)];
            const auto& e = m.mensal[static_cast<std::size_t>(mes)][static_cast<std::size_t>(motivo)];
            EXPECT_EQ(c.qtdM, e.qtdM) << "month " << mes + 1 << " reason " << motivo + 1;
            EXPECT_EQ(c.qtdF, e.qtdF) << "month " << mes + 1 << " reason " << motivo + 1;
        }
    // Expects one copy of the message for each exit planted outside the table and nothing else:
    // with foraDaTabela at 2, the run must have given exactly this text twice.
    EXPECT_EQ(out.messages, std::vector<std::string>(static_cast<std::size_t>(m.foraDaTabela),
                                                     kMensagemForaDaTabela));
}

class Exemplos : public testing::TestWithParam<int> {};

TEST_P(Exemplos, ShippedExampleGivesThePlantedCounts) {
    const int tipo = GetParam();
    test::RecordingHost host;
    const auto out = executa(tipo, pastaBin() + "examples/", host);
    // Only the manifest returned by gera is used here; the files that were validated are the
    // shipped ones.
    compara(out, gerador::gera(gerador::opcoesExemplo(tipo), ""));
}

TEST_P(Exemplos, GeneratedFileWithManyFaultsGivesThePlantedCounts) {
    // A high rate mixes every fault with every kind of clean record, as the
    // large benchmark files do.
    const int tipo = GetParam();
    gerador::Opcoes o;
    o.tipo = tipo;
    o.registrosAtivos = 3000;
    o.registrosSaidas = 2000;
    // The fixed seed makes the faults the same on each run, so a failure can be repeated.
    o.semente = 77;
    o.taxaFalhas = 0.3;
    o.maxForaDaTabela = 3;
    test::TempDir dir;
    // The manifest must come from the same call that wrote the files, since it holds the counts of
    // what was planted in them.
    const auto m = gerador::gera(o, dir.path().string());
    test::RecordingHost host;
    compara(executa(tipo, dir.folder(), host), m);
}

// The active table's name becomes the suffix of the test name; GoogleTest needs these to be
// unique, which the four kinds' tables are.
INSTANTIATE_TEST_SUITE_P(Tipos, Exemplos, testing::Values(0, 1, 2, 3),
                         [](const auto& p) { return std::string(gerador::tabelaAtivos(p.param)); });

TEST(ExemplosJuntos, ShowEveryKindOfFindingWithFewMessageBoxes) {
    std::array<std::int64_t, gerador::kFalhas> plantadas{};
    std::int32_t foraDaTabela = 0;
    bool mensalCheio = true;
    for (int tipo = 0; tipo < 4; ++tipo) {
        const auto m = gerador::gera(gerador::opcoesExemplo(tipo), "");
        for (int f = 0; f < gerador::kFalhas; ++f)
            plantadas[static_cast<std::size_t>(f)] += m.ativos.plantadas[static_cast<std::size_t>(f)]
                                                      + m.saidas.plantadas[static_cast<std::size_t>(f)];
        foraDaTabela += m.foraDaTabela;
        // Counts the month and reason cells with at least one exit. The comparison in the loop
        // adds 1 or 0, as > binds less tightly than +, and each kind needs more than 12 such
        // cells.
        int celulas = 0;
        for (const auto& mes : m.mensal)
            for (const auto& c : mes) celulas += c.qtdM + c.qtdF > 0;
        mensalCheio = mensalCheio && celulas > 12;
        // Every record the run reads is there, a few hundred per file.
        EXPECT_GE(m.ativos.registros, 200);
        EXPECT_GE(m.saidas.registros, 200);
    }
    for (int f = 0; f < gerador::kFalhas; ++f)
        EXPECT_GT(plantadas[static_cast<std::size_t>(f)], 0)
            << gerador::nomeFalha(static_cast<gerador::Falha>(f));
    // The total over the four kinds together, so the examples show the message at least once but
    // at most twice.
    EXPECT_GE(foraDaTabela, 1);
    EXPECT_LE(foraDaTabela, 2);
    EXPECT_TRUE(mensalCheio);
}

} // namespace
