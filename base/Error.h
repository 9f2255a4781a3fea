#pragma once
// A failure carries the text the user is shown, in Windows-1252 bytes, and
// apart from it, when the operating system gave one, the system's own reason
// (an errno text, a Windows message). The text stays exactly as the program
// words it, so callers that match it keep working; front ends show the
// reason beside it.
#include <stdexcept>
#include <string>

namespace ledra {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message), reason_("") {}
    Error(const std::string& message, const std::string& reason)
        : std::runtime_error(message), reason_(reason) {}

    // The system's reason in Windows-1252; empty when there is none.
    const char* reason() const noexcept { return reason_.what(); }
    bool hasReason() const noexcept { return *reason_.what() != '\0'; }

private:
    // A runtime_error, so copying the exception cannot throw.
    std::runtime_error reason_;
};

// The reason of any exception: the system's one for an Error, else none.
inline std::string reasonOf(const std::exception& e) {
    const auto* err = dynamic_cast<const Error*>(&e);
    return err ? std::string(err->reason()) : std::string();
}

} // namespace ledra
