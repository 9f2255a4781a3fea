#pragma once
// The native window's control identifiers and resources, shared by its
// resource script, the window and the test driver that works it through its
// window messages.
#define QVD_CLASSE_JANELA L"TfrmInicio"

// Control identifiers: 100 + the control's place in the model's table
// (app/model/Disposicao.h), except "&Criticar", which is IDOK (1), so Enter
// presses it as the window's default button.
#define QVD_ID_PRIMEIRO_CONTROLE 100
#define QVD_ID_ITEM_TIPO 200  // + the item's index, 0 to 3
#define QVD_ID_MENU_OCORRENCIAS 300

// Resources.
#define QVD_ICONE_APLICACAO 1
#define QVD_ICONE_PASTA 2
#define QVD_ICONE_CRITICAR 3
#define QVD_ICONE_AJUDA 4
#define QVD_ICONE_EXPORTA 5
#define QVD_ICONE_FECHAR 6
