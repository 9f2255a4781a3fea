// The window's layout table and its anchors, as every view places them.
#include "app/model/Disposicao.h"

#include <gtest/gtest.h>

#include <string>

namespace ledra::app::model {
namespace {

bool sobrepoe(const Retangulo& a, const Retangulo& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
}

TEST(Disposicao, TheDrawnControlsLieInsideTheClientAreaAndNoneOverlapsAnother) {
    const auto& todos = controles();
    for (std::size_t i = 0; i < todos.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(todos[i].id), i) << todos[i].nome;
        const Retangulo& r = todos[i].desenho;
        EXPECT_GE(r.left, 0) << todos[i].nome;
        EXPECT_LE(r.left + r.width, kLarguraCliente) << todos[i].nome;
        EXPECT_LE(r.top + r.height, kAlturaCliente) << todos[i].nome;
        for (std::size_t j = i + 1; j < todos.size(); ++j)
            EXPECT_FALSE(sobrepoe(r, todos[j].desenho)) << todos[i].nome << " over " << todos[j].nome;
    }
}

// At the drawn size every control is where it was drawn; in a larger window
// (and at 150 %) the right-hand buttons keep their distance to the right
// edge, the report area to every edge, and the rest keeps its place.
TEST(Disposicao, AnchorsKeepTheScaledDistancesToTheEdgesTheyFollow) {
    for (const auto& c : controles()) EXPECT_EQ(posiciona(c.id, kLarguraCliente, kAlturaCliente, 1.0), c.desenho) << c.nome;

    for (const double escala : {1.0, 1.5}) {
        SCOPED_TRACE(escala);
        const int w = escalado(kLarguraCliente, escala), h = escalado(kAlturaCliente, escala);
        for (const auto& c : controles()) {
            const Retangulo antes = posiciona(c.id, w, h, escala);
            const Retangulo depois = posiciona(c.id, w + 200, h + 100, escala);
            switch (c.ancora) {
            case Ancora::TopoEsquerda:
                EXPECT_EQ(depois, antes) << c.nome;
                break;
            case Ancora::TopoDireita:
                EXPECT_EQ(depois, (Retangulo{antes.left + 200, antes.top, antes.width, antes.height})) << c.nome;
                break;
            case Ancora::QuatroLados:
                EXPECT_EQ(depois, (Retangulo{antes.left, antes.top, antes.width + 200, antes.height + 100})) << c.nome;
                break;
            }
        }
    }
    const Retangulo btnOk = posiciona(Controle::btnOk, 978, 708, 1.5);
    EXPECT_EQ(btnOk, (Retangulo{791, 6, 135, 38}));
    // Smaller than the report's margins: nothing negative.
    const Retangulo minimo = posiciona(Controle::edLog, 5, 5, 1.0);
    EXPECT_EQ(minimo.width, 0);
    EXPECT_EQ(minimo.height, 0);
}

TEST(Disposicao, TabOrderAndTextsAsDrawn) {
    EXPECT_EQ(std::string(descricao(Controle::btnOk).legenda), "&Criticar");
    EXPECT_EQ(std::string(descricao(Controle::btnFechar).legenda), "&Fechar");
    EXPECT_EQ(std::string(descricao(Controle::Label4).legenda), "Arquivo de Sa\xC3\xAD" "das");
    EXPECT_EQ(itemTipo(0), "Sobreviv\xC3\xAAncia");
    EXPECT_EQ(kOrdemTab.front(), Controle::edArqRisco);
    EXPECT_EQ(kOrdemTab.back(), Controle::rgTipoArquivo);
}

} // namespace
} // namespace ledra::app::model
