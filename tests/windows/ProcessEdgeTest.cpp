// What a Windows program learns from outside: its folder and its arguments
// in UTF-8 whatever the characters, and the shell's answers.
#include "WindowsTestSupport.h"

#include "platform/Encoding.h"
#include "platform/ExecutableFolder.h"
#include "platform/ShellOpener.h"
#include "platform/WideText_win.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <fstream>

namespace ledra {
namespace {

using platform::win::narrow;
using test::TempDir;

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

// A copy of the helper in a folder whose name Windows-1252 can hold in part
// only, given arguments of the same kind: the ANSI forms would turn the
// Japanese characters into '?'.
TEST(ProgramEdges, FolderAndArgumentsArriveInUtf8)
{
    TempDir dir;
    const auto folder = dir.path() / L"Relat\u00F3rio \u65E5\u672C";
    std::filesystem::create_directories(folder);
    const auto program = folder / L"qvd-winhelper.exe";
    std::filesystem::copy_file(test::win::helperPath(), program);
    const auto out = dir.path() / L"saida.txt";

    const std::wstring args[] = {L"Sa\u00EDdas a\u00E7\u00E3o \u20AC.dbf", L"\u65E5\u672C.dbf",
                                 L"com  dois espa\u00E7os"};
    ASSERT_EQ(test::win::runProcess(program, {L"report", out.wstring(), args[0], args[1], args[2]}),
              0);

    std::ifstream in(out, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto lines = linesOf(text);
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0], narrow(folder.wstring()) + "\\");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i + 1], narrow(args[i]));
}

// The command lines the tests start programs with: what the child's
// CommandLineToArgvW makes of them is exactly what was given, also for a
// folder with its closing backslash, which a plain pair of quotes would turn
// into an escaped quote.
TEST(ProgramEdges, CommandLinesGiveBackEveryArgument)
{
    const std::vector<std::wstring> argv = {
        L"C:\\Program Files\\qvd-critica.exe", L"plain", L"", L"two  blanks", L"C:\\Cat\u00E1logo\\",
        L"C:\\com espa\u00E7o\\", L"say \"hi\"", L"a\\\"b", L"back\\\\", L"\t", L"\\\\server\\share\\"};
    const std::wstring line = test::windowsCommandLine(argv);
    int n = 0;
    LPWSTR* parsed = CommandLineToArgvW(line.c_str(), &n);
    ASSERT_NE(parsed, nullptr);
    std::vector<std::wstring> back(parsed, parsed + n);
    LocalFree(parsed);
    EXPECT_EQ(back, argv) << narrow(line);
}

TEST(ShellOpen, FailuresComeBackAsTheShellsCodes)
{
    TempDir dir;
    // Not there: the shell's file-not-found.
    const std::string livro = narrow((dir.path() / L"QVDLedra.chm").wstring());
    const int missing = platform::shellOpen(livro);
    EXPECT_EQ(missing, 2);
    EXPECT_EQ(platform::shellErrorMessage(missing, livro, platform::ShellFile::HelpBook),
              "O arquivo de ajuda " + platform::utf8ToCp1252(livro) + " n\xE3o foi encontrado.");

    // There, with an accented name, but of a type nothing opens: proves the
    // name reached the shell intact (a mangled one would be "not found").
    const auto orphan = dir.path() / L"Relat\u00F3rio.qvdsemprograma";
    std::ofstream(orphan) << "x";
    const int noProgram = platform::shellOpen(narrow(orphan.wstring()));
    EXPECT_EQ(noProgram, 31);
    EXPECT_EQ(platform::shellErrorMessage(noProgram, narrow(orphan.wstring()), platform::ShellFile::JustSaved),
              "O arquivo foi salvo em " + platform::utf8ToCp1252(narrow(orphan.wstring())) +
                  ", mas nenhum programa est\xE1 associado a arquivos .qvdsemprograma.");
}

} // namespace
} // namespace ledra
