#pragma once
// The window's file dialogs, for every view of them: the open dialog of the
// two file buttons and the save dialogs of the two exports, each with its
// title, its list of file types, its default extension and the name its
// name box starts with; and the rule for the folder each starts in, which
// the model applies (ModeloJanela); the receipt's save dialog starts where the
// exports' do. Texts are UTF-8. A view draws these and
// nothing of its own.
#include "app/model/VisaoJanela.h"

#include <array>
#include <string>

namespace ledra::app::model {

// One entry of a dialog's list of file types: its name as the list shows it
// and the pattern it lists.
struct TipoArquivo {
    const char* nome;
    const char* padrao;
};

struct DescricaoDialogo {
    const char* titulo;
    // The file types, the first one chosen when the dialog opens.
    std::array<TipoArquivo, 2> tipos;
    // Added to a name typed without an extension; empty for none.
    const char* extensao;
    // The name box's text when the dialog opens; empty for none. A pattern
    // there also lists only the files it matches.
    const char* nomeInicial;
};

inline constexpr TipoArquivo kTodosOsArquivos = {"Todos os arquivos (*.*)", "*.*"};

// The open dialog of each file button.
const DescricaoDialogo& dialogoEntrada(Entrada qual);
// The save dialog of each export.
const DescricaoDialogo& dialogoSaida(Exportacao qual);

// The folder of the file a path names, made absolute, when that folder
// exists (a path naming a folder gives that folder); empty otherwise. The
// blanks around a typed path are left out. UTF-8.
std::string pastaExistenteDe(const std::string& caminho);

} // namespace ledra::app::model
