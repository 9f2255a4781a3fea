#pragma once
// What the window model asks of a window toolkit: show things, ask the user,
// hand files to the desktop, and wake the window's thread. Every call comes on
// the window's thread except avisaPendencias. Texts are UTF-8.
#include <optional>
#include <string>

namespace ledra::app::model {

// Which of the window's controls take input.
struct Habilitacao {
    bool entradas = true;      // both edit boxes, their file buttons, the radio group
    bool criticar = true;      // "&Criticar"
    bool exportar = true;      // "Exporta Resultado"
    bool exportarOcorrencias = false;  // the report area's listing export
    // The report area's "Salvar comprovante...": offered only when the run
    // behind the report on screen reached a verdict.
    bool salvarComprovante = false;
    bool operator==(const Habilitacao&) const = default;
};

// The save dialogs of the window.
enum class Exportacao {
    Relatorio,    // "Exporta Resultado"
    Ocorrencias,  // the record-level listing, CSV
    Comprovante,  // the run's receipt, JSON
};

// The input edit boxes.
enum class Entrada { Ativos, Saidas };

// What the error box of a command that ended by an error holds, UTF-8: the
// error's text as the command words it, and behind the box's "Mostrar
// detalhes" the place where a record's checks raised it and the system's
// reason. The reason is left out when the text already ends with it (an
// export's "Cannot create file ... <reason>"), so the box says it once.
struct CaixaErro {
    std::string texto;
    std::string local;   // "arquivo de ativos '...', registro 51, ..."; empty when none
    std::string motivo;  // empty when none, or when texto ends with it

    // The box's detailed text: "Local: ..." and "Motivo: ...", a line each;
    // empty when neither, and the box then has no details.
    std::string detalhes() const {
        std::string d = local.empty() ? std::string() : "Local: " + local;
        if (!motivo.empty()) d += (d.empty() ? "" : "\n") + ("Motivo: " + motivo);
        return d;
    }
    bool operator==(const CaixaErro&) const = default;
};
// The caption of the error box's toggle, as Qt's Portuguese texts word its
// button (without their ellipsis), while the details are hidden and shown.
inline constexpr const char* kMostrarDetalhes = "Mostrar detalhes";
inline constexpr const char* kOcultarDetalhes = "Ocultar detalhes";

class VisaoJanela {
public:
    virtual ~VisaoJanela() = default;

    // Any thread: work waits for ModeloJanela::processaPendentes, which the
    // view calls soon on its own thread. Several calls may come for one batch.
    virtual void avisaPendencias() = 0;

    // Modal message box with an OK button, captioned with the application's
    // title; returns once it is closed.
    virtual void mostraMensagem(const std::string& texto) = 0;
    // The modal error box of a command that ended by an error, captioned with
    // the application's title: erro.texto shown, erro.detalhes() behind a
    // "Mostrar detalhes" toggle (no toggle when it is empty); returns once it
    // is closed.
    virtual void mostraErro(const CaixaErro& erro) = 0;

    // The open dialog of a file button as Dialogos.h describes it, starting
    // in `pasta` (empty: wherever the platform starts it): the full path, or
    // nothing when cancelled.
    virtual std::optional<std::string> escolheArquivoEntrada(Entrada qual, const std::string& pasta) = 0;
    // An export's save dialog, likewise.
    virtual std::optional<std::string> escolheArquivoSaida(Exportacao qual, const std::string& pasta) = 0;

    // The report area.
    virtual void relatorioLimpo() = 0;
    virtual void linhaAcrescentada(const std::string& linha) = 0;
    virtual void linhaSubstituida(int indice, const std::string& linha) = 0;
    // The progress bar, 0 to 100.
    virtual void progresso(int posicao) = 0;
    // An edit box's text, set by the model (a chosen file).
    virtual void caminhoDefinido(Entrada qual, const std::string& caminho) = 0;
    virtual void habilita(const Habilitacao& h) = 0;
    // A run has ended (completed, refused or by an error), its boxes closed.
    virtual void criticaTerminada() {}

    // Hands a file to the desktop's program for its type; answers the shell's
    // code (above 32 success), as platform/ShellOpener.h describes.
    virtual int abreNoShell(const std::string& caminho) = 0;
    // Whether the desktop has a program for files such as this one.
    virtual bool temProgramaPara(const std::string& caminho) = 0;
};

} // namespace ledra::app::model
