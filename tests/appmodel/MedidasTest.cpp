// The measured parts of the window's layout, for every view: the radio
// items by the widths of their texts, and the minimum size.
#include "app/model/Disposicao.h"
#include "app/model/Medidas.h"

#include <gtest/gtest.h>

namespace ledra::test {
namespace {

using app::model::Faixa;
using app::model::posicionaItensTipo;

// No item's text reaches the next item, and none is cut.
void semSobreposicao(const std::array<int, 4>& larguras, const std::array<Faixa, 4>& f, double escala) {
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_GE(f[i].largura, larguras[i]) << "item " << i << " shows its whole text";
        if (i < 3) {
            EXPECT_LE(f[i].esquerda + larguras[i] + app::model::escalado(app::model::kFolgaItensTipo, escala),
                      f[i + 1].esquerda)
                << "item " << i;
        }
    }
}

TEST(Medidas, RadioItemsKeepTheirDrawnColumnsWhenTheyFitAndTheirTextsWidthWhenNot) {
    const int grupo = app::model::descricao(app::model::Controle::rgTipoArquivo).desenho.width;  // 441
    struct Caso {
        const char* nome;
        std::array<int, 4> larguras;
        double escala;
        std::array<Faixa, 4> esperado;
    };
    const Caso casos[] = {
        {"narrow texts: four columns of one width, as drawn", {60, 50, 55, 50}, 1.0,
         {{{8, 101}, {115, 101}, {222, 101}, {329, 101}}}},
        {"'Sobrevivência' wider than its column: each as wide as its text", {110, 60, 79, 63}, 1.0,
         {{{8, 110}, {157, 60}, {256, 79}, {374, 63}}}},
        {"texts wider than the group: the least room between them", {200, 150, 150, 150}, 1.0,
         {{{8, 200}, {214, 150}, {370, 150}, {526, 150}}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto f = posicionaItensTipo(c.larguras, grupo, c.escala);
        EXPECT_EQ(f, c.esperado);
        semSobreposicao(c.larguras, f, c.escala);
    }
    // On a larger screen the measured texts are larger too: the same rule.
    const std::array<int, 4> grandes{165, 90, 119, 95};
    const auto f = posicionaItensTipo(grandes, app::model::escalado(grupo, 1.5), 1.5);
    semSobreposicao(grandes, f, 1.5);
    EXPECT_LE(f[3].esquerda + f[3].largura, app::model::escalado(grupo, 1.5));
}

// At the minimum size the buttons at the right edge stay clear of the
// progress bar, and the report area lies below every other control.
TEST(Medidas, AtTheMinimumSizeNothingOverlaps) {
    using app::model::Controle;
    for (double escala : {1.0, 1.5}) {
        SCOPED_TRACE(escala);
        const auto t = app::model::tamanhoMinimoCliente(escala);
        const auto botao = app::model::posiciona(Controle::btnExporta, t.largura, t.altura, escala);
        const auto barra = app::model::posiciona(Controle::ProgressBar, t.largura, t.altura, escala);
        EXPECT_GT(botao.left, barra.left + barra.width);
        const auto log = app::model::posiciona(Controle::edLog, t.largura, t.altura, escala);
        EXPECT_GE(log.height, app::model::escalado(60, escala));
        for (const auto& d : app::model::controles()) {
            if (d.id == Controle::edLog) continue;
            const auto r = app::model::posiciona(d.id, t.largura, t.altura, escala);
            EXPECT_LE(r.top + r.height, log.top) << d.nome;
        }
    }
}

} // namespace
} // namespace ledra::test
