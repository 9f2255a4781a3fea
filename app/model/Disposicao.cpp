/*
 * Keeps the window's drawn layout in one constant table and works out from it where each control
 * goes at another size or scale. The table is indexed by the enumerator's value, so its rows must
 * stay in the order of Controle. Placement and minimum size both round each drawn measure on its
 * own before adding or subtracting, so they agree on the margins to the pixel.
 */
#include "app/model/Disposicao.h"
#include "platform/Encoding.h"

#include <algorithm>
#include <cmath>

namespace ledra::app::model {
namespace {

// The report area keeps 4 pixels off the right and bottom edges, as off the
// left one: at the 651 x 351 first drawn it would run past the client area
// and hide part of its scroll bars.
constexpr std::array<DescricaoControle, kQuantosControles> kControles = {{
    {Controle::Label3, "Label3", {4, 4, 83, 13}, "Arquivo de Ativos", "", Ancora::TopoEsquerda},
    {Controle::edArqRisco, "edArqRisco", {4, 19, 445, 21}, "", "Local e nome do arquivo de riscos", Ancora::TopoEsquerda},
    {Controle::SpeedButton4, "SpeedButton4", {455, 19, 22, 22}, "", "Defina o arquivo de riscos", Ancora::TopoEsquerda},
    {Controle::Label4, "Label4", {4, 47, 88, 13}, "Arquivo de Sa\xC3\xAD" "das", "", Ancora::TopoEsquerda},
    {Controle::edArqSinistro, "edArqSinistro", {4, 62, 445, 21}, "", "Local e nome do arquivo de sinistros",
     Ancora::TopoEsquerda},
    {Controle::SpeedButton3, "SpeedButton3", {455, 62, 22, 22}, "", "Defina o arquivo de sinistros", Ancora::TopoEsquerda},
    {Controle::rgTipoArquivo, "rgTipoArquivo", {8, 88, 441, 33}, "Tipo dos Arquivos", "", Ancora::TopoEsquerda},
    {Controle::ProgressBar, "ProgressBar", {494, 4, 13, 88}, "", "", Ancora::TopoEsquerda},
    {Controle::btnOk, "btnOk", {527, 4, 90, 25}, "&Criticar", "Critica os arquivos selecionados", Ancora::TopoDireita},
    {Controle::btnAjuda, "btnAjuda", {623, 4, 25, 25}, "", "Ajuda", Ancora::TopoDireita},
    {Controle::btnExporta, "btnExporta", {527, 35, 121, 25}, "Exporta Resultado", "Exporta para TXT", Ancora::TopoDireita},
    {Controle::btnFechar, "btnFechar", {527, 67, 121, 25}, "&Fechar", "Sai do programa", Ancora::TopoDireita},
    {Controle::edLog, "edLog", {4, 128, 644, 340}, "", "Resultado do teste", Ancora::QuatroLados},
}};

} // namespace

const std::array<DescricaoControle, kQuantosControles>& controles() { return kControles; }

const DescricaoControle& descricao(Controle c) { return kControles[static_cast<std::size_t>(c)]; }

// Rounds to the nearest pixel, halves away from zero: 13 at a scale of 1.5 is 19.5 and gives 20.
int escalado(int pixels96, double escala) { return static_cast<int>(std::lround(pixels96 * escala)); }

Retangulo posiciona(Controle c, int larguraCliente, int alturaCliente, double escala) {
    const Retangulo& r = descricao(c).desenho;
    const auto px = [escala](int v) { return escalado(v, escala); };
    Retangulo out{px(r.left), px(r.top), px(r.width), px(r.height)};
    switch (descricao(c).ancora) {
    case Ancora::TopoEsquerda:
        break;
    case Ancora::TopoDireita:
        // Measured on the scaled layout, so the first placement is the drawn one.
        out.left = larguraCliente - (px(kLarguraCliente) - px(r.left));
        break;
    case Ancora::QuatroLados: {
        // For edLog both margins come to 4 at scale 1: 652 - (4 + 644) and 472 - (128 + 340).
        const int margemDireita = px(kLarguraCliente) - (px(r.left) + px(r.width));
        const int margemInferior = px(kAlturaCliente) - (px(r.top) + px(r.height));
        // Left and top stay as scaled, so the size takes up the whole change; an area smaller than
        // the margins gives zero.
        out.width = std::max(0, larguraCliente - margemDireita - out.left);
        out.height = std::max(0, alturaCliente - margemInferior - out.top);
        break;
    }
    }
    return out;
}

Tamanho tamanhoMinimoCliente(double escala, int alturaRelatorio96) {
    const Retangulo& r = descricao(Controle::edLog).desenho;
    const int margemInferior = escalado(kAlturaCliente, escala) - (escalado(r.top, escala) + escalado(r.height, escala));
    // At scale 1 the default 60 gives a height of 128 + 60 + 4 = 192, for which posiciona leaves
    // edLog exactly 60 pixels.
    return {escalado(kLarguraCliente, escala),
            escalado(r.top, escala) + escalado(alturaRelatorio96, escala) + margemInferior};
}

} // namespace ledra::app::model

namespace ledra::app::model {

// An index past the last kind throws std::out_of_range.
std::string itemTipo(std::size_t tipo) { return platform::cp1252ToUtf8(validation::kKinds.at(tipo).displayName); }

} // namespace ledra::app::model
