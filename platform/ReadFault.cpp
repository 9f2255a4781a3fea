/*
 * Holds one read fault for the whole process behind a mutex: opening a file asks whether its path
 * is watched, and reads of a watched file ask whether to fail.
 */
#include "platform/ReadOnlyFile.h"

#include <mutex>

namespace ledra::platform {

namespace {

struct FaultState {
    std::mutex lock;
    bool set = false;
    ReadFault fault;
};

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

namespace detail {

bool readFaultWatches(const std::string& pathText) {
    FaultState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.set) return false;
    const std::string& name = s.fault.fileName;
    // An empty fileName matches every path.
    return pathText.size() >= name.size()
           && pathText.compare(pathText.size() - name.size(), name.size(), name) == 0;
}

bool readFaultFires(std::uint64_t offset, std::size_t n, int& code) {
    FaultState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.set || s.fault.times == 0) return false;
    // With fromOffset 100, 50 bytes at offset 50 pass, while 51 reach byte 100 and fail.
    if (offset + n <= s.fault.fromOffset) return false;
    // A negative count is left alone and so never runs out.
    if (s.fault.times > 0) --s.fault.times;
    code = s.fault.code;
    return true;
}

} // namespace detail

} // namespace ledra::platform
