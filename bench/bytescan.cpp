// The machine's limit for one pass over a file: read it in 1 MiB blocks and
// add up every byte. Nothing the validator does per record can beat this, so
// the end-to-end figures are quoted as a ratio to it.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    std::vector<unsigned char> block(1 << 20);
    std::uint64_t total = 0, bytes = 0;
    for (int a = 1; a < argc; ++a) {
        int fd = ::open(argv[a], O_RDONLY);
        if (fd < 0) {
            std::fprintf(stderr, "%s: %s\n", argv[a], std::strerror(errno));
            return 1;
        }
        for (;;) {
            ssize_t n = ::read(fd, block.data(), block.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                std::fprintf(stderr, "%s: %s\n", argv[a], std::strerror(errno));
                ::close(fd);
                return 1;
            }
            if (n == 0) break;
            std::uint64_t sum = 0;
            for (ssize_t i = 0; i < n; ++i) sum += block[static_cast<std::size_t>(i)];
            total += sum;
            bytes += static_cast<std::uint64_t>(n);
        }
        ::close(fd);
    }
    // Printing the sum keeps the compiler from dropping the loop.
    std::printf("%llu bytes, sum %llu\n", static_cast<unsigned long long>(bytes),
                static_cast<unsigned long long>(total));
    return 0;
}
