#pragma once
// qvd-servidor's command line: one table of options gives both the parsing
// and --help.
#include "server/Limits.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ledra::server {

class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& utf8) : std::runtime_error(utf8) {}
};

struct ServerOptions {
    ListenAddress address{"127.0.0.1", 8080};
    std::optional<std::string> catalogFolder;  // default: the executable's folder
    int workers = 0;                           // 0: the processors this process may use
    std::optional<int> queue;                  // default: four times the workers
    std::uint64_t maxUpload = std::uint64_t{4} << 30;
    std::chrono::seconds keepFor = std::chrono::hours(24);
    std::optional<std::string> workFolder;     // default: defaultWorkFolder()
    std::uint64_t maxDisk = std::uint64_t{20} << 30;
    bool help = false;
    bool version = false;
};

// Throws UsageError (UTF-8) naming the option and what is wrong with it.
ServerOptions parseServerOptions(const std::vector<std::string>& args);
std::string serverHelpText();

// The processors this process may run on (sched_getaffinity), at least 1.
int usableProcessors();

// $XDG_RUNTIME_DIR/qvd-servidor when the session has a runtime folder, else
// /tmp/qvd-servidor-<uid>.
std::string defaultWorkFolder();

} // namespace ledra::server
