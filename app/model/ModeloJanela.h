#pragma once
// The main window without its toolkit: the state the user sets and sees (the
// two paths, the kind, the report, the progress, whether a run is under way)
// and the commands of its buttons. A view (VisaoJanela) draws it and passes
// the user's actions in; this class never draws.
//
// A validation run works on a thread of its own. What it writes is queued and
// reaches the view on the view's thread, in the order the run wrote it, when
// the view calls processaPendentes; a message box holds the run until the
// user has closed it. Closing the window stops a run under way: the run ends
// at its next block of records, and nothing it does after that is shown.
#include "app/model/VisaoJanela.h"
#include "base/FormatSettings.h"
#include "platform/Clock.h"
#include "platform/ShellOpener.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ledra::validation {
struct RunOutcome;
}

namespace ledra::app::model {

// Where the window finds its catalogue and help, and the formats and clock
// its runs use. Empty or null members take the running program's own: the
// executable's folder, the user's regional formats, the system clock.
struct AmbienteModelo {
    std::string pastaPrograma;  // UTF-8, with its trailing separator
    const FormatSettings* formatos = nullptr;
    const platform::Clock* relogio = nullptr;
};

// The help book beside the executables: the compiled one, which the help
// button opens where the desktop has a program for it, and the same pages
// as plain HTML, opened where it has none.
inline constexpr const char* kArquivoAjuda = "QVDLedra.chm";
inline constexpr const char* kPaginaAjudaHtml = "ajuda/index.html";

class ModeloJanela {
public:
    ModeloJanela(VisaoJanela& visao, AmbienteModelo ambiente = {});
    // Stops a run under way and waits for its thread.
    ~ModeloJanela();
    ModeloJanela(const ModeloJanela&) = delete;
    ModeloJanela& operator=(const ModeloJanela&) = delete;

    // The user's edits (UTF-8, as typed, untrimmed); -1 for no kind.
    void defineCaminho(Entrada qual, std::string caminho);
    void defineTipo(int tipo);

    // The window's commands.
    void escolheArquivo(Entrada qual);  // the file buttons
    void critica();                     // "&Criticar"; refused while a run is under way
    void exporta();                     // "Exporta Resultado"
    // The report area's "Exportar ocorrências por registro (CSV)...": the
    // last completed run's record-level listing, as qvd-critica --detalhes
    // writes it to a .csv file (capped alike).
    void exportaOcorrencias();
    // The report area's "Salvar comprovante...": the receipt of the run
    // behind the report on screen, from what that run kept of the files it
    // read (every run of the window hashes them), so nothing is read again.
    // Only after a run that reached a verdict; the files it refuses are the
    // exports' ones. The file is not opened: a receipt goes to the
    // regulator, who checks it with qvd-critica --conferir.
    void salvaComprovante();
    void ajuda();                       // the help button
    // The window is closing: a run under way is stopped and its thread
    // joined; nothing it queued is shown. Returns at once when idle.
    void fecha();

    // On the view's thread, after avisaPendencias: hands what the run queued
    // to the view.
    void processaPendentes();

    const std::string& caminho(Entrada qual) const {
        return qual == Entrada::Ativos ? caminhoAtivos_ : caminhoSaidas_;
    }
    int tipo() const { return tipo_; }
    // The report as the last run left it (Windows-1252).
    const std::vector<std::string>& linhas() const { return linhas_; }
    int posicaoProgresso() const { return progresso_; }
    bool emExecucao() const { return trabalho_.joinable(); }
    const Habilitacao& habilitacao() const { return habilitacao_; }
    const std::string& pastaPrograma() const { return pastaPrograma_; }
    // The last completed run's listing (the spreadsheet form of the CSV:
    // UTF-8 with a BOM, the regional list separator); nothing before one.
    const std::optional<std::string>& ocorrencias() const { return ocorrencias_; }
    // Whether the run behind the report on screen reached a verdict, and so
    // has a receipt.
    bool temComprovante() const { return comprovante_ != nullptr; }
    // The file the help button opens, as the desktop stands.
    std::string arquivoAjuda();
    // The folder a file button's dialog starts in: that of the file in its
    // box, else the folder of the last file chosen in either; empty before
    // any (the platform's choice).
    std::string pastaInicial(Entrada qual) const;
    // The folder the exports' dialogs start in: that of the last file either
    // export wrote, else that of the active file (in its box, else the one
    // the report on screen read); empty when there is none.
    std::string pastaInicialExportacao() const;

private:
    struct Portao;
    class Anfitriao;
    // One step of a run, waiting for the view's thread.
    using Pendencia = std::function<void()>;

    void enfileira(Pendencia p);
    struct Fim;
    void terminaCritica(Fim fim);
    void mudaHabilitacao(bool executando);
    void abreComShell(const std::string& caminho, platform::ShellFile arquivo);
    void exportou(const std::string& arquivo);
    // A file the exports must not write over: one of the files the run
    // behind the report on screen read (its two inputs, its catalogue's
    // files), or one of the two files now in the boxes. Tells the user why.
    bool recusaDestino(const std::string& arquivo);

    VisaoJanela& visao_;
    std::string pastaPrograma_;
    std::unique_ptr<FormatSettings> formatosProprios_;
    std::unique_ptr<platform::Clock> relogioProprio_;
    const FormatSettings* formatos_ = nullptr;
    const platform::Clock* relogio_ = nullptr;

    std::string caminhoAtivos_, caminhoSaidas_;
    int tipo_ = -1;
    std::vector<std::string> linhas_;
    int progresso_ = 0;
    Habilitacao habilitacao_;
    std::optional<std::string> ocorrencias_;
    // The folder of the last file chosen in a file button's dialog, and of
    // the last file an export wrote (UTF-8).
    std::string ultimaPastaEntrada_, ultimaPastaExportacao_;
    // The outcome of the run behind the report on screen, when it reached a
    // verdict: all a receipt holds.
    std::shared_ptr<const validation::RunOutcome> comprovante_;
    // The input files a run reads, named as they were when it started
    // (UTF-8): those of the run under way, and those of the run whose report
    // is on screen, which the boxes' later edits do not change. Every run's
    // catalogue is the one in pastaPrograma_.
    struct ArquivosLidos {
        std::string ativos, saidas;
    };
    ArquivosLidos lidosEmCurso_;
    std::optional<ArquivosLidos> lidosRelatorio_;

    std::thread trabalho_;
    std::atomic<bool> parar_{false};
    std::shared_ptr<Portao> portao_;
    std::mutex filaMutex_;
    std::deque<Pendencia> fila_;
};

} // namespace ledra::app::model
