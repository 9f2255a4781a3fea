#pragma once
// How a validation run talks to the world: the report sink, the progress bar
// and the modal message box. Implemented by the window, by the command line
// and by a recorder in tests. All texts are Windows-1252 bytes.
#include <string_view>

namespace ledra::validation {

class RunHost {
public:
    virtual ~RunHost() = default;
    // Report sink: lines are numbered from 0.
    virtual void clearReport() = 0;
    virtual void appendLine(std::string_view line) = 0;
    virtual void replaceLine(int index, std::string_view line) = 0;
    // Progress bar position, 0 to 100.
    virtual void setProgress(int position) = 0;
    // Modal message box: returns once the user has closed it.
    virtual void showMessage(std::string_view text) = 0;
};

// A host that keeps and shows nothing: for a run, or a record judged again,
// whose lines and boxes are said elsewhere or not at all.
class SilentHost final : public RunHost {
public:
    void clearReport() override {}
    void appendLine(std::string_view) override {}
    void replaceLine(int, std::string_view) override {}
    void setProgress(int) override {}
    void showMessage(std::string_view) override {}
};

} // namespace ledra::validation
