/*
 * Places the four radio items: one pass over the measured widths both sums them and decides
 * between equal columns and packed items.
 */
#include "app/model/Medidas.h"

#include "app/model/Disposicao.h"

#include <algorithm>

namespace ledra::app::model {

std::array<Faixa, 4> posicionaItensTipo(const std::array<int, 4>& larguras, int larguraGrupo, double escala) {
    const int margem = escalado(8, escala);
    const int folgaMinima = escalado(kFolgaItensTipo, escala);
    const int disponivel = larguraGrupo - margem - escalado(2, escala);
    // A group 441 wide at scale 1 leaves 431: columns of 107, each taking an item of up to 101.
    const int coluna = disponivel / 4;
    int soma = 0;
    bool cabem = true;
    for (int l : larguras) {
        soma += l;
        cabem = cabem && l + folgaMinima <= coluna;
    }
    std::array<Faixa, 4> r{};
    if (cabem) {
        for (int i = 0; i < 4; ++i) r[static_cast<std::size_t>(i)] = {margem + i * coluna, coluna - folgaMinima};
        return r;
    }
    // Four items have three gaps; when the widths leave too little room, the least gap wins and
    // the last item may pass the group's edge.
    const int folga = std::max(folgaMinima, (disponivel - soma) / 3);
    int esquerda = margem;
    for (std::size_t i = 0; i < 4; ++i) {
        r[i] = {esquerda, larguras[i]};
        esquerda += larguras[i] + folga;
    }
    return r;
}

} // namespace ledra::app::model
