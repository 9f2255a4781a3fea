/*
 * Holds one read fault and one file change for the whole process, in a single state behind a
 * mutex. The setters arm them, the watch functions match a path by its ending, and the fire
 * functions decide by offset. Those check no path, so a reader must ask the watch functions first.
 */
#include "platform/ReadOnlyFile.h"

#include <mutex>

namespace ledra::platform {

namespace {

struct FaultState {
    std::mutex lock;
    bool set = false;
    ReadFault fault;
    bool changeSet = false;
    ReadChange change;
};

bool endsWith(const std::string& text, const std::string& tail) {
    // The size test comes first, since the subtraction would wrap for a longer tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

FaultState& state() {
    static FaultState s;
    return s;
}

} // namespace

void setReadFault(const ReadFault& fault) {
    FaultState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.fault = fault;
    s.set = true;
}

void clearReadFault() {
    FaultState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.set = false;
}

void setReadChange(ReadChange change) {
    FaultState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.change = std::move(change);
    s.changeSet = true;
}

void clearReadChange() {
    FaultState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.changeSet = false;
    s.change = {};
}

namespace detail {

bool readFaultWatches(const std::string& pathText) {
    FaultState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.set && endsWith(pathText, s.fault.fileName);
}

bool readChangeWatches(const std::string& pathText) {
    FaultState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.changeSet && endsWith(pathText, s.change.fileName);
}

void readChangeFires(std::uint64_t offset) {
    std::function<void()> change;
    {
        FaultState& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.changeSet || offset < s.change.fromOffset) return;
        // Taken and disarmed under the lock before it runs, so reads made by the change itself or
        // by another thread cannot fire it again.
        change = std::move(s.change.change);
        s.changeSet = false;
    }
    // Outside the lock: the change opens and writes files of its own.
    if (change) change();
}

bool readFaultFires(std::uint64_t offset, std::size_t n, int& code) {
    FaultState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.set || s.fault.times == 0) return false;
    // The end of the read counts, not its start: with fromOffset 100, 100 bytes at 0 pass and 101
    // bytes fail.
    if (offset + n <= s.fault.fromOffset) return false;
    if (s.fault.times > 0) --s.fault.times;
    code = s.fault.code;
    return true;
}

} // namespace detail

} // namespace ledra::platform
