#include "platform/ReadOnlyFile.h"

#include <gtest/gtest.h>

// The POSIX file layer (flock, FIFOs, permission bits, fork); tests/windows
// checks the Windows one.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using ledra::platform::ReadOnlyFile;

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

TEST(ReadOnlyFile, ReadsAtOffsetsAndShortAtTheEnd) {
    Folder dir;
    const auto p = dir.file("a.bin", "0123456789");
    ReadOnlyFile f;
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

// Each refusal carries its reason, in Portuguese for the ones users meet.
TEST(ReadOnlyFile, RefusesWhatIsNotAReadableRegularFile) {
    Folder dir;
    ReadOnlyFile f;
    EXPECT_FALSE(f.open((dir.path / "missing").string()));
    EXPECT_EQ(f.failureReason(), "Arquivo ou pasta n\xE3o encontrado");
    EXPECT_FALSE(f.open(dir.path.string()));
    EXPECT_EQ(f.failureReason(), "\xC9 uma pasta");
    // A zero byte must not cut the path down to another file's name.
    const auto real = dir.file("real", "x");
    EXPECT_FALSE(f.open(real + std::string("\0.other", 7)));
    EXPECT_FALSE(f.open(real + "/inside"));
    EXPECT_EQ(f.failureReason(), "N\xE3o \xE9 uma pasta");
    // A FIFO would block an ordinary open until a writer came along.
    const auto fifo = (dir.path / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(f.open(fifo));
    EXPECT_EQ(f.failureReason(), "N\xE3o \xE9 um arquivo comum");
    if (geteuid() != 0) {
        const auto p = dir.file("secret", "x");
        chmod(p.c_str(), 0);
        EXPECT_FALSE(f.open(p));
        EXPECT_EQ(f.failureReason(), "Permiss\xE3o negada");
    }
    EXPECT_FALSE(f.isOpen());
}

// Readers share the file, in this process and in others; a holder of the
// exclusive lock (a program writing the file) keeps them out, and cannot
// take it while they read.
TEST(ReadOnlyFile, ReadersShareAndAWriterKeepsThemOut) {
    Folder dir;
    const auto p = dir.file("a.bin", "x");
    ReadOnlyFile first, second;
    ASSERT_TRUE(first.open(p));
    EXPECT_TRUE(second.open(p));

    const auto inChild = [&](bool exclusive) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (!exclusive) {
                ReadOnlyFile g;
                _exit(g.open(p) ? 0 : 1);
            }
            const int fd = ::open(p.c_str(), O_RDONLY);
            _exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    EXPECT_TRUE(inChild(false));
    EXPECT_FALSE(inChild(true));
    first.close();
    second.close();
    EXPECT_TRUE(inChild(true));

    const int writer = ::open(p.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(first.open(p));
    EXPECT_EQ(first.failureReason(), "Arquivo em uso ou bloqueado por outro programa");
    ::close(writer);
    EXPECT_TRUE(first.open(p));
}

// A failing read throws with the system's reason; the end of the file is
// still a short count, and an interrupted read is tried again.
TEST(ReadOnlyFile, ReadFailuresThrowAndTheEndStaysShort) {
    Folder dir;
    const auto p = dir.file("a.bin", "0123456789");
    ReadOnlyFile f;
    ledra::platform::setReadFault({"a.bin", 4, EIO, -1});
    ASSERT_TRUE(f.open(p));
    char buf[8] = {};
    EXPECT_EQ(f.readAt(0, buf, 4), 4u);  // wholly before the fault
    try {
        f.readAt(2, buf, 4);
        ADD_FAILURE() << "no failure";
    } catch (const ledra::platform::ReadFailure& e) {
        EXPECT_EQ(e.code(), EIO);
        EXPECT_EQ(std::string(e.what()), "Erro de entrada e sa\xED""da");
    }
    ledra::platform::setReadFault({"a.bin", 0, EINTR, 3});
    ASSERT_TRUE(f.open(p));
    EXPECT_EQ(f.readAt(6, buf, 8), 4u);
    ledra::platform::clearReadFault();
    EXPECT_EQ(f.readAt(10, buf, 8), 0u);

    EXPECT_FALSE(f.open((dir.path / "missing").string()));
    EXPECT_EQ(f.failureReason(), "Arquivo ou pasta n\xE3o encontrado");
}

#endif // _WIN32
