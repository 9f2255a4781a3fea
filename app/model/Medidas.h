#pragma once
// The part of the window's layout that depends on what the view measures of
// its own texts: where the radio group's items go. Pixels are the screen's;
// the layout is scaled by `escala` (Disposicao.h, which also gives the
// minimum size).
#include <array>

namespace ledra::app::model {

// The least room between one radio item's text and the next item, at 96 dpi.
inline constexpr int kFolgaItensTipo = 6;

struct Faixa {
    int esquerda, largura;  // within the radio group
    bool operator==(const Faixa&) const = default;
};

// The four items side by side, given each one's natural width (its button
// and its text, as the view measures them) and the group's width: in four
// columns of one width, as drawn, when every item fits its column with room
// to spare; otherwise each item as wide as its text and the room left
// shared out between them, so no text reaches the next item's button.
std::array<Faixa, 4> posicionaItensTipo(const std::array<int, 4>& larguras, int larguraGrupo, double escala);

} // namespace ledra::app::model
