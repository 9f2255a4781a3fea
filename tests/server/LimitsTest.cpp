// The command line's sizes, spans of time and addresses, and its options.
#include "server/Limits.h"
#include "server/Options.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace ledra::server {
namespace {

// A size is a whole number with an optional K, M or G in either case, each a power of 1024: "512K"
// is 524288. Zero is refused with or without a unit.
TEST(Limits, Sizes) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> bytes;  // none: refused
    };
    // 4294967297G is 2^62 + 2^30 bytes, which would still fit in 64 bits. Its refusal therefore
    // tests a limit of the parser's own, while the row of twenty nines tests a number that cannot
    // be held at all.
    const Case cases[] = {
        {"1000", 1000},
        {"512K", 512 * 1024},
        {"512k", 512 * 1024},
        {"4G", std::uint64_t{4} << 30},
        {"20g", std::uint64_t{20} << 30},
        {"3M", 3 * 1024 * 1024},
        {"0", std::nullopt},
        {"0K", std::nullopt},
        {"", std::nullopt},
        {"K", std::nullopt},
        {"-1", std::nullopt},
        {"1.5G", std::nullopt},
        {"4 G", std::nullopt},
        {"4T", std::nullopt},
        {"99999999999999999999", std::nullopt},   // past 64 bits
        {"4294967297G", std::nullopt},            // past 2^62 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.bytes) {
            EXPECT_EQ(parseSize(c.text), *c.bytes);
        } else {
            EXPECT_THROW(parseSize(c.text), std::invalid_argument);
        }
    }
}

// Unlike a size, a span of time must carry its unit, and in lower case: "24" and "1H" are both
// refused.
TEST(Limits, Durations) {
    struct Case {
        const char* text;
        // Wider than 32 bits because the longest span accepted, 36600 days, is 3162240000 seconds.
        std::optional<long long> seconds;
    };
    const Case cases[] = {
        {"2s", 2},       {"90s", 90},       {"5m", 300},      {"24h", 86400},   {"7d", 7 * 86400},
        {"0s", std::nullopt}, {"24", std::nullopt}, {"h", std::nullopt}, {"", std::nullopt},
        {"1H", std::nullopt}, {"1w", std::nullopt}, {"-1s", std::nullopt},
        {"36600d", 36600LL * 86400}, {"36601d", std::nullopt},  // a hundred years at most
        {"99999999999999999999s", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.seconds) {
            EXPECT_EQ(parseDuration(c.text).count(), *c.seconds);
        } else {
            EXPECT_THROW(parseDuration(c.text), std::invalid_argument);
        }
    }
}

TEST(Limits, Addresses) {
    struct Case {
        const char* text;
        const char* host;  // null: refused
        std::uint16_t port;
    };
    const Case cases[] = {
        {"127.0.0.1:8080", "127.0.0.1", 8080},
        {"0.0.0.0:80", "0.0.0.0", 80},
        {"localhost:0", "127.0.0.1", 0},
        {"127.0.0.1:65535", "127.0.0.1", 65535},
        {"127.0.0.1:65536", nullptr, 0},
        {"127.0.0.1", nullptr, 0},
        {"127.0.0.1:", nullptr, 0},
        {":8080", nullptr, 0},
        {"example.org:80", nullptr, 0},   // no name is looked up
        {"127.0.0.1:80a", nullptr, 0},
        {"127.0.0.1:-1", nullptr, 0},
        {"300.0.0.1:80", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A null host marks a refusal, so it must be tested before it is compared as text.
        if (c.host) {
            const ListenAddress a = parseAddress(c.text);
            EXPECT_EQ(a.host, c.host);
            EXPECT_EQ(a.port, c.port);
        } else {
            EXPECT_THROW(parseAddress(c.text), std::invalid_argument);
        }
    }
}

TEST(Options, DefaultsAndValues) {
    const ServerOptions d = parseServerOptions({});
    EXPECT_EQ(d.address.host, "127.0.0.1");  // the loopback unless told otherwise
    EXPECT_EQ(d.address.port, 8080);
    EXPECT_EQ(d.maxUpload, std::uint64_t{4} << 30);
    EXPECT_EQ(d.maxDisk, std::uint64_t{20} << 30);
    EXPECT_EQ(d.keepFor, std::chrono::hours(24));
    EXPECT_EQ(d.workers, 0);
    // The queue is unset by default, which is not the same as 0: "--fila 0" below gives a queue
    // that holds the value 0.
    EXPECT_FALSE(d.queue);

    // A value may follow its option as the next argument or after "=", as "--trabalhos=3" does;
    // both forms are mixed here on purpose.
    const ServerOptions o = parseServerOptions({"--endereco", "0.0.0.0:9000", "--trabalhos=3", "--fila", "0",
                                                "--max-envio", "10M", "--guardar-por", "2s", "--max-disco", "1G",
                                                "--pasta-trabalho", "/srv/w", "--catalogo", "/usr/lib/ledra-qvd"});
    EXPECT_EQ(o.address.host, "0.0.0.0");
    EXPECT_EQ(o.address.port, 9000);
    EXPECT_EQ(o.workers, 3);
    EXPECT_EQ(o.queue, 0);
    EXPECT_EQ(o.maxUpload, 10u << 20);
    EXPECT_EQ(o.keepFor, std::chrono::seconds(2));
    EXPECT_EQ(o.maxDisk, std::uint64_t{1} << 30);
    EXPECT_EQ(o.workFolder, "/srv/w");
    EXPECT_EQ(o.catalogFolder, "/usr/lib/ledra-qvd");
}

// Besides bad values, these cover an option without its value, an unknown option, a stray word, a
// value given to "--help" and an option given twice. Zero workers is refused when asked for,
// although 0 is what the field holds by default.
TEST(Options, Refusals) {
    const std::vector<std::vector<std::string>> cases = {
        {"--trabalhos", "0"},      {"--trabalhos", "x"},     {"--fila", "-1"},         {"--max-envio", "0"},
        {"--guardar-por", "24"},   {"--endereco", "x"},      {"--catalogo"},           {"--porta", "1"},
        {"solto"},                 {"--help=sim"},           {"--trabalhos", "1", "--trabalhos", "2"},
    };
    for (const auto& args : cases) {
        // The trace shows only the first argument, so the three cases that begin with
        // "--trabalhos" look alike in a failure.
        SCOPED_TRACE(args.front());
        // A bad size or address must surface here as UsageError, the same type an unknown option
        // gives.
        EXPECT_THROW(parseServerOptions(args), UsageError);
    }
}

// The list is kept by hand: a new option is checked only once its name is added here.
TEST(Options, HelpNamesEveryOption) {
    const std::string help = serverHelpText();
    for (const char* name : {"--endereco", "--catalogo", "--trabalhos", "--fila", "--max-envio", "--guardar-por",
                             "--pasta-trabalho", "--max-disco", "--help", "--version"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
    EXPECT_GE(usableProcessors(), 1);
}

} // namespace
} // namespace ledra::server
