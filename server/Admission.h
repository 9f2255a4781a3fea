#pragma once
// The service's bounds on work, as plain counts the server asks before it
// takes on more: runs at once and waiting, and the bytes of its working
// folder. Both are shared between the HTTP thread and the workers.
#include <cstdint>
#include <mutex>

namespace ledra::server {

// Runs: `workers` at once and up to `queue` more waiting their turn. A run
// is admitted (counted waiting) or refused; it then starts (waiting to
// running) and ends.
class Admission {
public:
    Admission(int workers, int queue) : workers_(workers), queue_(queue) {}

    // Whether one more run has room, counted waiting if so.
    bool admit();
    // Whether there is room right now, counting nothing: an upload is refused
    // before its first byte when a run after it could not be taken anyway.
    bool hasRoom() const;
    void start();
    void end();

    int running() const;
    int waiting() const;
    int workers() const { return workers_; }
    int queue() const { return queue_; }

private:
    const int workers_, queue_;
    mutable std::mutex m_;
    int running_ = 0, waiting_ = 0;
};

// The bytes the server keeps in its working folder (uploads as they stream
// in, then a result's outputs until it expires) against a ceiling: what
// passes it is refused, what is already kept is counted until released.
class DiskBudget {
public:
    explicit DiskBudget(std::uint64_t most) : most_(most) {}
    // Counts n more bytes if they fit under the ceiling; false (nothing
    // counted) if not.
    bool reserve(std::uint64_t n);
    // Counts bytes already on the disk (a run's outputs), past the ceiling
    // if need be: they are there either way.
    void add(std::uint64_t n);
    void release(std::uint64_t n);
    // Whether anything more fits: new uploads are refused once not.
    bool full() const;
    std::uint64_t used() const;
    std::uint64_t most() const { return most_; }

private:
    const std::uint64_t most_;
    mutable std::mutex m_;
    std::uint64_t used_ = 0;
};

} // namespace ledra::server
