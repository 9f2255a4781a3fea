/*
 * Keeps the counts of runs and of disk bytes, testing and changing each under its object's mutex
 * so that two threads cannot both take the last place. A run passes through admit(), start() and
 * end() in that order; hasRoom() and full() reserve nothing, so their answer may be stale at once.
 */
#include "server/Admission.h"

namespace ledra::server {

bool Admission::admit() {
    std::lock_guard lock(m_);
    // A free worker takes the run at once; the queue holds the rest.
    if (running_ + waiting_ >= workers_ + queue_) return false;
    ++waiting_;
    return true;
}

bool Admission::hasRoom() const {
    std::lock_guard lock(m_);
    return running_ + waiting_ < workers_ + queue_;
}

void Admission::start() {
    std::lock_guard lock(m_);
    if (waiting_ > 0) --waiting_;
    ++running_;
}

void Admission::end() {
    std::lock_guard lock(m_);
    if (running_ > 0) --running_;
}

int Admission::running() const {
    std::lock_guard lock(m_);
    return running_;
}

int Admission::waiting() const {
    std::lock_guard lock(m_);
    return waiting_;
}

bool DiskBudget::reserve(std::uint64_t n) {
    std::lock_guard lock(m_);
    // add() can carry used_ past most_, so that is tested first: most_ - used_ would wrap. With
    // most_ 100 and used_ 90, 20 is refused because 20 > 10.
    if (used_ > most_ || n > most_ - used_) return false;
    used_ += n;
    return true;
}

void DiskBudget::add(std::uint64_t n) {
    std::lock_guard lock(m_);
    used_ += n;
}

void DiskBudget::release(std::uint64_t n) {
    std::lock_guard lock(m_);
    // Stops at zero instead of wrapping.
    used_ = n > used_ ? 0 : used_ - n;
}

bool DiskBudget::full() const {
    std::lock_guard lock(m_);
    return used_ >= most_;
}

std::uint64_t DiskBudget::used() const {
    std::lock_guard lock(m_);
    return used_;
}

} // namespace ledra::server
