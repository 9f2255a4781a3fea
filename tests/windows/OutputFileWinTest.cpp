// Output files on Windows: a target another program holds cannot be renamed
// over, and the previous file then stays as it was; names differing only in
// letter case are one file.
#include "WindowsTestSupport.h"

#include "base/Error.h"
#include "platform/Encoding.h"
#include "platform/FileIdentity.h"
#include "platform/OutputFile.h"
#include "platform/WideText_win.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace ledra {
namespace {

using platform::win::narrow;
using test::TempDir;
using test::win::FileHolder;

// Binary mode keeps line ends as stored; a file that cannot be opened gives an empty string, not
// an error.
std::string contentOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts direct entries only, subfolders unopened; the {} is the end iterator.
std::size_t entriesIn(const std::filesystem::path& folder)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(OutputFileWin, ATargetHeldByAnotherProgramIsLeftAsItWas)
{
    TempDir dir;
    const auto file = dir.path() / L"Relat\u00F3rio.txt";
    { std::ofstream(file, std::ios::binary) << "anterior"; }
    const std::string target = narrow(file.wstring());
    {
        // Lives until the inner block closes, so the file is read back and rewritten only after
        // the holder is destroyed.
        FileHolder holder(file, L"none");
        ASSERT_TRUE(holder.holding());
        try {
            platform::writeWholeFile(target, "novo");
            FAIL() << "written over a held file";
        } catch (const Error& e) {
            // The path goes in as UTF-8 but the message carries it in Windows-1252, so the ó is
            // one byte here, not two. Only the start is compared, leaving the reason after it free
            // to vary.
            const std::string head = "Cannot write file \"" + platform::utf8ToCp1252(target) + "\". ";
            EXPECT_EQ(std::string(e.what()).rfind(head, 0), 0u) << e.what();
            EXPECT_TRUE(e.hasReason());
        }
        // One entry is the target itself; a leftover temporary would make it two.
        EXPECT_EQ(entriesIn(dir.path()), 1u) << "the temporary file is removed";
    }
    EXPECT_EQ(contentOf(file), "anterior");
    // The same call now succeeds, which ties the earlier failure to the hold.
    platform::writeWholeFile(target, "novo");
    EXPECT_EQ(contentOf(file), "novo");
}

TEST(OutputFileWin, LetterCaseDoesNotMakeAnotherFile)
{
    TempDir dir;
    { std::ofstream(dir.path() / L"AT_SOB.DBF", std::ios::binary) << "x"; }
    EXPECT_TRUE(platform::sameFile(narrow((dir.path() / L"AT_SOB.DBF").wstring()),
                                   narrow((dir.path() / L"at_sob.dbf").wstring())));
    // Neither name exists on disk here, so the match cannot come from comparing open files.
    // Windows drops a trailing dot, making "NOVO.TXT." the same name as "novo.txt".
    EXPECT_EQ(platform::outputTarget(narrow((dir.path() / L"novo.txt").wstring())),
              platform::outputTarget(narrow((dir.path() / L"NOVO.TXT.").wstring())));
}

} // namespace
} // namespace ledra
