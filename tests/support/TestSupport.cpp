/*
 * Helpers the tests lean on: scratch folders, reading and splitting text, a recorder of a run's
 * report, and one environment variable set or removed for child processes.
 */
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace ledra::test {

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The counter keeps objects made at the same tick apart; create_directory returns false when
    // the folder already exists, say from another process, and the loop then tries the next
    // number.
    for (;;) {
        auto candidate = std::filesystem::temp_directory_path()
                         / ("qvd-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const {
    if (name.empty()) return (path_ / "").string();
    return (path_ / name).string();
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // A final line end adds no empty line: "a\nb\n" gives two lines, as "a\nb" does. A CR stays in
    // its line.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

void RecordingHost::replaceLine(int index, std::string_view line) {
    if (index < 0 || static_cast<std::size_t>(index) >= lines.size())
        throw std::out_of_range("replaceLine: no line " + std::to_string(index));
    lines[static_cast<std::size_t>(index)] = std::string(line);
}

std::string RecordingHost::text() const {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

// A null value removes the variable on either system.
void SeamVariable::set(const char* value) {
#ifdef _WIN32
    ::SetEnvironmentVariableA("QVD_TEST_INTERRUPT", value);
#else
    if (value) ::setenv("QVD_TEST_INTERRUPT", value, 1);
    else ::unsetenv("QVD_TEST_INTERRUPT");
#endif
}

} // namespace ledra::test
