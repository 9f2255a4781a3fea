// The shell's failure codes and what the user is told for each: what became
// of the file (an export stays saved, the help book was not opened), with its
// name and type, in Portuguese.
#include "platform/ShellOpener.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using ledra::platform::ShellFile;
using ledra::platform::shellErrorMessage;

const std::set<int> kToldCodes = {2, 3, 5, 8, 11, 26, 27, 28, 29, 30, 31, 32};

TEST(ShellMessages, EveryCodeOfTheTableSaysWhatBecameOfTheFileAndNoOtherCodeShowsAnything) {
    const std::string exported = "/home/ana/Relat\xC3\xB3rios/ocorr\xC3\xAAncias.CSV";  // UTF-8
    const std::string shown = "/home/ana/Relat\xF3rios/ocorr\xEAncias.CSV";             // Windows-1252
    const std::string book = "C:\\Program Files\\Ledra QVD\\QVDLedra.chm";
    std::set<std::string> texts;
    for (int code = -2; code <= 300; ++code) {
        SCOPED_TRACE(code);
        const auto saved = shellErrorMessage(code, exported, ShellFile::JustSaved);
        const auto help = shellErrorMessage(code, book, ShellFile::HelpBook);
        if (!kToldCodes.count(code)) {
            EXPECT_FALSE(saved.has_value()) << *saved;
            EXPECT_FALSE(help.has_value()) << *help;
            continue;
        }
        ASSERT_TRUE(saved.has_value());
        ASSERT_TRUE(help.has_value());
        EXPECT_EQ(saved->rfind("O arquivo foi salvo em " + shown + ", mas ", 0), 0u) << *saved;
        EXPECT_EQ(help->rfind("O arquivo de ajuda " + book + " n\xE3o ", 0), 0u) << *help;
        EXPECT_EQ(help->find("salvo"), std::string::npos) << "nothing was saved: " << *help;
        for (const std::string* t : {&*saved, &*help}) {
            EXPECT_EQ(t->back(), '.') << *t;
            // No system nobody runs, and none of the shell's own English.
            for (const char* ingles : {"Windows 95", "The ", "There ", "specified", "DDE"})
                EXPECT_EQ(t->find(ingles), std::string::npos) << *t;
            EXPECT_EQ(t->find('%'), std::string::npos) << *t;
            texts.insert(t->substr(t->find(t == &*saved ? shown : book)));
        }
    }
    EXPECT_EQ(texts.size(), 2 * kToldCodes.size()) << "each code has texts of its own";
}

TEST(ShellMessages, TheCommonFailuresReadAsTheUserNeedsThem) {
    EXPECT_EQ(shellErrorMessage(31, "C:\\Users\\ana\\Documents\\ocorr\xC3\xAAncias.csv", ShellFile::JustSaved),
              "O arquivo foi salvo em C:\\Users\\ana\\Documents\\ocorr\xEAncias.csv, mas nenhum programa est\xE1 "
              "associado a arquivos .csv.");
    EXPECT_EQ(shellErrorMessage(2, "C:\\Ledra QVD\\QVDLedra.chm", ShellFile::HelpBook),
              "O arquivo de ajuda C:\\Ledra QVD\\QVDLedra.chm n\xE3o foi encontrado.");
    // Access denied happens on every Windows: told, both ways.
    EXPECT_EQ(shellErrorMessage(5, "D:\\r.txt", ShellFile::JustSaved),
              "O arquivo foi salvo em D:\\r.txt, mas o sistema negou o acesso a ele ao abri-lo.");
    EXPECT_EQ(shellErrorMessage(5, "C:\\Ledra QVD\\ajuda\\index.html", ShellFile::HelpBook),
              "O arquivo de ajuda C:\\Ledra QVD\\ajuda\\index.html n\xE3o p\xF4" "de ser aberto: o sistema negou o "
              "acesso a ele.");
    // The type is the file's own extension, in lower case; a folder's dot is
    // not one.
    EXPECT_EQ(shellErrorMessage(31, "C:\\Dados.2024\\RELATORIO.TXT", ShellFile::JustSaved),
              "O arquivo foi salvo em C:\\Dados.2024\\RELATORIO.TXT, mas nenhum programa est\xE1 associado a "
              "arquivos .txt.");
    EXPECT_EQ(shellErrorMessage(27, "/dados.2024/relatorio", ShellFile::JustSaved),
              "O arquivo foi salvo em /dados.2024/relatorio, mas a associa\xE7\xE3o de arquivos sem extens\xE3o a um "
              "programa est\xE1 incompleta ou inv\xE1lida.");
}

} // namespace
