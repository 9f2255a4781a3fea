#pragma once
// The service's counters, in the Prometheus text format for GET /metricas:
// runs by verdict, records read, receipts checked, refusals by status, the
// runs' durations, and the gauges of work under way and of the disk.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace ledra::server {

class Admission;
class DiskBudget;

class Metrics {
public:
    // A run's exit status (0 clean, 1 findings, 3 error) and what it read.
    void runEnded(int status, std::int64_t records, double seconds);
    void conferenceEnded(bool same);
    // Every answer of status 400 and above.
    void refused(int status);
    void request() { requests_.fetch_add(1, std::memory_order_relaxed); }

    std::string text(const Admission& admission, const DiskBudget& disk) const;

    // The upper bounds of the duration histogram's buckets, in seconds.
    static constexpr std::array<double, 10> kBuckets{0.01, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30};

private:
    mutable std::mutex m_;
    std::uint64_t clean_ = 0, findings_ = 0, errors_ = 0;
    std::uint64_t records_ = 0;
    std::uint64_t same_ = 0, different_ = 0;
    std::array<std::uint64_t, kBuckets.size()> buckets_{};
    std::uint64_t durationCount_ = 0;
    double durationSum_ = 0;
    std::array<std::uint64_t, 600> byStatus_{};
    std::atomic<std::uint64_t> requests_{0};
};

} // namespace ledra::server
