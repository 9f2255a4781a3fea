// qvd-catalogo --identidade and --rotulo as the command line runs them.
#include "catalog/Identidade.h"
#include "platform/ExecutableFolder.h"
#include "platform/Sha256.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "rulebook/CatalogueIdentity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace {

using namespace ledra;

std::string programa() { return platform::executableFolder() + test::programFile("qvd-catalogo"); }

std::string firstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// The shipped catalogue, with the label kept beside its sources, as the
// program shows it by default: its own folder.
TEST(Identidade, ShowsTheShippedLabelDigestAndFiles) {
    const test::ChildResult r = test::runChild(programa(), {"--identidade"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto id = validation::catalogueIdentity(platform::executableFolder());
    const auto lines = r.outLines();
    ASSERT_EQ(lines.size(), 7u) << r.out;
    const std::string rotulo = firstLine(test::readFile(std::string(QVD_SOURCE_DIR) + "/catalog/VERSAO.TXT"));
    ASSERT_FALSE(rotulo.empty());
    EXPECT_EQ(lines[1], "R\xC3\xB3tulo: " + rotulo);
    EXPECT_EQ(lines[2], "SHA-256: " + platform::hexText(id.digest));
    EXPECT_EQ(lines[3].rfind("Arquivo", 0), 0u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[4 + i].rfind(id.files[i].name, 0), 0u) << lines[4 + i];
        EXPECT_NE(lines[4 + i].find(" " + std::to_string(id.files[i].size) + " "), std::string::npos) << lines[4 + i];
        EXPECT_EQ(lines[4 + i].substr(lines[4 + i].size() - 64), platform::hexText(id.files[i].sha256));
    }
    EXPECT_EQ(r.err, "");
}

// A file that cannot be read is status 3 with its name and the system's
// reason; a command line it cannot take, status 2.
TEST(Identidade, StatusesOfAnUnreadableFileAndOfUsage) {
    test::TempDir dir;
    for (const char* f : {"tabelas.dbf", "anexos.dbf"}) std::filesystem::copy_file(f, dir.path() / f);
    const test::ChildResult falta = test::runChild(programa(), {"--identidade", dir.folder()});
    EXPECT_EQ(falta.status, 3);
    EXPECT_EQ(falta.out, "");
    EXPECT_NE(falta.err.find("DadosOrn.DBF"), std::string::npos) << falta.err;
    EXPECT_NE(falta.err.find("qvd-catalogo: motivo: "), std::string::npos) << falta.err;

    std::filesystem::copy_file("DadosOrn.DBF", dir.path() / "DadosOrn.DBF");
    const test::ChildResult junto = test::runChild(programa(), {"--identidade=" + dir.folder()});
    const test::ChildResult separado = test::runChild(programa(), {"--identidade", dir.folder()});
    EXPECT_EQ(junto.status, 0) << junto.err;
    EXPECT_EQ(junto.out, separado.out);
    EXPECT_NE(junto.out.find("(nenhum: sem VERSAO.TXT)"), std::string::npos) << junto.out;

    for (const std::vector<std::string>& uso : std::vector<std::vector<std::string>>{
             {"--identidade", "a", "b"}, {"--identidade="}, {"--identidade", "--identidade=."},
             {"--identidade", "--json"}, {"--identidade", "--verificar"}}) {
        const test::ChildResult r = test::runChild(programa(), uso);
        EXPECT_EQ(r.status, catalogo::kIdentidadeUso) << uso.back() << ": " << r.err;
        EXPECT_EQ(r.err.rfind("qvd-catalogo: ", 0), 0u) << r.err;
    }
}

// A build with --rotulo writes VERSAO.TXT beside the tables; a label that
// is no one short line is a usage error, and nothing is written.
TEST(Identidade, ABuildWritesItsLabelBesideTheTables) {
    test::TempDir dir;
    const std::string fonte = std::string(QVD_SOURCE_DIR) + "/catalog/";
    const auto build = [&](const std::vector<std::string>& rotulo) {
        std::vector<std::string> args = rotulo;
        for (const char* n : {"tabelas", "anexos"}) {
            args.push_back(fonte + n + ".csv");
            args.push_back(dir.file(std::string(n) + ".dbf"));
        }
        args.push_back(fonte + "DadosOrn.csv");
        args.push_back(dir.file("DadosOrn.DBF"));
        return test::runChild(programa(), args);
    };
    const test::ChildResult r = build({"--rotulo", "2027.1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::readFile(dir.file("VERSAO.TXT")), "2027.1\r\n");
    EXPECT_EQ(validation::catalogueIdentity(dir.folder()).label, std::optional<std::string>("2027.1"));
    // The label is outside the tables: they are the shipped ones, byte for byte.
    for (const char* f : {"tabelas.dbf", "anexos.dbf", "DadosOrn.DBF"})
        EXPECT_TRUE(test::readFile(dir.file(f)) == test::readFile(f)) << f;

    EXPECT_EQ(build({"--rotulo=2027.2"}).status, 0);
    EXPECT_EQ(test::readFile(dir.file("VERSAO.TXT")), "2027.2\r\n");

    for (const std::vector<std::string>& ruim : std::vector<std::vector<std::string>>{
             {"--rotulo", ""}, {"--rotulo", "2027\n1"}, {"--rotulo", std::string(65, 'x')}, {"--rotulo=a", "--rotulo=b"},
             {"--rotulo", "2027 \xC5\x91"}}) {
        test::TempDir vazio;
        std::vector<std::string> args = ruim;
        args.push_back(fonte + "tabelas.csv");
        args.push_back(vazio.file("tabelas.dbf"));
        const test::ChildResult e = test::runChild(programa(), args);
        EXPECT_EQ(e.status, 2) << ruim.back() << ": " << e.err;
        EXPECT_FALSE(std::filesystem::exists(vazio.file("VERSAO.TXT")));
        EXPECT_FALSE(std::filesystem::exists(vazio.file("tabelas.dbf")));
    }
    // Without an argument, --rotulo is a usage error too.
    EXPECT_EQ(test::runChild(programa(), {fonte + "tabelas.csv", dir.file("t.dbf"), "--rotulo"}).status, 2);
}

} // namespace
