#pragma once
// Shared test helpers: a temporary folder and a recorder of what a run writes.
#include "validation/RunHost.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ledra::test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // path()/name as a string, with a trailing separator when name is empty.
    std::string file(const std::string& name) const;
    std::string folder() const { return file(""); }

private:
    std::filesystem::path path_;
};

// Reads a whole file; empty when it cannot.
std::string readFile(const std::filesystem::path& path);

// A text's lines, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

// The interrupt seam's variable (QVD_TEST_INTERRUPT), for the children
// started while it lives.
class SeamVariable {
public:
    explicit SeamVariable(const std::string& value) { set(value.c_str()); }
    ~SeamVariable() { set(nullptr); }
    SeamVariable(const SeamVariable&) = delete;
    SeamVariable& operator=(const SeamVariable&) = delete;

private:
    static void set(const char* value);
};

// Records what the run sends to its host.
class RecordingHost : public validation::RunHost {
public:
    std::vector<std::string> lines;
    std::vector<int> progress;      // every position set, in order
    std::vector<std::string> messages;
    int clears = 0;

    void clearReport() override { lines.clear(); ++clears; }
    void appendLine(std::string_view line) override { lines.emplace_back(line); }
    void replaceLine(int index, std::string_view line) override;
    void setProgress(int position) override { progress.push_back(position); }
    void showMessage(std::string_view text) override { messages.emplace_back(text); }

    // The report as one text, lines joined with '\n'.
    std::string text() const;
};

} // namespace ledra::test
