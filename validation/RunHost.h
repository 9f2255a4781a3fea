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

} // namespace ledra::validation
