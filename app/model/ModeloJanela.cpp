#include "app/model/ModeloJanela.h"

#include "app/model/Dialogos.h"

#include "base/Error.h"
#include "listing/FindingListing.h"
#include "listing/Receipt.h"
#include "platform/Encoding.h"
#include "platform/ExecutableFolder.h"
#include "platform/FileIdentity.h"
#include "platform/FilePath.h"
#include "platform/OutputClash.h"
#include "platform/OutputFile.h"
#include "platform/Regional.h"
#include "platform/ShellOpener.h"
#include "rulebook/Catalogue.h"
#include "validation/ReportFile.h"
#include "validation/Run.h"
#include "validation/RunHost.h"

#include <exception>
#include <new>
#include <sstream>

namespace ledra::app::model {
namespace {

using platform::cp1252ToUtf8;
using platform::utf8ToCp1252;

// The error box of a failure (Windows-1252 in): its text as worded, the
// place where a record's checks raised it, and the system's reason unless
// the text already ends with it.
CaixaErro caixaDe(const std::string& texto, const std::string& motivo,
                  const std::optional<validation::ErrorPlace>& local = std::nullopt) {
    CaixaErro c;
    c.texto = cp1252ToUtf8(texto);
    if (local) c.local = listing::errorPlaceText(*local);
    if (!texto.ends_with(motivo)) c.motivo = cp1252ToUtf8(motivo);
    return c;
}

} // namespace

// How a run ended, handed from its thread to the window's.
struct ModeloJanela::Fim {
    std::optional<std::string> erro;  // Windows-1252
    std::string motivo;               // the system's reason, Windows-1252
    std::optional<validation::ErrorPlace> local;  // where a record's checks raised it
    bool iniciada = false;            // not refused for want of a kind
    std::optional<std::string> ocorrencias;  // the listing of a completed run
    std::shared_ptr<const validation::RunOutcome> comprovante;  // of a run that reached a verdict
};

// Hands the user's answer from the window's thread to a run waiting on its
// own, and lets the window release a run whose answer will never come.
struct ModeloJanela::Portao {
    std::mutex m;
    std::condition_variable cv;
    bool respondido = false;
    bool abandonado = false;

    void responde() {
        std::lock_guard lock(m);
        respondido = true;
        cv.notify_all();
    }
    void abandona() {
        std::lock_guard lock(m);
        abandonado = true;
        cv.notify_all();
    }
    void espera() {
        std::unique_lock lock(m);
        cv.wait(lock, [this] { return respondido || abandonado; });
        respondido = false;
    }
};

// The run's host, on the run's thread: every call is queued for the window's
// thread, in the order the run made it; a message box waits for the user.
class ModeloJanela::Anfitriao final : public validation::RunHost {
public:
    Anfitriao(ModeloJanela& m, std::shared_ptr<Portao> portao) : m_(m), portao_(std::move(portao)) {}

    void clearReport() override {
        envia([&m = m_] {
            // From here on the report on screen is this run's.
            m.lidosRelatorio_ = m.lidosEmCurso_;
            m.comprovante_.reset();
            m.linhas_.clear();
            m.visao_.relatorioLimpo();
        });
    }
    void appendLine(std::string_view line) override {
        envia([&m = m_, l = std::string(line)]() mutable {
            m.visao_.linhaAcrescentada(cp1252ToUtf8(l));
            m.linhas_.push_back(std::move(l));
        });
    }
    void replaceLine(int index, std::string_view line) override {
        envia([&m = m_, index, l = std::string(line)] {
            if (index < 0 || static_cast<std::size_t>(index) >= m.linhas_.size()) return;
            m.linhas_[static_cast<std::size_t>(index)] = l;
            m.visao_.linhaSubstituida(index, cp1252ToUtf8(l));
        });
    }
    void setProgress(int position) override {
        envia([&m = m_, position] {
            m.progresso_ = std::clamp(position, 0, 100);
            m.visao_.progresso(m.progresso_);
        });
    }
    void showMessage(std::string_view text) override {
        if (m_.parar_.load()) return;
        envia([&m = m_, p = portao_, t = std::string(text)] {
            m.visao_.mostraMensagem(cp1252ToUtf8(t));
            p->responde();
        });
        portao_->espera();
    }

    template <typename F>
    void envia(F&& f) {
        if (m_.parar_.load(std::memory_order_relaxed)) return;
        m_.enfileira(std::forward<F>(f));
    }

private:
    ModeloJanela& m_;
    std::shared_ptr<Portao> portao_;
};

// ---------------------------------------------------------------------------

ModeloJanela::ModeloJanela(VisaoJanela& visao, AmbienteModelo ambiente)
    : visao_(visao), portao_(std::make_shared<Portao>()) {
    pastaPrograma_ = platform::withTrailingSeparator(ambiente.pastaPrograma.empty() ? platform::executableFolder()
                                                                      : ambiente.pastaPrograma);
    formatos_ = ambiente.formatos;
    if (!formatos_) {
        formatosProprios_ = std::make_unique<FormatSettings>(platform::systemFormatSettings());
        formatos_ = formatosProprios_.get();
    }
    relogio_ = ambiente.relogio;
    if (!relogio_) {
        relogioProprio_ = std::make_unique<platform::SystemClock>();
        relogio_ = relogioProprio_.get();
    }
}

ModeloJanela::~ModeloJanela() { fecha(); }

void ModeloJanela::defineCaminho(Entrada qual, std::string caminho) {
    (qual == Entrada::Ativos ? caminhoAtivos_ : caminhoSaidas_) = std::move(caminho);
}

void ModeloJanela::defineTipo(int tipo) { tipo_ = tipo >= 0 && tipo <= 3 ? tipo : -1; }

void ModeloJanela::escolheArquivo(Entrada qual) {
    if (emExecucao()) return;
    if (auto arquivo = visao_.escolheArquivoEntrada(qual, pastaInicial(qual))) {
        if (auto pasta = pastaExistenteDe(*arquivo); !pasta.empty()) ultimaPastaEntrada_ = std::move(pasta);
        defineCaminho(qual, *arquivo);
        visao_.caminhoDefinido(qual, *arquivo);
    }
}

void ModeloJanela::mudaHabilitacao(bool executando) {
    Habilitacao h;
    h.entradas = !executando;
    h.criticar = !executando;
    h.exportar = !executando;
    h.exportarOcorrencias = !executando && ocorrencias_.has_value();
    h.salvarComprovante = !executando && comprovante_ != nullptr;
    habilitacao_ = h;
    visao_.habilita(h);
}

// ---------------------------------------------------------------------------
// The validation run.

void ModeloJanela::critica() {
    if (emExecucao()) return;  // one run at a time

    validation::RunInput entrada;
    entrada.kind = tipo_;
    // The files are opened by the names as typed; the Windows-1252 text is
    // what the report and the messages show.
    entrada.activePath = platform::FilePath::fromUtf8(caminhoAtivos_);
    entrada.exitsPath = platform::FilePath::fromUtf8(caminhoSaidas_);

    validation::RunEnvironment ambiente;
    ambiente.catalogFolder = platform::FilePath::fromUtf8(pastaPrograma_);
    ambiente.formats = formatos_;
    ambiente.clock = relogio_;
    ambiente.stop = &parar_;
    // As many threads as the core finds worth it for each file's size, as
    // qvd-critica without --threads.
    ambiente.threads = 0;
    // Every run identifies what it judged, so that a receipt of it never
    // reads the files again.
    ambiente.hashes = true;

    lidosEmCurso_ = {caminhoAtivos_, caminhoSaidas_};
    parar_.store(false);
    portao_ = std::make_shared<Portao>();
    mudaHabilitacao(true);
    const int tipo = tipo_;
    // The export is meant for the user's spreadsheet: its regional list
    // separator, and a BOM so it reads the accents as UTF-8.
    const listing::CsvStyle planilha = listing::CsvStyle::spreadsheet(formatos_->listSeparator);
    trabalho_ = std::thread([this, tipo, planilha, entrada = std::move(entrada), ambiente = std::move(ambiente),
                             portao = portao_]() mutable {
        Anfitriao anfitriao(*this, portao);
        // The listing is collected as the command line's --detalhes does,
        // into memory: the user picks its file afterwards, if at all.
        std::ostringstream texto;
        listing::FindingListing listagem(texto, listing::ListingFormat::Csv, listing::kDefaultListingLimit, tipo,
                                         planilha);
        ambiente.observer = &listagem;
        validation::RunOutcome resultado;
        Fim fim;
        try {
            validation::executaCritica(entrada, ambiente, anfitriao, &resultado);
        } catch (const validation::RunStopped&) {
            return;  // the window is closing: nothing more is shown
        } catch (const std::bad_alloc&) {
            fim.erro = "Out of memory";
        } catch (const std::exception& e) {
            fim.erro = e.what();
            fim.motivo = reasonOf(e);
        } catch (...) {
            fim.erro = "Unknown error";
        }
        fim.iniciada = resultado.started;
        fim.local = resultado.errorPlace;
        if (resultado.completed) {
            try {
                listagem.finish(resultado.error);
                fim.ocorrencias = std::move(texto).str();
            } catch (const std::bad_alloc&) {
                // The report stands; only its listing is not offered.
            }
        }
        try {
            if (listing::receiptPossible(resultado, nullptr))
                fim.comprovante = std::make_shared<const validation::RunOutcome>(std::move(resultado));
        } catch (const std::bad_alloc&) {
            // The report stands; only its receipt is not offered.
        }
        anfitriao.envia([this, fim = std::move(fim)]() mutable { terminaCritica(std::move(fim)); });
    });
}

void ModeloJanela::terminaCritica(Fim fim) {
    if (trabalho_.joinable()) trabalho_.join();
    // A run refused for want of a kind leaves the report, and so its listing
    // and its receipt.
    if (fim.iniciada) {
        ocorrencias_ = std::move(fim.ocorrencias);
        comprovante_ = std::move(fim.comprovante);
    }
    if (fim.erro) {
        visao_.mostraErro(caixaDe(*fim.erro, fim.motivo, fim.local));
    }
    mudaHabilitacao(false);
    visao_.criticaTerminada();
}

void ModeloJanela::enfileira(Pendencia p) {
    bool vazia;
    {
        std::lock_guard lock(filaMutex_);
        vazia = fila_.empty();
        fila_.push_back(std::move(p));
    }
    // One wake-up per batch: the view drains the whole queue when it comes.
    if (vazia) visao_.avisaPendencias();
}

void ModeloJanela::processaPendentes() {
    // One step at a time: a step may open a modal box, during which the
    // window may close and drop whatever is left.
    for (;;) {
        Pendencia p;
        {
            std::lock_guard lock(filaMutex_);
            if (fila_.empty()) return;
            p = std::move(fila_.front());
            fila_.pop_front();
        }
        p();
    }
}

void ModeloJanela::fecha() {
    if (!trabalho_.joinable()) return;
    parar_.store(true);
    portao_->abandona();
    trabalho_.join();
    {
        std::lock_guard lock(filaMutex_);
        fila_.clear();
    }
}

// ---------------------------------------------------------------------------
// Export and help.

bool ModeloJanela::recusaDestino(const std::string& arquivo) {
    std::vector<std::optional<platform::FileIdentity>> lidos;
    std::vector<bool> doCatalogo;
    const auto le = [&](const std::string& caminho, bool catalogo) {
        if (caminho.empty()) return;
        lidos.push_back(platform::fileIdentity(caminho));
        doCatalogo.push_back(catalogo);
    };
    le(caminhoAtivos_, false);
    le(caminhoSaidas_, false);
    if (lidosRelatorio_) {
        le(lidosRelatorio_->ativos, false);
        le(lidosRelatorio_->saidas, false);
    }
    for (const char* catalogo : validation::kCatalogueFolderFiles) le(pastaPrograma_ + catalogo, true);

    const auto choque = platform::firstOutputClash({platform::outputTarget(arquivo)}, lidos);
    if (!choque) return false;
    visao_.mostraMensagem("O arquivo \"" + arquivo +
                          (doCatalogo[choque->other] ? "\" é um arquivo do catálogo de regras e não foi substituído. "
                                                     : "\" é um dos arquivos criticados e não foi substituído. ") +
                          "Escolha outro nome para a exportação.");
    return true;
}

std::string ModeloJanela::pastaInicial(Entrada qual) const {
    if (auto pasta = pastaExistenteDe(caminho(qual)); !pasta.empty()) return pasta;
    return pastaExistenteDe(ultimaPastaEntrada_);
}

std::string ModeloJanela::pastaInicialExportacao() const {
    std::string pasta = pastaExistenteDe(ultimaPastaExportacao_);
    if (pasta.empty()) pasta = pastaExistenteDe(caminhoAtivos_);
    if (pasta.empty() && lidosRelatorio_) pasta = pastaExistenteDe(lidosRelatorio_->ativos);
    return pasta;
}

void ModeloJanela::exportou(const std::string& arquivo) {
    if (auto pasta = pastaExistenteDe(arquivo); !pasta.empty()) ultimaPastaExportacao_ = std::move(pasta);
    abreComShell(arquivo, platform::ShellFile::JustSaved);
}

void ModeloJanela::exporta() {
    if (emExecucao()) return;
    const auto arquivo = visao_.escolheArquivoSaida(Exportacao::Relatorio, pastaInicialExportacao());
    // The export never writes over a file the run reads.
    if (!arquivo || recusaDestino(*arquivo)) return;
    try {
        validation::writeReportFile(*arquivo, linhas_);
    } catch (const std::exception& e) {
        visao_.mostraErro(caixaDe(e.what(), reasonOf(e)));
        return;
    }
    exportou(*arquivo);
}

void ModeloJanela::exportaOcorrencias() {
    if (emExecucao() || !ocorrencias_) return;
    const auto arquivo = visao_.escolheArquivoSaida(Exportacao::Ocorrencias, pastaInicialExportacao());
    if (!arquivo || recusaDestino(*arquivo)) return;
    try {
        platform::writeWholeFile(*arquivo, *ocorrencias_);
    } catch (const std::exception& e) {
        visao_.mostraErro(caixaDe(e.what(), reasonOf(e)));
        return;
    }
    exportou(*arquivo);
}

void ModeloJanela::salvaComprovante() {
    if (emExecucao() || !comprovante_) return;
    const auto arquivo = visao_.escolheArquivoSaida(Exportacao::Comprovante, pastaInicialExportacao());
    if (!arquivo || recusaDestino(*arquivo)) return;
    try {
        platform::writeWholeFile(*arquivo, listing::receiptJson(*comprovante_, *formatos_));
    } catch (const std::exception& e) {
        visao_.mostraErro(caixaDe(e.what(), reasonOf(e)));
        return;
    }
    if (auto pasta = pastaExistenteDe(*arquivo); !pasta.empty()) ultimaPastaExportacao_ = std::move(pasta);
    // Not handed to the desktop, unlike the exports: a receipt is for the
    // regulator's check, not for reading here.
}

std::string ModeloJanela::arquivoAjuda() {
    const std::string chm = pastaPrograma_ + kArquivoAjuda;
    if (visao_.temProgramaPara(chm)) return chm;
#ifdef _WIN32
    std::string html = pastaPrograma_ + "ajuda\\index.html";
#else
    std::string html = pastaPrograma_ + kPaginaAjudaHtml;
#endif
    return html;
}

void ModeloJanela::ajuda() { abreComShell(arquivoAjuda(), platform::ShellFile::HelpBook); }

void ModeloJanela::abreComShell(const std::string& caminho, platform::ShellFile arquivo) {
    if (const auto mensagem = platform::shellErrorMessage(visao_.abreNoShell(caminho), caminho, arquivo))
        visao_.mostraMensagem(cp1252ToUtf8(*mensagem));
}

} // namespace ledra::app::model
