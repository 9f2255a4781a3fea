// qvd-catalogo --verificar as its command line runs it.
#include "catalog/Verificacao.h"
#include "platform/ExecutableFolder.h"
#include "tests/support/ChildProcess.h"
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

// "--verificar=PASTA" is "--verificar PASTA", as qvd-critica takes its
// options; a usage error of the check is its status 4, in Portuguese.
TEST(Verificacao, TheFolderMayFollowAnEqualsSign) {
    std::ostringstream out, err, outEq, errEq;
    const int separado = catalogo::verificaCatalogo({"--verificar", "."}, out, err);
    EXPECT_EQ(catalogo::verificaCatalogo({"--verificar=."}, outEq, errEq), separado) << errEq.str();
    EXPECT_EQ(outEq.str(), out.str());
    EXPECT_TRUE(catalogo::pedeVerificacao({"--verificar=."}));
    for (const std::vector<std::string>& uso : std::vector<std::vector<std::string>>{
             {"--verificar="}, {"--verificar=.", "."}, {"--verificar=.", "--json=sim"}, {"--verificar", "--verificar=."},
             {"--verificar", "--pasta"}}) {
        std::ostringstream o, e;
        EXPECT_EQ(catalogo::verificaCatalogo(uso, o, e), catalogo::kVerificacaoUso) << uso.back();
        EXPECT_EQ(e.str().rfind("qvd-catalogo: ", 0), 0u) << e.str();
        EXPECT_NE(e.str().find("uso: qvd-catalogo --verificar"), std::string::npos) << e.str();
    }
}

// The program as the user runs it: the check by either form, and a command
// line that is neither way of calling it told in Portuguese.
TEST(Verificacao, TheProgramTakesBothFormsAndWordsItsUsageInPortuguese) {
    const std::string programa = platform::executableFolder() + test::programFile("qvd-catalogo");
    const test::ChildResult separado = test::runChild(programa, {"--verificar", "."});
    const test::ChildResult junto = test::runChild(programa, {"--verificar=."});
    EXPECT_LE(separado.status, 1) << separado.err;
    EXPECT_EQ(junto.status, separado.status) << junto.err;
    EXPECT_EQ(junto.out, separado.out);
    for (const std::vector<std::string>& uso :
         std::vector<std::vector<std::string>>{{}, {"so_um.csv"}, {"--verifica", "."}, {"a.csv", "--json"}}) {
        const test::ChildResult r = test::runChild(programa, uso);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err.rfind("qvd-catalogo: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("uso: qvd-catalogo FONTE.csv SAIDA.dbf"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("usage"), std::string::npos) << r.err;
    }
}

} // namespace
