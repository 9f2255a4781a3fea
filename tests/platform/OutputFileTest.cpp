// Output files: written in full or not at all, whatever fails on the way; the
// identity of files whatever their spelling, and which output would write
// over a file read or another output. Built for POSIX and Windows.
#include "platform/FileIdentity.h"
#include "platform/OutputClash.h"
#include "platform/OutputFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ledra::platform::fileIdentity;
using ledra::platform::firstOutputClash;
using ledra::platform::OutputClash;
using ledra::platform::OutputFile;
using ledra::platform::outputTarget;
using ledra::platform::sameFile;
using ledra::platform::writeWholeFile;
namespace hooks = ledra::platform::testing;

namespace {

// A scratch directory for one test. Its destructor runs even when an ASSERT returns early, so
// neither the files nor a write fault outlives the test.
struct Folder {
    fs::path path;
    Folder() {
        std::random_device rd;
        // create_directories() accepts a folder that already exists without an error, so the two
        // random numbers in the name are what keeps runs side by side apart.
        path = fs::temp_directory_path() / ("qvd-output-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~Folder() {
        // The write limits live outside the Folder and the OutputFile. Cleared here, a limit set
        // in one test or loop round does not reach the next.
        hooks::clearOutputWriteFaults();
        std::error_code ec;
        // The error_code form does not report a failed removal by throwing; an exception leaving a
        // destructor would end the whole test program.
        fs::remove_all(path, ec);
    }
    // UTF-8, as the program's paths are.
    std::string file(const std::string& name) const {
        // Going through char8_t makes the path library take the bytes as UTF-8 on both systems. A
        // plain std::string would be read in the local code page on Windows, and an accented name
        // would become another one.
        const auto u8 = (path / fs::path(std::u8string(name.begin(), name.end()))).u8string();
        return std::string(u8.begin(), u8.end());
    }
    // The way back from file(): the UTF-8 text becomes a path again for the standard library's own
    // calls.
    static fs::path native(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
    void put(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file before the next line looks at it.
        std::ofstream(native(file(name)), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(native(file(name)), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        // A file that cannot be opened reads as an empty string, so a comparison with non-empty
        // text also fails when the file is gone.
        return s.str();
    }
    // Names in the folder, so a temporary left behind shows.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path)) {
            const auto u8 = e.path().filename().u8string();
            out.emplace_back(u8.begin(), u8.end());
        }
        // The directory iterator promises no order, and the tests compare whole lists.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Gives the message of the std::exception that f throws, or an empty string when f returns
// normally. An empty result fails the prefix checks below, so an error that never came is noticed
// too.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(OutputFile, ReplacesTheTargetOnlyWhenCommitted) {
    Folder dir;
    dir.put("r.txt", "old report");
    const std::string target = dir.file("r.txt");
    {
        OutputFile f(target);
        f.write("new ");
        // The flush pushes the text out of the stream's buffer, so the old report read next did
        // not survive merely because the new bytes were still in memory. write() and stream() feed
        // the same output in call order: "new " and then "report".
        f.stream() << "report" << std::flush;
        EXPECT_EQ(dir.read("r.txt"), "old report") << "the target changes only at the commit";
        f.commit();
    }
    EXPECT_EQ(dir.read("r.txt"), "new report");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"r.txt"});

    // Dropped without a commit, or discarded: the old file stays, no temporary is left.
    {
        OutputFile f(target);
        // With neither commit() nor discard(), the end of the block leaves the clean-up to the
        // destructor alone.
        f.stream() << std::string(200000, 'x');
    }
    {
        OutputFile f(target);
        f.write("y");
        f.discard();
    }
    EXPECT_EQ(dir.read("r.txt"), "new report");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"r.txt"});

    // A new name with an accent; an empty file is still a file.
    writeWholeFile(dir.file("relat\xC3\xB3rio.txt"), "");
    EXPECT_TRUE(fs::exists(Folder::native(dir.file("relat\xC3\xB3rio.txt"))));
}

// A full disk at every point of the writing: at the first byte, inside the
// stream's buffer, and past it. The previous file is untouched, no temporary
// is left, and the error names the file and the system's reason.
TEST(OutputFile, AFullDiskLeavesThePreviousFileAsItWas) {
    // Each limit is below the 200000 bytes written, so every round must fail: 70000 runs out
    // inside the first block of 100000, and 199999 lets everything through but the last byte.
    for (const std::uint64_t after : {0ull, 10ull, 70000ull, 199999ull}) {
        SCOPED_TRACE(after);
        Folder dir;
        dir.put("r.json", "previous");
        const std::string target = dir.file("r.json");
        // The limit is tied to the target's path and stays in force after the first failure, which
        // is why writeWholeFile() below meets the same error.
        hooks::failOutputWritesAfter(target, after);
        OutputFile f(target);
        f.stream() << std::string(100000, 'a');
        f.stream() << std::string(100000, 'b');
        // Only the commit is wrapped. An exception from the two insertions above would fail the
        // test, so a write error has to wait and come out here.
        const std::string error = errorOf([&] { f.commit(); });
        // rfind() with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(error.rfind("Cannot write file \"" + target + "\". ", 0), 0u) << error;
        EXPECT_GT(error.size(), ("Cannot write file \"" + target + "\". ").size()) << "the system's reason";
        EXPECT_EQ(dir.read("r.json"), "previous");
        // f is still alive here, so the failed commit itself must have removed the temporary, not
        // the destructor.
        EXPECT_EQ(dir.names(), std::vector<std::string>{"r.json"});

        // The same through write() and the whole-file helper.
        EXPECT_EQ(errorOf([&] { writeWholeFile(target, std::string(200000, 'c')); }), error);
        EXPECT_EQ(dir.read("r.json"), "previous");
        EXPECT_EQ(dir.names(), std::vector<std::string>{"r.json"});
    }
    // A file within the limit is written.
    Folder dir;
    // The limit is inclusive: with 5 bytes allowed, the 5 of "12345" fit exactly.
    hooks::failOutputWritesAfter(dir.file("s.txt"), 5);
    writeWholeFile(dir.file("s.txt"), "12345");
    EXPECT_EQ(dir.read("s.txt"), "12345");
}

TEST(OutputFile, AFileThatCannotBeCreatedNamesTheFileAndTheReason) {
    Folder dir;
    fs::create_directory(dir.path / "folder");
    // Two ways to fail at creation: the parent folder does not exist, or the name already belongs
    // to a folder.
    for (const std::string& target : {dir.file("no such folder/r.txt"), dir.file("folder")}) {
        SCOPED_TRACE(target);
        // Nothing is written or committed, so the error has to come from the constructor. Its text
        // says "create", where a later failure says "write".
        const std::string error = errorOf([&] { OutputFile f(target); });
        const std::string head = "Cannot create file \"" + target + "\". ";
        EXPECT_EQ(error.rfind(head, 0), 0u) << error;
        EXPECT_GT(error.size(), head.size()) << "the system's reason";
    }
    EXPECT_TRUE(fs::is_directory(dir.path / "folder"));
}

#ifndef _WIN32
TEST(OutputFile, ALinkIsWrittenThroughAndADeviceInPlace) {
    Folder dir;
    dir.put("real.txt", "old");
    fs::create_symlink(dir.path / "real.txt", dir.path / "link.txt");
    writeWholeFile(dir.file("link.txt"), "new");
    // Renaming a temporary over the link would leave a regular file in its place and real.txt
    // unchanged. The link must survive and the file behind it must change.
    EXPECT_TRUE(fs::is_symlink(dir.path / "link.txt"));
    EXPECT_EQ(dir.read("real.txt"), "new");
    writeWholeFile("/dev/null", "nothing");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // Writes to /dev/full fail as on a full disk, but not every POSIX system has that device.
    if (fs::exists("/dev/full")) {
        const std::string error = errorOf([] { writeWholeFile("/dev/full", "x"); });
        EXPECT_EQ(error.rfind("Cannot write file \"/dev/full\". ", 0), 0u) << error;
    }
}
#endif

TEST(FileIdentity, SameFileWhateverTheSpelling) {
    Folder dir;
    dir.put("a.dbf", "a");
    dir.put("b.dbf", "b");
    // The folder must exist, because POSIX looks up "sub" before it follows the "..".
    fs::create_directory(dir.path / "sub");
    const std::string a = dir.file("a.dbf");
    EXPECT_TRUE(sameFile(a, dir.file("sub/../a.dbf")));
    EXPECT_TRUE(sameFile(a, a));
    EXPECT_FALSE(sameFile(a, dir.file("b.dbf")));
    // A missing file has no identity, so it is not the same file even as itself under the same
    // spelling.
    EXPECT_FALSE(sameFile(dir.file("missing"), dir.file("missing")));
    EXPECT_FALSE(fileIdentity(dir.file("missing")));
    ASSERT_TRUE(fileIdentity(a));
#ifndef _WIN32
    fs::create_symlink(dir.path / "a.dbf", dir.path / "link.dbf");
    // A hard link is a second name with no link to resolve, so comparing resolved paths would not
    // find the match.
    fs::create_hard_link(dir.path / "a.dbf", dir.path / "hard.dbf");
    EXPECT_TRUE(sameFile(a, dir.file("link.dbf")));
    EXPECT_TRUE(sameFile(a, dir.file("hard.dbf")));
#else
    EXPECT_TRUE(sameFile(a, dir.file("A.DBF")));
#endif
}

TEST(FileIdentity, OutputTargetsMeetWhenOneWouldWriteOverTheOther) {
    Folder dir;
    dir.put("a.txt", "a");
    fs::create_directory(dir.path / "sub");
    const auto existing = outputTarget(dir.file("a.txt"));
    // An ASSERT, as existing is dereferenced further down.
    ASSERT_TRUE(existing);
    EXPECT_EQ(existing, outputTarget(dir.file("sub/../a.txt")));
    // Not there yet: the same folder and name, however the folder is spelled.
    const auto fresh = outputTarget(dir.file("new.txt"));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh, outputTarget(dir.file("sub/../new.txt")));
    EXPECT_NE(fresh, outputTarget(dir.file("sub/new.txt")));
    EXPECT_NE(fresh, outputTarget(dir.file("other.txt")));
    EXPECT_NE(fresh, existing);
#ifdef _WIN32
    EXPECT_EQ(fresh, outputTarget(dir.file("NEW.TXT")));
#endif
    // No folder to write into: it meets nothing.
    EXPECT_FALSE(outputTarget(dir.file("no such folder/x.txt")));
    EXPECT_FALSE(existing->special);
#ifndef _WIN32
    // Marks a target that several outputs may share; the null device given twice is no clash in
    // the table below.
    EXPECT_TRUE(outputTarget("/dev/null")->special);
#endif
}

// The one rule behind the command line's refusal and the window's exports:
// the outputs in their order against the files read (two inputs, a
// catalogue file, one not there) and the outputs before them.
TEST(OutputClash, TheFirstOutputThatWouldWriteOverAFileReadOrAnEarlierOutput) {
    Folder dir;
    for (const char* name : {"AT.DBF", "SA.DBF", "tabelas.dbf", "old.txt"}) dir.put(name, name);
    fs::create_directory(dir.path / "sub");
    fs::create_hard_link(dir.path / "AT.DBF", dir.path / "hard.DBF");
#ifdef _WIN32
    const std::string nullDevice = "NUL";
#else
    const std::string nullDevice = "/dev/null";
    fs::create_symlink(dir.path / "SA.DBF", dir.path / "link.DBF");
#endif
    // The order counts: a clash names a file read by its place here, so SA.DBF is 1. The missing
    // file keeps its place with an empty identity.
    const std::vector<std::string> read = {"AT.DBF", "SA.DBF", "tabelas.dbf", "missing.dbf"};
    // The flag tells which list the last index points into: true for the files read, false for the
    // earlier outputs.
    const auto overRead = [](std::size_t output, std::size_t file) { return OutputClash{output, true, file}; };
    const auto overOutput = [](std::size_t output, std::size_t earlier) { return OutputClash{output, false, earlier}; };
    struct Case {
        const char* what;
        std::vector<std::string> outputs;  // in the folder; "NULL" the null device
        std::optional<OutputClash> clash;
    };
    // Outputs are taken in order, and the first one with a clash ends the search. In old, new,
    // SA.DBF, old, output 2 meets file read 1 before output 3 could meet output 0, hence
    // overRead(2, 1). In new, new, AT.DBF the repeated output comes first, hence overOutput(1, 0).
    std::vector<Case> cases = {
        {"an input by its name", {"AT.DBF"}, overRead(0, 0)},
        {"an input spelled another way", {"sub/../SA.DBF"}, overRead(0, 1)},
        {"a hard link to an input", {"hard.DBF"}, overRead(0, 0)},
        {"a catalogue file", {"tabelas.dbf"}, overRead(0, 2)},
        {"a file no one reads", {"old.txt"}, std::nullopt},
        {"a new file", {"new.txt"}, std::nullopt},
        {"where a file read is missing", {"missing.dbf"}, std::nullopt},
        {"nowhere to write", {"no-folder/x.txt", "no-folder/x.txt"}, std::nullopt},
        {"a new file twice", {"new.txt", "sub/../new.txt"}, overOutput(1, 0)},
        {"an existing file twice", {"old.txt", "old.txt"}, overOutput(1, 0)},
        {"distinct files", {"old.txt", "new.txt", "sub/new.txt"}, std::nullopt},
        {"the null device twice", {"NULL", "NULL"}, std::nullopt},
        {"the first clash in the outputs' order", {"old.txt", "new.txt", "SA.DBF", "old.txt"}, overRead(2, 1)},
        {"an output before a file read", {"new.txt", "new.txt", "AT.DBF"}, overOutput(1, 0)},
#ifdef _WIN32
        {"a name in other case", {"at.dbf"}, overRead(0, 0)},
        {"new names in other case", {"New.txt", "NEW.TXT"}, overOutput(1, 0)},
#else
        {"a symbolic link to an input", {"link.DBF"}, overRead(0, 1)},
        {"new names in other case", {"New.txt", "NEW.TXT"}, std::nullopt},
#endif
    };
    std::vector<std::optional<ledra::platform::FileIdentity>> identities;
    for (const auto& name : read) identities.push_back(fileIdentity(dir.file(name)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::optional<ledra::platform::OutputTarget>> outputs;
        // Only targets are worked out and nothing is written, so new.txt stays absent through all
        // cases and is matched by folder and name.
        for (const auto& name : c.outputs) outputs.push_back(outputTarget(name == "NULL" ? nullDevice : dir.file(name)));
        EXPECT_EQ(firstOutputClash(outputs, identities), c.clash);
    }
}
