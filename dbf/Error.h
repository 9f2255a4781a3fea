#pragma once
// A failure carries the text the user is shown, in Windows-1252 bytes.
#include <stdexcept>
#include <string>

namespace ledra {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace ledra
