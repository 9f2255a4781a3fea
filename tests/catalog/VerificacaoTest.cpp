// qvd-catalogo --verificar as its command line runs it.
#include "catalog/Verificacao.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace {

using namespace ledra;

// A folder named in UTF-8 with characters Windows-1252 lacks is opened by
// its name as typed, as qvd-critica --catalogo opens it, and the listing
// shows that name; with and without the trailing separator alike.
TEST(Verificacao, AFolderNamedOutsideWindows1252IsCheckedAsTyped) {
    std::ostringstream outBin, errBin;
    const int esperado = catalogo::verificaCatalogo({"--verificar", "."}, outBin, errBin);
    ASSERT_LE(esperado, 1) << outBin.str() << errBin.str();

    test::TempDir dir;
    const std::string nome = "cat\xC3\xA1logo_\xC5\x91";  // "catálogo_ő"
    const std::filesystem::path pasta = dir.path() / std::filesystem::u8path(nome);
    std::filesystem::create_directory(pasta);
    for (const char* f : {"tabelas.dbf", "anexos.dbf", "DadosOrn.DBF"})
        std::filesystem::copy_file(f, pasta / f);

    const std::string pastaUtf8 = dir.folder() + nome;
    for (const std::string& dada : {pastaUtf8, pastaUtf8 + "/"}) {
        std::ostringstream out, err;
        EXPECT_EQ(catalogo::verificaCatalogo({"--verificar", dada}, out, err), esperado) << out.str();
        EXPECT_EQ(out.str().rfind("Verifica\xC3\xA7\xC3\xA3o do cat\xC3\xA1logo: " + pastaUtf8, 0), 0u) << out.str();
        EXPECT_EQ(out.str().find("arquivo_ilegivel"), std::string::npos) << out.str();
    }
}

} // namespace
