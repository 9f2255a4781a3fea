#pragma once
// The main window as drawn, for every view of it: each control's place at 96
// dpi, its caption and hint, how it follows a resize, the radio items, the
// tab order, the window's own caption, place and size (the file dialogs are
// in Dialogos.h). Texts are UTF-8. A view builds its controls from this table and
// asks posiciona where each goes in a client area of another size or dpi.
#include "rulebook/Kind.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace ledra::app::model {

struct Retangulo {
    int left, top, width, height;
    bool operator==(const Retangulo&) const = default;
};

// How a control follows the window's edges when it is resized.
enum class Ancora {
    TopoEsquerda,  // keeps its place and size
    TopoDireita,   // keeps its distance to the right edge
    QuatroLados,   // keeps its distance to all four edges: grows and shrinks
};

enum class Controle {
    Label3,
    edArqRisco,
    SpeedButton4,
    Label4,
    edArqSinistro,
    SpeedButton3,
    rgTipoArquivo,
    ProgressBar,
    btnOk,
    btnAjuda,
    btnExporta,
    btnFechar,
    edLog,
};
inline constexpr int kQuantosControles = 13;

struct DescricaoControle {
    Controle id;
    const char* nome;     // the control's name, as the views name their objects
    Retangulo desenho;    // at 96 dpi, in the client area
    const char* legenda;  // caption ("&" before the access key); empty for none
    const char* dica;     // the tooltip; empty for none
    Ancora ancora;
};

// The client area the layout is drawn on, at 96 dpi (the outer window is
// 668 x 510 with the frame of the system it was drawn on).
inline constexpr int kLarguraCliente = 652;
inline constexpr int kAlturaCliente = 472;
inline constexpr int kEsquerdaJanela = 342;
inline constexpr int kTopoJanela = 122;

inline constexpr const char* kTituloJanela = "NORAX - Quovadel - 2017";
// The application's title: the caption of its message boxes.
inline constexpr const char* kTituloAplicacao = "Ledra QVD";

// Every control, in the order of the Controle enumeration.
const std::array<DescricaoControle, kQuantosControles>& controles();
const DescricaoControle& descricao(Controle c);

// The radio group's items, in their order (index = file kind): the kinds'
// own display names, in UTF-8.
inline constexpr std::size_t kQuantosTipos = validation::kKinds.size();
std::string itemTipo(std::size_t tipo);

// The Tab key's order; Shift+Tab walks it backwards, and both wrap round.
// A disabled control is passed over. The report area is a stop like any
// other: Tab leaves it (so does Ctrl+Tab), and Esc there, as on every
// control, closes nothing. The radio group is one stop (itemComParada); the
// arrow keys move among its items. The labels, the progress bar and the two
// flat file buttons take no focus.
inline constexpr std::array<Controle, 8> kOrdemTab = {
    Controle::edArqRisco, Controle::edArqSinistro, Controle::btnOk,     Controle::btnFechar,
    Controle::edLog,      Controle::btnExporta,    Controle::btnAjuda,  Controle::rgTipoArquivo};

// The radio item that is the group's Tab stop: the checked one, or the first
// while none is (tipoEscolhido < 0).
constexpr std::size_t itemComParada(int tipoEscolhido) {
    return tipoEscolhido >= 0 && static_cast<std::size_t>(tipoEscolhido) < kQuantosTipos
               ? static_cast<std::size_t>(tipoEscolhido)
               : 0;
}

// The report area's context-menu items: the record-level listing, and the
// receipt of a run that reached a verdict (the item is there only then).
inline constexpr const char* kMenuExportaOcorrencias = "Exportar ocorr\xC3\xAAncias por registro (CSV)...";
inline constexpr const char* kMenuSalvaComprovante = "Salvar comprovante...";

// Pixels of a layout drawn at 96 dpi on a screen of `escala` times that.
int escalado(int pixels96, double escala);

// Where a control goes in a client area of this size (in the screen's
// pixels), the layout scaled by `escala`: its anchors keep the scaled
// distances to the edges they follow. A control anchored to all four sides
// never gets a negative size.
Retangulo posiciona(Controle c, int larguraCliente, int alturaCliente, double escala);

// The least client area at which nothing overlaps: the width drawn (the
// right-hand buttons would otherwise move over the edit boxes) and room for
// `alturaRelatorio` pixels of report (at 96 dpi) below the radio group.
struct Tamanho {
    int largura, altura;
};
Tamanho tamanhoMinimoCliente(double escala, int alturaRelatorio96 = 60);

} // namespace ledra::app::model
