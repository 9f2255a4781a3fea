// Handing a file to the desktop's opener: the codes of a missing file, a
// missing folder and a missing or failing opener, and the opener's argument.
#include "platform/ShellOpener.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace ledra::test {
namespace {

#ifdef __APPLE__
constexpr const char* kOpener = "open";
#else
constexpr const char* kOpener = "xdg-open";
#endif

void touch(const std::string& path) {
    std::ofstream(path, std::ios::binary) << "x";
}

// Puts a stand-in opener alone on PATH for the test's lifetime. It writes
// how many arguments it got and the first one, then exits with the status
// the test asks for.
class FakeOpener {
public:
    FakeOpener() {
        if (const char* p = std::getenv("PATH")) oldPath_ = p;
        const std::string script = bin_.file(kOpener);
        std::ofstream(script) << "#!/bin/sh\n"
                                 "printf '%s\\n%s\\n' \"$#\" \"$1\" > \"$QVD_FAKE_OUT.tmp\"\n"
                                 "/bin/mv \"$QVD_FAKE_OUT.tmp\" \"$QVD_FAKE_OUT\"\n"
                                 "exit \"$QVD_FAKE_STATUS\"\n";
        ::chmod(script.c_str(), 0755);
        ::setenv("PATH", bin_.path().c_str(), 1);
        ::setenv("QVD_FAKE_OUT", out().c_str(), 1);
        status(0);
    }
    ~FakeOpener() {
        ::setenv("PATH", oldPath_.c_str(), 1);
        ::unsetenv("QVD_FAKE_OUT");
        ::unsetenv("QVD_FAKE_STATUS");
    }
    void status(int s) { ::setenv("QVD_FAKE_STATUS", std::to_string(s).c_str(), 1); }
    void removeOpener() { std::filesystem::remove(bin_.file(kOpener)); }
    std::string out() const { return bin_.file("argv.txt"); }

    // What the opener was given; it may still be starting when the call
    // has returned.
    std::optional<std::string> received() const {
        for (int i = 0; i < 500; ++i) {
            if (std::filesystem::exists(out())) return readFile(out());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

private:
    TempDir bin_;
    std::string oldPath_;
};

TEST(ShellOpenerPosix, MissingTargetsAnswerTheShellsCodesWithoutStartingTheOpener) {
    TempDir dir;
    FakeOpener opener;
    EXPECT_EQ(platform::shellOpen(dir.file("missing.chm")), 2);
    EXPECT_EQ(platform::shellOpen(dir.file("no-folder/missing.chm")), 3);
    EXPECT_EQ(platform::shellOpen(""), 2);
    EXPECT_FALSE(std::filesystem::exists(opener.out()));
}

TEST(ShellOpenerPosix, NoOpenerOnThePathMeansNoProgramForTheType) {
    TempDir dir;
    touch(dir.file("help.chm"));
    FakeOpener opener;
    opener.removeOpener();
    EXPECT_EQ(platform::shellOpen(dir.file("help.chm")), 31);
}

TEST(ShellOpenerPosix, TheOpenersFailureStatusesBecomeShellCodes) {
    TempDir dir;
    touch(dir.file("report.txt"));
    FakeOpener opener;
    struct Case {
        int status;
        int expected;
    };
    for (const Case c : {Case{2, 2}, Case{3, 31}, Case{4, 31}, Case{1, 31}}) {
        opener.status(c.status);
        EXPECT_EQ(platform::shellOpen(dir.file("report.txt")), c.expected) << "status " << c.status;
    }
    opener.status(0);
    EXPECT_GT(platform::shellOpen(dir.file("report.txt")), 32);
}

TEST(ShellOpenerPosix, ThePathReachesTheOpenerAsOneAbsoluteArgumentUntouchedByAnyShell) {
    TempDir dir;
    const std::string name = "a b; touch pwned $(touch pwned2) 'q\" \xC3\xA9.txt";
    touch(dir.file(name));
    {
        FakeOpener opener;
        EXPECT_GT(platform::shellOpen(dir.file(name)), 32);
        const auto got = opener.received();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, "1\n" + dir.file(name) + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned2")));

    // A relative name that looks like an option is handed over as a path.
    touch(dir.file("-h"));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    FakeOpener opener;
    const int code = platform::shellOpen("-h");
    std::filesystem::current_path(previous);
    EXPECT_GT(code, 32);
    const auto got = opener.received();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, "1\n" + (std::filesystem::canonical(dir.path()) / "-h").string() + "\n");
}

#ifndef __APPLE__
// Whether the desktop has a program for the help book's compiled form is the
// desktop's default for its MIME types, asked of xdg-mime by argument vector;
// no xdg-mime, a failing one or an empty answer mean none. Other types are
// left to the opener.
TEST(ShellOpenerPosix, AProgramForTheCompiledHelpIsTheDesktopsDefaultForItsType) {
    TempDir bin;
    std::string oldPath;
    if (const char* p = std::getenv("PATH")) oldPath = p;
    ::setenv("PATH", bin.path().c_str(), 1);
    auto xdgMime = [&](const std::string& corpo) {
        const std::string script = bin.file("xdg-mime");
        std::ofstream(script) << "#!/bin/sh\n" << corpo;
        ::chmod(script.c_str(), 0755);
    };
    EXPECT_FALSE(platform::hasProgramFor("/x/QVDLedra.chm")) << "no xdg-mime at all";
    EXPECT_TRUE(platform::hasProgramFor("/x/relatorio.txt"));
    xdgMime("[ \"$1 $2\" = \"query default\" ] && [ \"$3\" = application/vnd.ms-htmlhelp ] && echo xchm.desktop\nexit 0\n");
    EXPECT_TRUE(platform::hasProgramFor("/x/QVDLedra.chm"));
    EXPECT_TRUE(platform::hasProgramFor("/x/AJUDA.CHM"));
    xdgMime("echo\nexit 0\n");
    EXPECT_FALSE(platform::hasProgramFor("/x/QVDLedra.chm")) << "an empty answer";
    xdgMime("echo xchm.desktop\nexit 4\n");
    EXPECT_FALSE(platform::hasProgramFor("/x/QVDLedra.chm")) << "a failing xdg-mime";
    ::setenv("PATH", oldPath.c_str(), 1);
}
#endif

} // namespace
} // namespace ledra::test
