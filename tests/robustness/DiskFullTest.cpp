// A full disk under each output file in turn (--relatorio, --detalhes in both
// formats, --json): at its first byte, a little way in and half way through
// (for the listing, while the run is still streaming into it). The previous
// file stays as it was, no temporary file is left, the error names the file
// and gives the system's reason, and the other files are still written. The
// fault comes from the file layer's own seam, so it strikes exactly where a
// full disk would.
#include "cli/Critica.h"
#include "fuzz/FuzzSupport.h"
#include "platform/OutputFile.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ledra::test::readFile;
using ledra::test::linesOf;
using ledra::test::TempDir;
namespace hooks = ledra::platform::testing;

struct Outputs {
    TempDir dir;
    explicit Outputs(bool csv) : csv_(csv) {
        ledra::fuzz::writeCatalogue(dir.folder());
        ledra::fuzz::writeBytes(dir.file("AT_SOB.DBF"), ledra::fuzz::activeFile(0, 2000));
        ledra::fuzz::writeBytes(dir.file("SA_SOB.DBF"), ledra::fuzz::exitsFile(0, 50));
    }
    ~Outputs() { hooks::clearOutputWriteFaults(); }
    std::map<std::string, std::string> files() const {
        return {{"--relatorio", dir.file("r.txt")}, {"--detalhes", dir.file(csv_ ? "d.csv" : "d.jsonl")},
                {"--json", dir.file("s.json")}};
    }
    int run(std::string& err) const {
        std::vector<std::string> args{"--tipo", "0", "--ativos", dir.file("AT_SOB.DBF"), "--saidas", dir.file("SA_SOB.DBF"),
                                      "--catalogo", dir.folder(), "--limite-detalhes", "0"};
        for (const auto& [option, path] : files()) args.insert(args.end(), {option, path});
        std::ostringstream out, e;
        const int status = ledra::cli::runCommandLine(args, out, e);
        err = e.str();
        return status;
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()), {}));
    }

private:
    bool csv_;
};

TEST(DiskFull, EachOutputFileKeepsItsPreviousContent) {
    for (const bool csv : {false, true}) {
        // A clean run first, for each file's full size.
        std::map<std::string, std::size_t> sizes;
        {
            Outputs o(csv);
            std::string err;
            ASSERT_EQ(o.run(err), 1) << err;
            for (const auto& [option, path] : o.files()) sizes[option] = readFile(path).size();
            ASSERT_GT(sizes["--detalhes"], 200000u) << "the listing streams past the writer's buffer";
        }
        for (const char* failing : {"--relatorio", "--detalhes", "--json"}) {
            for (const std::size_t after : {std::size_t{0}, std::size_t{100}, sizes[failing] / 2}) {
                SCOPED_TRACE(std::string(failing) + (csv ? " csv" : " jsonl") + " after " + std::to_string(after));
                Outputs o(csv);
                for (const auto& [option, path] : o.files()) std::ofstream(path, std::ios::binary) << "previous";
                const std::size_t before = o.entries();
                const std::string target = o.files().at(failing);
                hooks::failOutputWritesAfter(target, after);
                std::string err;
                EXPECT_EQ(o.run(err), 3);
                const auto lines = linesOf(err);
                ASSERT_GE(lines.size(), 2u) << err;
                EXPECT_EQ(lines.back(), "Cannot write file \"" + target + "\". N\xC3\xA3o h\xC3\xA1 espa\xC3\xA7o livre no disco");
                EXPECT_EQ(lines[lines.size() - 2], "qvd-critica: motivo: N\xC3\xA3o h\xC3\xA1 espa\xC3\xA7o livre no disco");
                EXPECT_EQ(readFile(target), "previous");
                EXPECT_EQ(o.entries(), before) << "a temporary file left behind";
                for (const auto& [option, path] : o.files()) {
                    if (option != failing) {
                        EXPECT_EQ(readFile(path).size(), sizes[option]) << option;
                    }
                }
                if (std::string(failing) != "--json") {
                    const auto summary = ledra::test::JsonParser::parse(readFile(o.files().at("--json")));
                    EXPECT_EQ(summary["statusSaida"].integer(), 3);
                }
            }
        }
    }
}

} // namespace
