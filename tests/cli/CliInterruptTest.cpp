// An interrupted qvd-critica (Ctrl-C, a kill, the terminal closed; on Windows
// the console's events) leaves no temporary file, keeps every old target or
// puts a complete new one in its place, and exits 128 + the signal.
//
// The command's test seam QVD_TEST_INTERRUPT (cli/Critica.cpp) stops it at a
// known point: there it either delivers the interrupt to itself, as the
// system would (the only way under wine, which delivers no console event to
// a process without a console), or waits for one from outside, which the
// POSIX tests then send with kill().
#include "platform/ExecutableFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/WideText_win.h"
#else
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

using ledra::test::SeamVariable;
using ledra::test::TempDir;
using ledra::test::utf8Path;
using Result = ledra::test::ChildResult;

std::string cliPath() {
    return ledra::platform::executableFolder() + ledra::test::programFile("qvd-critica");
}

// A shipped submission with findings and the shipped catalogue, copied (the
// build folder's files are opened exclusively by other suites), and the
// three outputs already there with old contents.
struct Scene {
    TempDir dir;
    std::map<std::string, std::string> old{{"d.jsonl", "old listing\n"}, {"r.txt", "old report\r\n"}, {"s.json", "{}"}};
    bool ready = true;

    Scene() {
        const std::filesystem::path bin = utf8Path(ledra::platform::executableFolder());
        for (const std::filesystem::path& source : {bin / "tabelas.dbf", bin / "anexos.dbf", bin / "DadosOrn.DBF",
                                                    bin / "examples" / "AT_SOB.DBF", bin / "examples" / "SA_SOB.DBF"}) {
            if (!std::filesystem::exists(source)) {
                ready = false;
                return;
            }
            std::filesystem::copy_file(source, dir.path() / source.filename());
        }
        for (const auto& [name, text] : old) write(name, text);
    }
    void write(const std::string& name, const std::string& text) const {
        FILE* f = std::fopen(dir.file(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    std::string read(const std::string& name) const { return ledra::test::readFile(dir.path() / name); }
    std::vector<std::string> args() const {
        return {"--tipo", "0", "--ativos", dir.file("AT_SOB.DBF"), "--saidas", dir.file("SA_SOB.DBF"), "--catalogo",
                dir.folder(), "--detalhes", dir.file("d.jsonl"), "--limite-detalhes", "0", "--relatorio",
                dir.file("r.txt"), "--json", dir.file("s.json")};
    }
    // The hidden temporary files an output leaves when it is not cleaned up.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 4 && name.front() == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0)
                found.push_back(name);
        }
        return found;
    }
};

// The listing of the same run left alone, to compare with one that took the
// target's place.
std::string uninterruptedListing() {
    Scene scene;
    const Result r = ledra::test::runChild(cliPath(), scene.args());
    EXPECT_EQ(r.status, 1) << r.err;
    return scene.read("d.jsonl");
}

struct Interrupt {
    const char* seamName;  // as deliverInterrupt takes it
    int status;
    const char* shown;     // as the stderr line names it
};

#ifdef _WIN32
const Interrupt kInterrupts[] = {{"ctrl-c", 130, "Ctrl+C"}, {"ctrl-break", 130, "Ctrl+Break"}, {"close", 129, "console fechado"}};
#else
const Interrupt kInterrupts[] = {{"SIGINT", 130, "SIGINT"}, {"SIGTERM", 143, "SIGTERM"}, {"SIGHUP", 129, "SIGHUP"}};
#endif

// Where the interrupt comes, and whether the listing is in place by then.
struct Point {
    const char* name;
    bool listingReplaced;
};
const Point kPoints[] = {
    {"walk", false},     // the first file's records are about to be read; the listing streams into its temporary file
    {"commit", false},   // the run is over, its listing complete in the temporary file, nothing in place yet
    {"written", true},   // the listing is in place; the report and the summary are not
};

void expectInterrupted(const Scene& scene, const Result& r, const Interrupt& interrupt, const Point& point,
                       const std::string& fullListing) {
    EXPECT_EQ(r.status, interrupt.status) << r.err;
    EXPECT_EQ(scene.leftovers(), std::vector<std::string>{});
    const auto errLines = r.errLines();
    ASSERT_FALSE(errLines.empty());
    EXPECT_EQ(errLines.back(), std::string("qvd-critica: cr\xC3\xADtica interrompida (") + interrupt.shown + ")");
    // Nothing more after the stop: the report is not printed.
    EXPECT_TRUE(r.out.empty()) << "the report went to stdout";
    EXPECT_TRUE(scene.read("r.txt") == scene.old.at("r.txt")) << "the report file was replaced";
    EXPECT_TRUE(scene.read("s.json") == scene.old.at("s.json")) << "the summary was replaced";
    if (point.listingReplaced)
        EXPECT_TRUE(scene.read("d.jsonl") == fullListing) << "the listing in place is not the complete one";
    else
        EXPECT_TRUE(scene.read("d.jsonl") == scene.old.at("d.jsonl")) << "the listing was replaced";
}

TEST(CliInterrupt, EachInterruptAtEachPointLeavesOldOrCompleteFilesAndNoTemporary) {
    if (!Scene().ready) GTEST_SKIP() << "the shipped examples are not built";
    const std::string fullListing = uninterruptedListing();
    ASSERT_NE(fullListing.find("\"regra\""), std::string::npos);
    for (const Point& point : kPoints)
        for (const Interrupt& interrupt : kInterrupts) {
            SCOPED_TRACE(std::string(point.name) + " " + interrupt.seamName);
            Scene scene;
            const SeamVariable seam(std::string(point.name) + ":" + interrupt.seamName);
            const Result r = ledra::test::runChild(cliPath(), scene.args());
            expectInterrupted(scene, r, interrupt, point, fullListing);
        }
}

#ifndef _WIN32

// qvd-critica started with stderr on a pipe, so the test can wait for the
// seam's line before it sends the signal: no timing involved.
class RunningCli {
public:
    RunningCli(const std::vector<std::string>& args, const std::string& stdoutPath) {
        int ends[2];
        if (::pipe(ends) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        std::vector<std::string> argv{cliPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        std::vector<std::string> env = ledra::test::plainLocaleEnvironment();
        std::vector<char*> cenv;
        for (auto& e : env) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, cargv.data(), cenv.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        err_ = ends[0];
    }
    ~RunningCli() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (err_ >= 0) ::close(err_);
    }
    RunningCli(const RunningCli&) = delete;
    RunningCli& operator=(const RunningCli&) = delete;

    // Reads stderr up to the line given; false when stderr ends first.
    bool waitForLine(const std::string& line) {
        for (;;) {
            for (std::size_t nl; (nl = text_.find('\n', scanned_)) != std::string::npos; scanned_ = nl + 1)
                if (text_.compare(scanned_, nl - scanned_, line) == 0) return true;
            if (!readSome()) return false;
        }
    }
    void signal(int signo) const { ::kill(pid_, signo); }
    // The rest of stderr and how the program ended; killed by a signal shows
    // as a negative signal number.
    Result finish() {
        while (readSome()) {
        }
        Result r;
        int ws = 0;
        if (::waitpid(pid_, &ws, 0) == pid_) r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -WTERMSIG(ws);
        pid_ = -1;
        r.err = text_;
        return r;
    }
    bool started() const { return pid_ > 0; }

private:
    bool readSome() {
        char block[4096];
        ssize_t n;
        do n = ::read(err_, block, sizeof block);
        while (n < 0 && errno == EINTR);
        if (n <= 0) return false;
        text_.append(block, static_cast<std::size_t>(n));
        return true;
    }
    pid_t pid_ = -1;
    int err_ = -1;
    std::string text_;
    std::size_t scanned_ = 0;
};

// The signal sent from outside, as a shell's Ctrl-C, a kill or a closed
// terminal sends it, while the command waits at the point: it exits (it is
// not killed) with 128 + the signal, and the folder holds no temporary file.
TEST(CliInterruptPosix, ASignalFromOutsideAtEachPoint) {
    if (!Scene().ready) GTEST_SKIP() << "the shipped examples are not built";
    const std::string fullListing = uninterruptedListing();
    const std::pair<int, Interrupt> signals[] = {{SIGINT, kInterrupts[0]}, {SIGTERM, kInterrupts[1]}, {SIGHUP, kInterrupts[2]}};
    for (const Point& point : kPoints)
        for (const auto& [signo, interrupt] : signals) {
            SCOPED_TRACE(std::string(point.name) + " " + interrupt.seamName);
            Scene scene;
            const SeamVariable seam(point.name);
            RunningCli cli(scene.args(), scene.dir.file("stdout"));
            ASSERT_TRUE(cli.started());
            ASSERT_TRUE(cli.waitForLine(std::string("qvd-critica: teste: ") + point.name)) << cli.finish().err;
            if (!point.listingReplaced) {
                EXPECT_EQ(scene.leftovers().size(), 1u) << "the listing streams into its temporary file";
            }
            cli.signal(signo);
            Result r = cli.finish();
            r.out = scene.read("stdout");
            std::filesystem::remove(scene.dir.path() / "stdout");
            expectInterrupted(scene, r, interrupt, point, fullListing);
        }
}

// A signal the command was started with ignored (nohup, a background job)
// stays ignored: the run goes on until a signal it does take.
TEST(CliInterruptPosix, ASignalIgnoredAtTheStartStaysIgnored) {
    Scene scene;
    if (!scene.ready) GTEST_SKIP() << "the shipped examples are not built";
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGHUP, &ignore, &before);
    const SeamVariable seam("walk");
    RunningCli cli(scene.args(), scene.dir.file("stdout"));
    ::sigaction(SIGHUP, &before, nullptr);
    ASSERT_TRUE(cli.started());
    ASSERT_TRUE(cli.waitForLine("qvd-critica: teste: walk")) << cli.finish().err;
    cli.signal(SIGHUP);
    cli.signal(SIGTERM);
    const Result r = cli.finish();
    EXPECT_EQ(r.status, 143) << r.err;
    EXPECT_EQ(scene.leftovers(), std::vector<std::string>{});
}

#endif

} // namespace
