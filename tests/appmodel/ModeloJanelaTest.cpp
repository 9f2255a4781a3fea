// The window's model with no toolkit: a recording view stands for the
// window, and the test's thread is the window's, draining the run's queue
// whenever the view is woken.
#include "app/model/ModeloJanela.h"
#include "cli/Critica.h"
#include "listing/Receipt.h"
#include "base/Error.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/ExecutableFolder.h"
#include "platform/OutputFile.h"
#include "platform/ReadOnlyFile.h"
#include "platform/Sha256.h"
#include "tests/appmodel/Submissao.h"
#include "tests/support/TestSupport.h"
#include "validation/Run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace ledra::test {
namespace {

using ledra::platform::utf8ToCp1252;

using app::model::CaixaErro;
using app::model::Entrada;
using app::model::Exportacao;
using app::model::Habilitacao;
using app::model::ModeloJanela;

std::string utf8(const std::string& cp1252) { return platform::cp1252ToUtf8(cp1252); }

// A file named in UTF-8, read whole.
std::string leArquivo(const std::string& caminhoUtf8) { return readFile(std::filesystem::u8path(caminhoUtf8)); }

class VisaoGravada : public app::model::VisaoJanela {
public:
    // What the window would show.
    std::vector<std::string> relatorio;  // UTF-8
    std::vector<int> progressos;
    std::vector<std::string> mensagens, erros, detalhes, abertos;
    std::vector<CaixaErro> caixas;  // erros and detalhes are their text and details
    std::vector<Habilitacao> habilitacoes;
    std::vector<std::pair<Entrada, std::string>> caminhos;
    int terminadas = 0;
    int limpezas = 0;
    // Each dialog shown: an export's (or a file button's) and its folder.
    struct Mostrado {
        std::optional<Exportacao> exportacao;
        Entrada entrada;
        std::string pasta;
    };
    std::vector<Mostrado> dialogos;

    // The user's answers and the desktop.
    std::deque<std::optional<std::string>> respostasEntrada;
    std::deque<std::pair<Exportacao, std::optional<std::string>>> respostasSaida;
    std::function<void(const std::string&)> aoMostrarMensagem;
    int codigoShell = 42;
    bool programaChm = true;

    // Waits until the model has queued work; false after the time-out.
    bool esperaAviso(std::chrono::milliseconds limite = std::chrono::seconds(20)) {
        std::unique_lock lock(m_);
        const bool veio = cv_.wait_for(lock, limite, [this] { return avisado_; });
        avisado_ = false;
        return veio;
    }

    void avisaPendencias() override {
        std::lock_guard lock(m_);
        avisado_ = true;
        cv_.notify_all();
    }
    void mostraMensagem(const std::string& texto) override {
        mensagens.push_back(texto);
        if (aoMostrarMensagem) aoMostrarMensagem(texto);
    }
    void mostraErro(const CaixaErro& c) override {
        caixas.push_back(c);
        erros.push_back(c.texto);
        detalhes.push_back(c.detalhes());
    }
    std::optional<std::string> escolheArquivoEntrada(Entrada qual, const std::string& pasta) override {
        dialogos.push_back({std::nullopt, qual, pasta});
        if (respostasEntrada.empty()) return std::nullopt;
        auto r = respostasEntrada.front();
        respostasEntrada.pop_front();
        return r;
    }
    std::optional<std::string> escolheArquivoSaida(Exportacao qual, const std::string& pasta) override {
        dialogos.push_back({qual, Entrada::Ativos, pasta});
        if (respostasSaida.empty()) return std::nullopt;
        auto r = respostasSaida.front();
        respostasSaida.pop_front();
        EXPECT_EQ(r.first, qual);
        return r.second;
    }
    void relatorioLimpo() override {
        relatorio.clear();
        ++limpezas;
    }
    void linhaAcrescentada(const std::string& linha) override { relatorio.push_back(linha); }
    void linhaSubstituida(int indice, const std::string& linha) override {
        relatorio.at(static_cast<std::size_t>(indice)) = linha;
    }
    void progresso(int posicao) override { progressos.push_back(posicao); }
    void caminhoDefinido(Entrada qual, const std::string& caminho) override { caminhos.emplace_back(qual, caminho); }
    void habilita(const Habilitacao& h) override { habilitacoes.push_back(h); }
    void criticaTerminada() override { ++terminadas; }
    int abreNoShell(const std::string& caminho) override {
        abertos.push_back(caminho);
        return codigoShell;
    }
    bool temProgramaPara(const std::string& caminho) override {
        return caminho.size() < 4 || caminho.substr(caminho.size() - 4) != ".chm" || programaChm;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool avisado_ = false;
};

class ModeloJanelaTest : public ::testing::Test {
protected:
    Submissao sub;
    platform::FixedClock relogio{DateTime{{2017, 3, 9}, 14, 5, 7}};
    FormatSettings formatos = FormatSettings::brazilian();
    VisaoGravada visao;

    std::unique_ptr<ModeloJanela> modelo(const std::string& pasta) {
        app::model::AmbienteModelo amb;
        amb.pastaPrograma = pasta;
        amb.formatos = &formatos;
        amb.relogio = &relogio;
        return std::make_unique<ModeloJanela>(visao, amb);
    }
    std::unique_ptr<ModeloJanela> modelo() { return modelo(sub.dir.folder()); }

    static void escolhe(ModeloJanela& m, int tipo, const std::string& ativos, const std::string& saidas) {
        m.defineTipo(tipo);
        m.defineCaminho(Entrada::Ativos, utf8(ativos));
        m.defineCaminho(Entrada::Saidas, utf8(saidas));
    }

    // The window's message loop, for as long as the run lasts.
    void esperaFim(ModeloJanela& m) {
        while (m.emExecucao()) {
            ASSERT_TRUE(visao.esperaAviso()) << "the run never ended";
            m.processaPendentes();
        }
    }
    void critica(ModeloJanela& m) {
        m.critica();
        esperaFim(m);
    }

    // The same run straight through the run's interface.
    using Direto = Submissao::Direto;
    Direto direto(int tipo, const std::string& ativos, const std::string& saidas) const {
        return sub.direto(tipo, ativos, saidas, formatos, relogio);
    }
    static std::vector<std::string> emUtf8(const std::vector<std::string>& linhas) {
        std::vector<std::string> r;
        for (const auto& l : linhas) r.push_back(utf8(l));
        return r;
    }
};

const Habilitacao kParado{true, true, true, false};
const Habilitacao kExecutando{false, false, false, false};
// After a completed run its record-level listing can be exported too, and
// its receipt saved.
const Habilitacao kComOcorrencias{true, true, true, true, true};

TEST_F(ModeloJanelaTest, StartsEmptyWithNoKindAndEveryControlOpen) {
    auto m = modelo();
    EXPECT_EQ(m->tipo(), -1);
    EXPECT_TRUE(m->caminho(Entrada::Ativos).empty());
    EXPECT_TRUE(m->caminho(Entrada::Saidas).empty());
    EXPECT_TRUE(m->linhas().empty());
    EXPECT_EQ(m->posicaoProgresso(), 0);
    EXPECT_FALSE(m->emExecucao());
    EXPECT_EQ(m->habilitacao(), kParado);
    EXPECT_EQ(m->pastaPrograma(), sub.dir.folder());
    m->defineTipo(7);
    EXPECT_EQ(m->tipo(), -1) << "an index outside the four kinds is no kind";
}

TEST_F(ModeloJanelaTest, ARunFillsTheReportAsTheRunWritesItWithTheInputsFrozenMeanwhile) {
    auto m = modelo();
    escolhe(*m, 0, sub.ativos, sub.saidas);
    critica(*m);
    const Direto d = direto(0, sub.ativos, sub.saidas);
    ASSERT_FALSE(d.erro.has_value()) << *d.erro;
    ASSERT_GT(d.host.lines.size(), 5u);
    EXPECT_EQ(m->linhas(), d.host.lines);
    EXPECT_EQ(visao.relatorio, emUtf8(d.host.lines)) << "the view gets UTF-8";
    EXPECT_EQ(visao.progressos, d.host.progress);
    EXPECT_EQ(m->posicaoProgresso(), 0);
    EXPECT_TRUE(visao.erros.empty());
    EXPECT_TRUE(visao.mensagens.empty());
    EXPECT_EQ(visao.terminadas, 1);
    // Frozen for the run, opened again at its end.
    EXPECT_EQ(visao.habilitacoes, (std::vector<Habilitacao>{kExecutando, kComOcorrencias}));
    EXPECT_EQ(visao.relatorio.front().rfind("In\xC3\xAD" "cio do processamento: 09/03/2017 14:05:07", 0), 0u);

    // A second run replaces the report; paths keep the blanks typed around them.
    m->defineCaminho(Entrada::Saidas, "   ");
    critica(*m);
    EXPECT_EQ(m->caminho(Entrada::Saidas), "   ");
    EXPECT_EQ(m->linhas(), direto(0, sub.ativos, "   ").host.lines);
    EXPECT_EQ(visao.relatorio, emUtf8(m->linhas()));
    EXPECT_EQ(visao.limpezas, 2);
}

// The edit box's text is the file's name as the file system has it, even
// with a character Windows-1252 lacks; the report shows it with '?'. The file
// the converted name would name is there too, and is not read.
TEST_F(ModeloJanelaTest, APathOutsideWindows1252OpensTheFileAsTyped) {
    const std::filesystem::path arquivo = sub.dir.path() / std::filesystem::path(u8"ativos_\u0151.DBF");
    std::filesystem::copy_file(sub.ativos, arquivo);
    const std::u8string u8 = arquivo.u8string();
    const std::string nome(u8.begin(), u8.end());  // UTF-8, as the edit box hands it over
    const std::string mostrado = utf8ToCp1252(nome);
    ASSERT_NE(mostrado.find("ativos_?.DBF"), std::string::npos) << mostrado;
#ifndef _WIN32  // no Windows file name holds a '?'
    { std::ofstream(mostrado, std::ios::binary) << "not a table"; }
#endif
    auto m = modelo();
    m->defineTipo(0);
    m->defineCaminho(Entrada::Ativos, nome);
    m->defineCaminho(Entrada::Saidas, utf8(sub.saidas));
    critica(*m);
    EXPECT_TRUE(visao.erros.empty()) << (visao.erros.empty() ? "" : visao.erros[0]);
    const auto& linhas = m->linhas();
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), "Arquivo: " + mostrado), linhas.end());
}

TEST_F(ModeloJanelaTest, WithoutAKindOnlyTheMessageShowsAndTheReportStays) {
    auto m = modelo();
    escolhe(*m, 0, sub.ativos, "");
    critica(*m);
    const auto relatorio = m->linhas();
    ASSERT_FALSE(relatorio.empty());

    escolhe(*m, -1, sub.ativos, sub.saidas);
    critica(*m);
    EXPECT_EQ(visao.mensagens,
              (std::vector<std::string>{"\xC3\x89 necess\xC3\xA1rio especificar o tipo de arquivo a ser criticado !"}));
    EXPECT_EQ(m->linhas(), relatorio);
    EXPECT_EQ(visao.relatorio, emUtf8(relatorio));
    EXPECT_TRUE(visao.erros.empty());
    EXPECT_EQ(visao.terminadas, 2);
    EXPECT_EQ(m->habilitacao(), kComOcorrencias) << "the report stays, and its listing with it";
}

TEST_F(ModeloJanelaTest, ARunsMessageBoxHoldsTheRunAndEveryCommandIsRefusedMeanwhile) {
    // An exit whose notice month is 13 stops the run at a message box.
    sub.escreveSaidas({{"01234", "19500101", "20160305", "20161310", "100", "M"},
                       {"01234", "19500101", "20160305", "20160410", "200", "F"}});
    auto m = modelo();
    escolhe(*m, 0, sub.ativos, sub.saidas);
    bool verificado = false;
    visao.aoMostrarMensagem = [&](const std::string&) {
        // The box is up: the run waits for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(m->emExecucao());
        EXPECT_EQ(m->habilitacao(), kExecutando);
        ASSERT_FALSE(m->linhas().empty());
        EXPECT_EQ(m->linhas().back().rfind("Fim do processamento", 0), std::string::npos);
        // A second run, a file choice and an export are all refused.
        const auto clears = visao.limpezas;
        visao.respostasEntrada.push_back("/outro/AT_SOB.DBF");
        visao.respostasSaida.push_back({Exportacao::Relatorio, sub.dir.file("durante.txt")});
        m->critica();
        m->escolheArquivo(Entrada::Ativos);
        m->exporta();
        m->processaPendentes();
        EXPECT_EQ(visao.limpezas, clears);
        EXPECT_EQ(visao.terminadas, 0);
        EXPECT_EQ(visao.respostasEntrada.size(), 1u) << "no dialog during a run";
        EXPECT_EQ(visao.respostasSaida.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(sub.dir.file("durante.txt")));
        visao.respostasEntrada.clear();
        visao.respostasSaida.clear();
        verificado = true;
    };
    critica(*m);
    EXPECT_TRUE(verificado);
    EXPECT_EQ(visao.terminadas, 1);
    EXPECT_EQ(visao.mensagens, (std::vector<std::string>{"Motivo Sa\xC3\xAD" "da ou Data de Aviso inv\xC3\xA1lidos! "}));
    const Direto d = direto(0, sub.ativos, sub.saidas);
    EXPECT_EQ(d.host.messages.size(), 1u);
    EXPECT_EQ(m->linhas(), d.host.lines);
    EXPECT_EQ(m->linhas().back().rfind("Fim do processamento: ", 0), 0u);
}

// An error a record's checks raise names its place in the box's details.
TEST_F(ModeloJanelaTest, AnErrorInARecordNamesItsPlaceInTheErrorBox) {
    sub.escreveSaidas({{"01234", "19500101", "20160305", "20160310", "100", "M"},
                       {"01234", "19500101", "20160305", "20160310", "X00", "M"}});
    auto m = modelo();
    escolhe(*m, 0, sub.ativos, sub.saidas);
    critica(*m);
    const std::string local = "arquivo de sa\xC3\xAD" "das '" + utf8(sub.saidas)
                              + "', registro 2, campo MOT_SAIDA, valor \"X00\"";
    EXPECT_EQ(visao.caixas, (std::vector<CaixaErro>{{"'X' is not a valid integer value", local, ""}}));
    EXPECT_EQ(visao.detalhes, (std::vector<std::string>{"Local: " + local}));
}

// The box's details: the place, then the reason, each on a line of its own
// and named; nothing when the error has neither.
TEST(CaixaErro, DetailsNameThePlaceThenTheReason) {
    const struct {
        CaixaErro caixa;
        std::string detalhes;
    } casos[] = {
        {{"t", "", ""}, ""},
        {{"t", "arquivo de ativos 'A.DBF', registro 3", ""}, "Local: arquivo de ativos 'A.DBF', registro 3"},
        {{"t", "", "Arquivo n\xC3\xA3o encontrado"}, "Motivo: Arquivo n\xC3\xA3o encontrado"},
        {{"t", "arquivo de sa\xC3\xAD" "das 'S.DBF', registro 9", "Erro de leitura"},
         "Local: arquivo de sa\xC3\xAD" "das 'S.DBF', registro 9\nMotivo: Erro de leitura"},
    };
    for (const auto& c : casos) EXPECT_EQ(c.caixa.detalhes(), c.detalhes) << c.caixa.texto;
}

TEST_F(ModeloJanelaTest, AnErrorEndsTheRunInTheErrorBoxAndTheNextRunStartsAfresh) {
    auto m = modelo();
    const std::string faltando = sub.dir.file("FALTA.DBF");
    escolhe(*m, 0, faltando, sub.saidas);
    critica(*m);
    const Direto d = direto(0, faltando, sub.saidas);
    ASSERT_TRUE(d.erro.has_value());
    ASSERT_FALSE(d.motivo.empty());
    EXPECT_EQ(visao.erros, (std::vector<std::string>{utf8(*d.erro)})) << "the text stays as worded";
    // The system's reason goes with it, named, as the box's detailed text.
    EXPECT_EQ(visao.detalhes, (std::vector<std::string>{"Motivo: " + utf8(d.motivo)}));
    EXPECT_TRUE(visao.mensagens.empty());
    // The report keeps what was written before the error.
    EXPECT_EQ(m->linhas(), d.host.lines);
    EXPECT_FALSE(m->linhas().empty());
    EXPECT_EQ(m->habilitacao(), kParado) << "no listing of a run an error ended";

    m->defineCaminho(Entrada::Ativos, utf8(sub.ativos));
    critica(*m);
    EXPECT_EQ(visao.erros.size(), 1u);
    EXPECT_EQ(m->linhas(), direto(0, sub.ativos, sub.saidas).host.lines);

    // A missing catalogue ends the run before the report is touched.
    VisaoGravada outra;
    app::model::AmbienteModelo amb;
    amb.pastaPrograma = sub.dir.file("nenhuma") + "/";
    ModeloJanela semCatalogo(outra, amb);
    escolhe(semCatalogo, 0, sub.ativos, sub.saidas);
    semCatalogo.critica();
    while (semCatalogo.emExecucao()) {
        ASSERT_TRUE(outra.esperaAviso());
        semCatalogo.processaPendentes();
    }
    ASSERT_EQ(outra.erros.size(), 1u);
    EXPECT_FALSE(outra.erros[0].empty());
    EXPECT_TRUE(semCatalogo.linhas().empty());
}

TEST_F(ModeloJanelaTest, ClosingDuringARunStopsItAndNothingMoreIsShown) {
    sub.escreveSaidas({{"01234", "19500101", "20160305", "20161310", "100", "M"}});
    auto m = modelo();
    escolhe(*m, 0, sub.ativos, sub.saidas);
    std::size_t linhasAoFechar = 0;
    auto inicio = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration demora{};
    visao.aoMostrarMensagem = [&](const std::string&) {
        linhasAoFechar = visao.relatorio.size();
        inicio = std::chrono::steady_clock::now();
        m->fecha();
        demora = std::chrono::steady_clock::now() - inicio;
        EXPECT_FALSE(m->emExecucao());
    };
    m->critica();
    while (m->emExecucao()) {
        ASSERT_TRUE(visao.esperaAviso());
        m->processaPendentes();
    }
    EXPECT_LT(demora, std::chrono::seconds(2));
    m->processaPendentes();
    EXPECT_EQ(visao.mensagens.size(), 1u);
    EXPECT_EQ(visao.relatorio.size(), linhasAoFechar) << "nothing written after the stop";
    EXPECT_TRUE(visao.erros.empty());
    EXPECT_EQ(visao.terminadas, 0);
    m->fecha();  // closing when idle does nothing
}

// Closing in the middle of a long file: the run ends at its next block of
// records, well within a second, and whatever it had queued is dropped.
TEST_F(ModeloJanelaTest, ClosingInTheMiddleOfALongFileEndsTheRunAtOnce) {
    sub.escreveAtivos(400000);
    auto m = modelo();
    escolhe(*m, 0, sub.ativos, sub.saidas);
    m->critica();
    // Let it get into the active file's records.
    ASSERT_TRUE(visao.esperaAviso());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto inicio = std::chrono::steady_clock::now();
    m->fecha();
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(500));
    EXPECT_FALSE(m->emExecucao());
    m->processaPendentes();
    EXPECT_EQ(visao.terminadas, 0);
    EXPECT_TRUE(visao.erros.empty());
    for (const auto& l : m->linhas()) EXPECT_EQ(l.rfind("Fim do processamento", 0), std::string::npos);
}

TEST_F(ModeloJanelaTest, ExportWritesEveryLineWithCrLfAndOpensTheFile) {
    auto m = modelo();
    escolhe(*m, 0, sub.ativos, sub.saidas);
    critica(*m);
    std::string esperado;
    for (const auto& l : m->linhas()) esperado += l + "\r\n";
    ASSERT_NE(esperado.find("In\xED" "cio"), std::string::npos) << "Windows-1252 in the file";

    // Over an existing, longer file: replaced without a question.
    TempDir saida;
    const std::string destino = saida.file("relat\xC3\xB3rio.txt");
    { std::ofstream(std::filesystem::u8path(destino), std::ios::binary) << std::string(esperado.size() * 2, 'x'); }
    visao.respostasSaida.push_back({Exportacao::Relatorio, destino});
    m->exporta();
    EXPECT_EQ(leArquivo(destino), esperado);
    EXPECT_EQ(visao.abertos, (std::vector<std::string>{destino}));
    EXPECT_TRUE(visao.mensagens.empty());

    // Cancelled: nothing written, nothing opened.
    m->exporta();
    EXPECT_EQ(visao.abertos.size(), 1u);

    // The shell's failure is told; the file stays written.
    const std::string outro = saida.file("outro.txt");
    visao.codigoShell = 31;
    visao.respostasSaida.push_back({Exportacao::Relatorio, outro});
    m->exporta();
    EXPECT_EQ(readFile(outro), esperado);
    EXPECT_EQ(visao.mensagens, (std::vector<std::string>{"O arquivo foi salvo em " + outro +
                                                          ", mas nenhum programa est\xC3\xA1 associado a arquivos .txt."}));
    EXPECT_TRUE(visao.erros.empty());
}

TEST_F(ModeloJanelaTest, ExportBeforeAnyRunWritesAnEmptyFileAndAFileThatCannotBeMadeShowsTheError) {
    auto m = modelo();
    TempDir saida;
    visao.respostasSaida.push_back({Exportacao::Relatorio, saida.file("vazio.txt")});
    m->exporta();
    EXPECT_TRUE(std::filesystem::exists(saida.file("vazio.txt")));
    EXPECT_EQ(readFile(saida.file("vazio.txt")), "");
    EXPECT_EQ(visao.abertos.size(), 1u);

    visao.respostasSaida.push_back({Exportacao::Relatorio, saida.file("sem-pasta/r.txt")});
    m->exporta();
    ASSERT_EQ(visao.erros.size(), 1u);
    EXPECT_NE(visao.erros[0].find("r.txt"), std::string::npos);
    EXPECT_EQ(visao.abertos.size(), 1u) << "nothing is opened after a failed export";
}

// A full disk part way through the export: the previous file stays as it
// was, the error box names the file and the reason, nothing is opened.
TEST_F(ModeloJanelaTest, ExportOnAFullDiskLeavesThePreviousFile) {
    auto m = modelo();
    escolhe(*m, 0, sub.ativos, sub.saidas);
    critica(*m);
    TempDir saida;
    const std::string destino = saida.file("r.txt");
    { std::ofstream(destino, std::ios::binary) << "anterior"; }
    platform::testing::failOutputWritesAfter(destino, 100);
    visao.respostasSaida.push_back({Exportacao::Relatorio, destino});
    m->exporta();
    platform::testing::clearOutputWriteFaults();
    EXPECT_EQ(readFile(destino), "anterior");
    ASSERT_EQ(visao.erros.size(), 1u);
    EXPECT_EQ(visao.erros[0].rfind("Cannot write file \"" + destino + "\". ", 0), 0u) << visao.erros[0];
    // The reason ends the text, and so the box has no details to repeat it.
    EXPECT_EQ(visao.detalhes, (std::vector<std::string>{""}));
    EXPECT_TRUE(visao.abertos.empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(saida.path()), {}), 1);
}

// Either export to a folder that does not exist: the box's text names the
// file and ends with the system's reason, which the details do not repeat.
TEST_F(ModeloJanelaTest, ExportToAMissingFolderGivesTheReasonOnce) {
    auto m = modelo();
    escolhe(*m, 0, sub.ativos, sub.saidas);
    critica(*m);
    TempDir saida;
    const std::size_t abertos = visao.abertos.size();
    for (const auto& [qual, nome] : {std::pair{Exportacao::Relatorio, "r.txt"}, std::pair{Exportacao::Ocorrencias, "o.csv"}}) {
        SCOPED_TRACE(nome);
        visao.caixas.clear();
        const std::string destino = saida.file("sem-pasta/" + std::string(nome));
        visao.respostasSaida.push_back({qual, destino});
        if (qual == Exportacao::Relatorio) m->exporta();
        else m->exportaOcorrencias();
        ASSERT_EQ(visao.caixas.size(), 1u);
        const CaixaErro& c = visao.caixas[0];
        const std::string inicio = "Cannot create file \"" + destino + "\". ";
        ASSERT_EQ(c.texto.rfind(inicio, 0), 0u) << c.texto;
        const std::string motivo = c.texto.substr(inicio.size());
        ASSERT_FALSE(motivo.empty()) << "the text gives the reason";
        EXPECT_EQ(c.local, "");
        EXPECT_EQ(c.motivo, "") << "said once, by the text";
        EXPECT_EQ(visao.detalhes.back(), "") << "no details to repeat it";
        EXPECT_FALSE(std::filesystem::exists(saida.file("sem-pasta")));
    }
    EXPECT_EQ(visao.abertos.size(), abertos) << "nothing is opened after a failed export";
}

TEST_F(ModeloJanelaTest, ExportRefusesToWriteOverAnInputOrACatalogueFile) {
    auto m = modelo();
    escolhe(*m, 0, sub.ativos, sub.saidas);
    critica(*m);
    // Named another way, but the same files.
    const std::string outraGrafia = (std::filesystem::path(sub.dir.folder()) / "." / "SA_SOB.DBF").string();
    for (const std::string& alvo : {sub.ativos, outraGrafia, sub.dir.file("tabelas.dbf"),
                                    sub.dir.file("anexos.dbf"), sub.dir.file("DadosOrn.DBF")}) {
        SCOPED_TRACE(alvo);
        const std::string antes = readFile(alvo);
        const auto mensagens = visao.mensagens.size();
        visao.respostasSaida.push_back({Exportacao::Relatorio, alvo});
        m->exporta();
        EXPECT_EQ(readFile(alvo), antes) << "nothing written";
        ASSERT_EQ(visao.mensagens.size(), mensagens + 1);
        EXPECT_NE(visao.mensagens.back().find(alvo), std::string::npos);
        EXPECT_TRUE(visao.abertos.empty());
        EXPECT_TRUE(visao.erros.empty());
    }
}

// The files the report on screen came from stay refused when the boxes change
// after the run (the next file half typed): both exports, until a run with
// other files replaces the report. A run refused for want of a kind leaves
// the report, and so its files.
TEST_F(ModeloJanelaTest, TheExportsRefuseTheFilesTheShownReportReadWhateverTheBoxesHoldNow) {
    auto m = modelo();
    escolhe(*m, 0, sub.ativos, sub.saidas);
    critica(*m);
    ASSERT_TRUE(m->ocorrencias().has_value());
    const auto recusado = [&](Exportacao qual, const std::string& alvo) {
        const std::string antes = readFile(alvo);
        visao.mensagens.clear();
        visao.respostasSaida.push_back({qual, alvo});
        qual == Exportacao::Relatorio ? m->exporta() : m->exportaOcorrencias();
        EXPECT_TRUE(readFile(alvo) == antes) << "written over";
        EXPECT_TRUE(visao.abertos.empty());
        return visao.mensagens == std::vector<std::string>{
            "O arquivo \"" + utf8(alvo) + "\" \xC3\xA9 um dos arquivos criticados e n\xC3\xA3o foi substitu\xC3\xAD" "do. "
            "Escolha outro nome para a exporta\xC3\xA7\xC3\xA3o."};
    };
    m->defineCaminho(Entrada::Ativos, utf8(sub.dir.file("AT_")));
    m->defineCaminho(Entrada::Saidas, "");
    for (const Exportacao qual : {Exportacao::Relatorio, Exportacao::Ocorrencias})
        for (const std::string& alvo : {sub.ativos, sub.saidas}) {
            SCOPED_TRACE(alvo);
            EXPECT_TRUE(recusado(qual, alvo)) << ::testing::PrintToString(visao.mensagens);
        }

    m->defineTipo(-1);
    critica(*m);
    visao.mensagens.clear();
    EXPECT_TRUE(recusado(Exportacao::Relatorio, sub.ativos)) << ::testing::PrintToString(visao.mensagens);

    // A run on copies: the report is theirs now, and so are the refusals.
    const std::string copiaAtivos = sub.dir.file("AT_COPIA.DBF"), copiaSaidas = sub.dir.file("SA_COPIA.DBF");
    std::filesystem::copy_file(sub.ativos, copiaAtivos);
    std::filesystem::copy_file(sub.saidas, copiaSaidas);
    escolhe(*m, 0, copiaAtivos, copiaSaidas);
    critica(*m);
    m->defineCaminho(Entrada::Ativos, "");
    m->defineCaminho(Entrada::Saidas, "");
    EXPECT_TRUE(recusado(Exportacao::Ocorrencias, copiaSaidas)) << ::testing::PrintToString(visao.mensagens);
    visao.respostasSaida.push_back({Exportacao::Relatorio, sub.ativos});
    m->exporta();
    std::string esperado;
    for (const auto& l : m->linhas()) esperado += l + "\r\n";
    EXPECT_EQ(readFile(sub.ativos), esperado) << "no longer a file of the report on screen";
}

// The listing export writes what qvd-critica --detalhes --planilha writes to
// a .csv file for the same files (the spreadsheet form, with the Brazilian
// list separator), and only once a run has completed.
TEST_F(ModeloJanelaTest, TheRecordListingOfTheLastCompletedRunIsTheCommandLinesSpreadsheetCsv) {
    // Enough blank birth dates in the active file to reach the cap.
    dbf::DbfWriter at({{"COD_EMP", 'C', 5}, {"DATA_NASC", 'C', 8}, {"DATA_INGR", 'C', 8}});
    for (int i = 0; i < 1005; ++i) at.addRecord({"01234", "", "20100101"});
    at.writeFile(sub.ativos);
    auto m = modelo();
    TempDir saida;
    const std::string destino = saida.file("ocorr\xC3\xAAncias.csv");
    visao.respostasSaida.push_back({Exportacao::Ocorrencias, destino});
    m->exportaOcorrencias();
    EXPECT_EQ(visao.respostasSaida.size(), 1u) << "no listing before a run: no dialog";
    visao.respostasSaida.clear();

    escolhe(*m, 0, sub.ativos, sub.saidas);
    critica(*m);
    ASSERT_TRUE(m->ocorrencias().has_value());
    EXPECT_TRUE(m->habilitacao().exportarOcorrencias);

    TempDir cli;
    const auto detalhes = [&](const std::string& nome, bool planilha) {
        const std::string csv = cli.file(nome);
        std::vector<std::string> args{"--tipo", "0", "--ativos", sub.ativos, "--saidas", sub.saidas,
                                      "--catalogo", sub.dir.folder(), "--detalhes", csv};
        if (planilha) args.push_back("--planilha");
        std::ostringstream out, err;
        EXPECT_EQ(cli::runCommandLine(args, out, err), 1) << err.str();
        return leArquivo(csv);
    };
    const std::string esperado = detalhes("planilha.csv", true);
    ASSERT_EQ(esperado.rfind("\xEF\xBB\xBF" "arquivo;tabela;registro;", 0), 0u) << "a BOM, then the list separator";
    ASSERT_NE(esperado.find("5 ocorr\xC3\xAAncias omitidas"), std::string::npos) << "capped like the command line";
    EXPECT_EQ(*m->ocorrencias(), esperado);

    visao.respostasSaida.push_back({Exportacao::Ocorrencias, destino});
    m->exportaOcorrencias();
    EXPECT_EQ(leArquivo(destino), esperado);
    EXPECT_EQ(visao.abertos, (std::vector<std::string>{destino}));
    EXPECT_TRUE(visao.mensagens.empty());

    // No program for .csv files: the box says the file is saved, and where.
    visao.codigoShell = 31;
    std::filesystem::remove(std::filesystem::u8path(destino));
    visao.respostasSaida.push_back({Exportacao::Ocorrencias, destino});
    m->exportaOcorrencias();
    EXPECT_EQ(leArquivo(destino), esperado);
    EXPECT_EQ(visao.mensagens, (std::vector<std::string>{"O arquivo foi salvo em " + destino +
                                                          ", mas nenhum programa est\xC3\xA1 associado a arquivos .csv."}));
    visao.mensagens.clear();
    visao.abertos.clear();

    // Never over an input file.
    const std::string antes = readFile(sub.ativos);
    visao.respostasSaida.push_back({Exportacao::Ocorrencias, sub.ativos});
    m->exportaOcorrencias();
    EXPECT_EQ(readFile(sub.ativos), antes);
    EXPECT_EQ(visao.mensagens.size(), 1u);

    // A run an error ends leaves no listing to export.
    m->defineCaminho(Entrada::Ativos, utf8(sub.dir.file("FALTA.DBF")));
    critica(*m);
    EXPECT_FALSE(m->ocorrencias().has_value());
    EXPECT_FALSE(m->habilitacao().exportarOcorrencias);

    // Where the system splits lists on ",", the export does too, with the
    // BOM before the command line's own form.
    formatos.listSeparator = ',';
    auto virgula = modelo();
    escolhe(*virgula, 0, sub.ativos, sub.saidas);
    critica(*virgula);
    ASSERT_TRUE(virgula->ocorrencias().has_value());
    EXPECT_EQ(*virgula->ocorrencias(), "\xEF\xBB\xBF" + detalhes("comum.csv", false));
}

// The receipt is made from what the run behind the report kept: the files
// are not read again (every read of them fails by then, and one has changed
// since), and it is the receipt of that run, byte for byte. It is saved by
// the exports' rules, and never handed to the desktop.
TEST_F(ModeloJanelaTest, TheReceiptOfTheShownRunIsSavedWithoutReadingTheFilesAgain) {
    { std::ofstream(sub.dir.file("VERSAO.TXT"), std::ios::binary) << "2027.1\r\n"; }
    auto m = modelo();
    TempDir saida;
    const std::string destino = saida.file("comprovante.json");
    visao.respostasSaida.push_back({Exportacao::Comprovante, destino});
    m->salvaComprovante();
    EXPECT_EQ(visao.respostasSaida.size(), 1u) << "no receipt before a run: no dialog";
    visao.respostasSaida.clear();
    EXPECT_FALSE(m->habilitacao().salvarComprovante);

    escolhe(*m, 0, sub.ativos, sub.saidas);
    critica(*m);
    ASSERT_TRUE(m->temComprovante());
    EXPECT_TRUE(m->habilitacao().salvarComprovante);
    const Direto d = direto(0, sub.ativos, sub.saidas);
    ASSERT_TRUE(listing::receiptPossible(d.resultado));
    ASSERT_EQ(listing::verdictStatus(d.resultado), 1);
    const std::string esperado = listing::receiptJson(d.resultado, formatos);
    ASSERT_NE(esperado.find(utf8(platform::hexText(*d.resultado.active.input->sha256))), std::string::npos);

    sub.escreveSaidas({{"01234", "19500101", "20160305", "20160310", "200", "F"}});
    platform::setReadFault({".DBF", 0, EIO, -1});
    // Over an existing, longer file: replaced.
    { std::ofstream(std::filesystem::u8path(destino), std::ios::binary) << std::string(esperado.size() * 2, 'x'); }
    visao.respostasSaida.push_back({Exportacao::Comprovante, destino});
    m->salvaComprovante();
    platform::clearReadFault();
    EXPECT_EQ(leArquivo(destino), esperado);
    EXPECT_TRUE(visao.abertos.empty()) << "a receipt is not opened";
    EXPECT_TRUE(visao.mensagens.empty());
    EXPECT_TRUE(visao.erros.empty()) << visao.erros.front();

    // Cancelled: nothing written.
    m->salvaComprovante();
    EXPECT_EQ(leArquivo(destino), esperado);

    // Never over a file the run read, nor a catalogue file.
    for (const std::string& alvo : {sub.ativos, sub.saidas, sub.dir.file("tabelas.dbf"), sub.dir.file("VERSAO.TXT")}) {
        SCOPED_TRACE(alvo);
        const std::string antes = readFile(alvo);
        visao.mensagens.clear();
        visao.respostasSaida.push_back({Exportacao::Comprovante, alvo});
        m->salvaComprovante();
        EXPECT_TRUE(readFile(alvo) == antes) << "written over";
        ASSERT_EQ(visao.mensagens.size(), 1u);
        EXPECT_EQ(visao.mensagens[0].rfind("O arquivo \"" + utf8(alvo) + "\" \xC3\xA9 um", 0), 0u) << visao.mensagens[0];
    }

    // A full disk part way: the previous file stays, the error box names it.
    platform::testing::failOutputWritesAfter(destino, 100);
    { std::ofstream(std::filesystem::u8path(destino), std::ios::binary) << "anterior"; }
    visao.respostasSaida.push_back({Exportacao::Comprovante, destino});
    m->salvaComprovante();
    platform::testing::clearOutputWriteFaults();
    EXPECT_EQ(leArquivo(destino), "anterior");
    ASSERT_EQ(visao.erros.size(), 1u);
    EXPECT_EQ(visao.erros[0].rfind("Cannot write file \"" + destino + "\". ", 0), 0u) << visao.erros[0];
    // The text already ends with the system's reason: the box says it once.
    EXPECT_TRUE(visao.detalhes[0].empty()) << visao.detalhes[0];
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(saida.path()), {}), 1);
    EXPECT_TRUE(visao.abertos.empty());
}

// A receipt is offered only when the run behind the report on screen reached
// a verdict: an error raised inside a record is one (status 3); a file that
// could not be read to its end, or an error outside a record, is none, and
// the previous run's receipt goes with its report. A run refused for want
// of a kind leaves the report, and its receipt.
TEST_F(ModeloJanelaTest, TheReceiptIsOfferedOnlyAfterARunThatReachedAVerdict) {
    struct Caso {
        const char* nome;
        std::function<void(ModeloJanela&)> prepara;
        bool oferecido;
    };
    const std::string faltando = sub.dir.file("FALTA.DBF");
    const std::vector<Caso> casos = {
        {"an error inside a record",
         [&](ModeloJanela&) {
             sub.escreveSaidas({{"01234", "19500101", "20160305", "20160310", "X00", "M"}});
         },
         true},
        {"a missing input", [&](ModeloJanela& m) { m.defineCaminho(Entrada::Ativos, utf8(faltando)); }, false},
        {"an input not read to its end", [&](ModeloJanela&) { platform::setReadFault({"SA_SOB.DBF", 0, EIO, -1}); },
         false},
        {"no kind", [&](ModeloJanela& m) { m.defineTipo(-1); }, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sub.escreveSaidas({{"01234", "19500101", "20160305", "20160310", "100", "M"}});
        auto m = modelo();
        escolhe(*m, 0, sub.ativos, sub.saidas);
        critica(*m);
        ASSERT_TRUE(m->temComprovante());
        c.prepara(*m);
        critica(*m);
        platform::clearReadFault();
        EXPECT_EQ(m->temComprovante(), c.oferecido);
        EXPECT_EQ(m->habilitacao().salvarComprovante, c.oferecido);
        TempDir saida;
        visao.respostasSaida.clear();
        visao.respostasSaida.push_back({Exportacao::Comprovante, saida.file("c.json")});
        m->salvaComprovante();
        EXPECT_EQ(std::filesystem::exists(saida.file("c.json")), c.oferecido);
        EXPECT_EQ(visao.respostasSaida.empty(), c.oferecido) << "a dialog for a receipt not offered";
        if (c.oferecido) {
            EXPECT_NE(readFile(saida.file("c.json")).find("\"versaoDoComprovante\""), std::string::npos);
        }
    }
}

// A run stopped by closing the window reached no verdict: the receipt of the
// run before it, whose report it cleared, is not offered either.
TEST_F(ModeloJanelaTest, AStoppedRunLeavesNoReceipt) {
    auto m = modelo();
    escolhe(*m, 0, sub.ativos, sub.saidas);
    critica(*m);
    ASSERT_TRUE(m->temComprovante());
    sub.escreveSaidas({{"01234", "19500101", "20160305", "20161310", "100", "M"}});
    visao.aoMostrarMensagem = [&](const std::string&) { m->fecha(); };
    m->critica();
    while (m->emExecucao()) {
        ASSERT_TRUE(visao.esperaAviso());
        m->processaPendentes();
    }
    EXPECT_FALSE(m->temComprovante());
    TempDir saida;
    visao.respostasSaida.push_back({Exportacao::Comprovante, saida.file("c.json")});
    m->salvaComprovante();
    EXPECT_EQ(visao.respostasSaida.size(), 1u) << "no dialog";
    EXPECT_FALSE(std::filesystem::exists(saida.file("c.json")));
}

TEST_F(ModeloJanelaTest, HelpOpensTheBookTheDesktopCanShowAndTellsTheShellsFailure) {
    auto m = modelo();
    visao.codigoShell = 2;
    m->ajuda();
    EXPECT_EQ(visao.abertos, (std::vector<std::string>{sub.dir.folder() + "QVDLedra.chm"}));
    EXPECT_EQ(visao.mensagens, (std::vector<std::string>{"O arquivo de ajuda " + sub.dir.folder() +
                                                          "QVDLedra.chm n\xC3\xA3o foi encontrado."}));
    visao.codigoShell = 33;
    m->ajuda();
    EXPECT_EQ(visao.mensagens.size(), 1u);

    // No program for the compiled book: its pages as HTML.
    visao.programaChm = false;
    m->ajuda();
#ifdef _WIN32
    EXPECT_EQ(visao.abertos.back(), sub.dir.folder() + "ajuda\\index.html");
#else
    EXPECT_EQ(visao.abertos.back(), sub.dir.folder() + "ajuda/index.html");
#endif
    EXPECT_TRUE(visao.erros.empty());
}

// The files the help button opens are where it looks for them: next to the
// executables of the build (the test runs from that folder), the compiled
// book and, for a desktop without a program for it, the HTML pages.
TEST_F(ModeloJanelaTest, TheHelpButtonsFilesAreInTheBuildFolder) {
    ModeloJanela m(visao);
    ASSERT_EQ(m.pastaPrograma(), platform::executableFolder());
    for (bool programaChm : {true, false}) {
        visao.programaChm = programaChm;
        const std::string arquivo = m.arquivoAjuda();
        SCOPED_TRACE(arquivo);
        EXPECT_EQ(arquivo.size() >= 4 && arquivo.substr(arquivo.size() - 4) == ".chm", programaChm);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::u8path(arquivo)));
        EXPECT_GT(std::filesystem::file_size(std::filesystem::u8path(arquivo)), 1000u);
    }
}

// The folder, made absolute, as the dialogs get it.
std::string pastaAbsoluta(const std::filesystem::path& p) {
    std::filesystem::path a = std::filesystem::absolute(p).lexically_normal();
    a.make_preferred();
    const std::u8string u8 = a.u8string();
    std::string r(u8.begin(), u8.end());
    while (r.size() > 1 && (r.back() == '/' || r.back() == '\\')) r.pop_back();
    return r;
}

// A file button's dialog starts in the folder of the file in its box, as
// typed (blanks around it apart), while that folder exists, else where the
// last file chosen in either was; never in the last export's.
TEST_F(ModeloJanelaTest, TheOpenDialogStartsInTheFolderOfTheFileInItsBoxElseTheLastOneChosen) {
    TempDir base;
    namespace fs = std::filesystem;
    for (const char* p : {"dados", "outra", "exportados"}) fs::create_directory(base.path() / p);
    std::ofstream(base.path() / "dados" / "AT.DBF") << "x";
    const std::string dados = pastaAbsoluta(base.path() / "dados"), outra = pastaAbsoluta(base.path() / "outra");
    const std::string at = (base.path() / "dados" / "AT.DBF").string();
    auto m = modelo();

    struct Caso {
        std::string caixa, antes, depois;  // the folder before and after a choice in "outra"
    };
    const std::vector<Caso> casos = {
        {"", "", outra},
        {at, dados, dados},
        {"  " + at + " ", dados, dados},
        {(base.path() / "dados" / "FALTA.DBF").string(), dados, dados},  // not there, its folder is
        {(base.path() / "dados").string(), dados, dados},                // the box names a folder
        {base.file("dados/"), dados, dados},
        {"AT_", "", outra},                                                 // a name half typed
        {(base.path() / "nenhuma" / "AT.DBF").string(), "", outra},       // no such folder
    };
    for (int fase = 0; fase < 2; ++fase)
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.caixa + (fase ? " after a choice" : ""));
            for (const Entrada qual : {Entrada::Ativos, Entrada::Saidas}) {
                m->defineCaminho(qual, c.caixa);
                m->defineCaminho(qual == Entrada::Ativos ? Entrada::Saidas : Entrada::Ativos, at);
                EXPECT_EQ(m->pastaInicial(qual), fase ? c.depois : c.antes);
                // What the view is given when the button is clicked.
                visao.dialogos.clear();
                m->escolheArquivo(qual);
                ASSERT_EQ(visao.dialogos.size(), 1u);
                EXPECT_FALSE(visao.dialogos[0].exportacao.has_value());
                EXPECT_EQ(visao.dialogos[0].entrada, qual);
                EXPECT_EQ(visao.dialogos[0].pasta, fase ? c.depois : c.antes);
            }
            if (fase == 0 && &c == &casos.back()) {
                // A file chosen in "outra" with the other button: the
                // dialog's last folder from now on.
                visao.respostasEntrada.push_back((base.path() / "outra" / "SA.DBF").string());
                m->escolheArquivo(Entrada::Saidas);
                // An export elsewhere changes no file button's folder.
                visao.respostasSaida.push_back({Exportacao::Relatorio, base.file("exportados/r.txt")});
                m->exporta();
                ASSERT_TRUE(fs::exists(base.path() / "exportados" / "r.txt"));
            }
        }
}

// The exports' dialogs start in the folder of the active file until an
// export has written a file; then in that file's folder, for either export.
// A refused, failed or cancelled export leaves it.
TEST_F(ModeloJanelaTest, TheSaveDialogsStartInTheLastExportsFolderFirstInTheActiveFilesFolder) {
    namespace fs = std::filesystem;
    TempDir base;
    fs::create_directory(base.path() / "exportados");
    auto m = modelo();
    const auto pastaDoDialogo = [&](Exportacao qual) {
        visao.dialogos.clear();
        qual == Exportacao::Relatorio ? m->exporta() : m->exportaOcorrencias();
        EXPECT_EQ(visao.dialogos.size(), 1u);
        EXPECT_EQ(visao.dialogos.empty() ? std::nullopt : visao.dialogos[0].exportacao, qual);
        return visao.dialogos.empty() ? std::string("?") : visao.dialogos[0].pasta;
    };
    EXPECT_EQ(m->pastaInicialExportacao(), "") << "no active file, no export: the platform's choice";
    EXPECT_EQ(pastaDoDialogo(Exportacao::Relatorio), "");
    const std::string submissao = pastaAbsoluta(sub.dir.path());
    escolhe(*m, 0, sub.ativos, sub.saidas);
    EXPECT_EQ(pastaDoDialogo(Exportacao::Relatorio), submissao);
    critica(*m);
    EXPECT_EQ(pastaDoDialogo(Exportacao::Ocorrencias), submissao);
    // The box edited after the run: the active file the report read.
    m->defineCaminho(Entrada::Ativos, "AT_");
    EXPECT_EQ(m->pastaInicialExportacao(), submissao);

    const std::string exportados = pastaAbsoluta(base.path() / "exportados");
    visao.respostasSaida.push_back({Exportacao::Ocorrencias, base.file("exportados/o.csv")});
    m->exportaOcorrencias();
    ASSERT_TRUE(fs::exists(base.path() / "exportados" / "o.csv"));
    for (const Exportacao qual : {Exportacao::Relatorio, Exportacao::Ocorrencias})
        EXPECT_EQ(pastaDoDialogo(qual), exportados);

    // Refused (an input file), failed (no such folder), cancelled: the
    // folder stays the last export's.
    visao.respostasSaida.push_back({Exportacao::Relatorio, sub.ativos});
    m->exporta();
    visao.respostasSaida.push_back({Exportacao::Relatorio, base.file("sem-pasta/r.txt")});
    m->exporta();
    EXPECT_EQ(visao.erros.size(), 1u);
    m->exporta();
    EXPECT_EQ(m->pastaInicialExportacao(), exportados);
    fs::create_directory(base.path() / "exportados" / "sub");
    visao.respostasSaida.push_back({Exportacao::Relatorio, base.file("exportados/sub/r.txt")});
    m->exporta();
    EXPECT_EQ(pastaDoDialogo(Exportacao::Ocorrencias), pastaAbsoluta(base.path() / "exportados" / "sub"));
    // The folder gone: back to the active file's.
    fs::remove_all(base.path() / "exportados");
    EXPECT_EQ(m->pastaInicialExportacao(), submissao);
}

TEST_F(ModeloJanelaTest, TheFileButtonsSetTheirPathAndCancelLeavesTheTypedText) {
    auto m = modelo();
    m->defineCaminho(Entrada::Ativos, " digitado ");
    visao.respostasEntrada = {std::nullopt, std::string("/dados/SA_SOB.DBF")};
    m->escolheArquivo(Entrada::Ativos);
    EXPECT_EQ(m->caminho(Entrada::Ativos), " digitado ");
    m->escolheArquivo(Entrada::Saidas);
    EXPECT_EQ(m->caminho(Entrada::Saidas), "/dados/SA_SOB.DBF");
    EXPECT_EQ(m->caminho(Entrada::Ativos), " digitado ");
    ASSERT_EQ(visao.caminhos.size(), 1u);
    EXPECT_EQ(visao.caminhos[0], std::make_pair(Entrada::Saidas, std::string("/dados/SA_SOB.DBF")));
}

} // namespace
} // namespace ledra::test
