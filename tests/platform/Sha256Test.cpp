// SHA-256 through the system's library (libcrypto here, CNG on Windows):
// the published vectors, however the bytes are fed, and sha256sum's own
// answer for a file where that tool is present.
#include "platform/Sha256.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ledra::test {
namespace {

struct Vector {
    std::string input;
    const char* hex;
};

TEST(Sha256, GivesThePublishedDigestsFedWholeOrInPieces) {
    const Vector vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(platform::hexText(platform::sha256(v.input)), v.hex) << v.input.size() << " bytes";
        // Pieces that cross the 64-byte blocks every way.
        platform::Sha256 h;
        for (std::size_t at = 0, piece = 1; at < v.input.size(); at += piece, piece = piece % 97 + 13)
            h.update(v.input.data() + at, std::min(piece, v.input.size() - at));
        EXPECT_EQ(platform::hexText(h.finish()), v.hex) << v.input.size() << " bytes in pieces";
    }
    // finish() starts afresh.
    platform::Sha256 again;
    again.update("x");
    again.finish();
    again.update("abc");
    EXPECT_EQ(platform::hexText(again.finish()), vectors[1].hex);
}

// Under wine the tool is there but takes no Windows path: the Windows build
// is held to the vectors here, and to the Linux build's digests by
// scripts/ci-windows.sh.
TEST(Sha256, AgreesWithSha256sumOnAFile) {
#ifdef _WIN32
    GTEST_SKIP() << "sha256sum is a POSIX tool";
#endif
    const std::filesystem::path tool = "/usr/bin/sha256sum";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "no sha256sum on this system";
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i) bytes += static_cast<char>((i * 2654435761u) >> 13);
    { std::ofstream(dir.file("f.bin"), std::ios::binary) << bytes; }
    const ChildResult r = runChild(tool.string(), {dir.file("f.bin")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 64), platform::hexText(platform::sha256(bytes)));
}

} // namespace
} // namespace ledra::test
