// The working folder: made private, taken only when it is a folder of this
// user's, and emptied at start of what this program makes and nothing else.
#include "base/Error.h"
#include "server/WorkFolder.h"
#include "tests/support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ledra::server {
namespace {

namespace fs = std::filesystem;

// lstat describes a link itself and not what it points to. The mask drops the file type and keeps
// the permission bits with setuid, setgid and sticky, so a comparison with 0700 also rules those
// three out.
mode_t modeOf(const fs::path& p) {
    struct stat st{};
    lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// The count returned is the number of old result folders removed: 0 for a folder just made, 2 on
// the second call.
TEST(WorkFolder, MadePrivateAndEmptiedOfWhatThisProgramMade) {
    test::TempDir dir;
    const fs::path w = dir.path() / "w";
    EXPECT_EQ(prepareWorkFolder(w.string()), 0);
    EXPECT_EQ(modeOf(w), 0700u);

    // An earlier process's results, and what is not this program's.
    const fs::path old1 = w / "0123456789abcdef0123456789abcdef";
    const fs::path old2 = w / "fedcba9876543210fedcba9876543210";
    // A folder inside and a file below give the first result some content, so removing it has to
    // go all the way down.
    fs::create_directories(old1 / "x");
    std::ofstream(old1 / "ativos.dbf") << "abc";
    fs::create_directory(old2);
    std::ofstream(w / "LEIA-ME") << "not ours";
    // Result names use lower-case hex digits only, so this folder is not taken for one and must
    // stay.
    fs::create_directory(w / "0123456789ABCDEF0123456789ABCDEF");
    // Opened up so that the second call has to restore 0700 on a folder that already exists.
    chmod(w.c_str(), 0755);

    EXPECT_EQ(prepareWorkFolder(w.string()), 2);
    EXPECT_FALSE(fs::exists(old1));
    EXPECT_FALSE(fs::exists(old2));
    EXPECT_TRUE(fs::exists(w / "LEIA-ME"));
    EXPECT_TRUE(fs::exists(w / "0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_EQ(modeOf(w), 0700u);
}

TEST(WorkFolder, WhatIsNoFolderIsRefused) {
    test::TempDir dir;
    const fs::path file = dir.path() / "arquivo";
    std::ofstream(file) << "x";
    const fs::path target = dir.path() / "alvo";
    fs::create_directory(target);
    // Named like a result on purpose: were the link followed, this folder would be removed.
    fs::create_directory(target / "0123456789abcdef0123456789abcdef");
    const fs::path link = dir.path() / "atalho";
    fs::create_directory_symlink(target, link);

    struct Case {
        const char* what;
        fs::path path;
        const char* words;
    };
    // The first two paths exist but are not folders themselves. The third cannot be made, since
    // its parent is a regular file, and so it gets other words.
    const Case cases[] = {
        {"a file", file, "não é uma pasta"},
        {"a link to a folder", link, "não é uma pasta"},
        {"below a file", file / "w", "não pôde ser"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            prepareWorkFolder(c.path.string());
            ADD_FAILURE() << "taken";
        } catch (const Error& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(c.path.string()), std::string::npos) << text;
            EXPECT_TRUE(e.hasReason()) << text;
        }
    }
    // Nothing behind the link was removed.
    EXPECT_TRUE(fs::exists(target / "0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(test::readFile(file), "x");
}

TEST(WorkFolder, AResultsFolderAndItsBytes) {
    test::TempDir dir;
    const std::string f = (dir.path() / "0123456789abcdef0123456789abcdef").string();
    makeResultFolder(f);
    // Only the bits for group and others are checked; the owner's are left open.
    EXPECT_EQ(modeOf(f) & 077u, 0u);  // for this user only
    std::ofstream(f + "/a") << "12345";
    std::ofstream(f + "/b") << "123";
    // The sum of the contents, 5 and 3 bytes.
    EXPECT_EQ(folderBytes(f), 8u);
    EXPECT_THROW(makeResultFolder(f), Error);  // never one already there
    removeResultFolder(f);
    EXPECT_FALSE(fs::exists(f));
}

} // namespace
} // namespace ledra::server
