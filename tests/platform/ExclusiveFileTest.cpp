#include "platform/ExclusiveFile.h"

#include <gtest/gtest.h>

// The POSIX file layer (flock, FIFOs, permission bits, fork); tests/windows
// checks the Windows one.
#ifndef _WIN32

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using ledra::platform::ExclusiveFile;

namespace {

struct Folder {
    std::filesystem::path path;
    Folder() {
        char tmpl[] = "/tmp/qvd-exclusive-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string file(const char* name, const std::string& bytes) const {
        const auto p = (path / name).string();
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

} // namespace

TEST(ExclusiveFile, ReadsAtOffsetsAndShortAtTheEnd) {
    Folder dir;
    const auto p = dir.file("a.bin", "0123456789");
    ExclusiveFile f;
    ASSERT_TRUE(f.open(p));
    EXPECT_EQ(f.size(), 10u);
    char buf[8] = {};
    EXPECT_EQ(f.readAt(3, buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "3456");
    EXPECT_EQ(f.readAt(8, buf, 8), 2u);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_EQ(f.readAt(10, buf, 8), 0u);
    EXPECT_EQ(f.readAt(~std::uint64_t{0} - 2, buf, 8), 0u);
    f.close();
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.readAt(0, buf, 8), 0u);
}

TEST(ExclusiveFile, RefusesWhatIsNotAReadableRegularFile) {
    Folder dir;
    ExclusiveFile f;
    EXPECT_FALSE(f.open((dir.path / "missing").string()));
    EXPECT_FALSE(f.open(dir.path.string()));
    // A zero byte must not cut the path down to another file's name.
    const auto real = dir.file("real", "x");
    EXPECT_FALSE(f.open(real + std::string("\0.other", 7)));
    // A FIFO would block an ordinary open until a writer came along.
    const auto fifo = (dir.path / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(f.open(fifo));
    if (geteuid() != 0) {
        const auto p = dir.file("secret", "x");
        chmod(p.c_str(), 0);
        EXPECT_FALSE(f.open(p));
    }
    EXPECT_FALSE(f.isOpen());
}

TEST(ExclusiveFile, OneHolderAtATime) {
    Folder dir;
    const auto p = dir.file("a.bin", "x");
    ExclusiveFile first, second;
    ASSERT_TRUE(first.open(p));
    EXPECT_FALSE(second.open(p));

    // Another process is refused too, while we hold it, and admitted after.
    const auto tryInChild = [&] {
        const pid_t pid = fork();
        if (pid == 0) {
            ExclusiveFile g;
            _exit(g.open(p) ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    EXPECT_FALSE(tryInChild());
    first.close();
    EXPECT_TRUE(tryInChild());
    EXPECT_TRUE(second.open(p));
}

// A failing read throws with the system's reason; the end of the file is
// still a short count, and an interrupted read is tried again.
TEST(ExclusiveFile, ReadFailuresThrowAndTheEndStaysShort) {
    Folder dir;
    const auto p = dir.file("a.bin", "0123456789");
    ExclusiveFile f;
    ledra::platform::setReadFault({"a.bin", 4, EIO, -1});
    ASSERT_TRUE(f.open(p));
    char buf[8] = {};
    EXPECT_EQ(f.readAt(0, buf, 4), 4u);  // wholly before the fault
    try {
        f.readAt(2, buf, 4);
        ADD_FAILURE() << "no failure";
    } catch (const ledra::platform::ReadFailure& e) {
        EXPECT_EQ(e.code(), EIO);
        EXPECT_EQ(std::string(e.what()), std::strerror(EIO));
    }
    ledra::platform::setReadFault({"a.bin", 0, EINTR, 3});
    ASSERT_TRUE(f.open(p));
    EXPECT_EQ(f.readAt(6, buf, 8), 4u);
    ledra::platform::clearReadFault();
    EXPECT_EQ(f.readAt(10, buf, 8), 0u);

    EXPECT_FALSE(f.open((dir.path / "missing").string()));
    EXPECT_EQ(f.failureReason(), std::strerror(ENOENT));
}

#endif // _WIN32
