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
#define QVD_ID_MENU_COMPROVANTE 301

// Resources.
#define QVD_ICONE_APLICACAO 1
#define QVD_ICONE_PASTA 2
#define QVD_ICONE_CRITICAR 3
#define QVD_ICONE_AJUDA 4
#define QVD_ICONE_EXPORTA 5
#define QVD_ICONE_FECHAR 6
// A button picture's greyed form, for the disabled button: the picture's
// number plus this.
#define QVD_ICONE_CINZA 10
#define QVD_ICONE_PASTA_CINZA 12
#define QVD_ICONE_CRITICAR_CINZA 13
#define QVD_ICONE_AJUDA_CINZA 14
#define QVD_ICONE_EXPORTA_CINZA 15
#define QVD_ICONE_FECHAR_CINZA 16
