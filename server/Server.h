#pragma once
// The validation service: HTTP through GNU libmicrohttpd (its epoll loop on a
// thread of its own, its post processor streaming multipart bodies), the runs
// on a bounded pool of workers, each through submission::runSubmission or
// submission::checkReceipt, never a copy of them. The loop never runs a
// validation: a connection whose upload is complete is suspended until its
// run ends on a worker.
#include "base/FormatSettings.h"
#include "server/Limits.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ledra::server {

struct ServerConfig {
    ListenAddress address;
    std::string catalogFolder;  // UTF-8, with its trailing separator
    std::string workFolder;     // UTF-8, already prepared (prepareWorkFolder)
    int workers = 1;
    int queue = 4;
    std::uint64_t maxUpload = std::uint64_t{4} << 30;
    std::uint64_t maxDisk = std::uint64_t{20} << 30;
    std::chrono::seconds keepFor = std::chrono::hours(24);
    FormatSettings formats = FormatSettings::brazilian();
    // One line (UTF-8, no line end) per request and per event of note.
    std::function<void(std::string_view)> log;
};

// The deadlines every request is held to: its headers within kHeaderTime of
// the connection's start (or of the answer before), its body no slower than
// kLeastBodyRate bytes a second over any kBodyWindow.
inline constexpr std::chrono::seconds kHeaderTime{10};
inline constexpr std::chrono::seconds kBodyWindow{10};
inline constexpr std::uint64_t kLeastBodyRate = 64 * 1024;

class Server {
public:
    explicit Server(ServerConfig config);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and starts serving. Throws ledra::Error (Windows-1252) when the
    // address cannot be had.
    void start();
    // The port listened on (the one the system chose for port 0).
    std::uint16_t port() const;
    // Stops accepting, answers the requests under way (their runs end), and
    // stops; every result's folder is then removed.
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace ledra::server
