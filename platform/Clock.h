#pragma once
#include "base/FormatSettings.h"

namespace ledra::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // The local date and time.
    virtual DateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    DateTime now() const override;
};

// A clock that always answers the same moment; for tests.
class FixedClock final : public Clock {
public:
    explicit FixedClock(DateTime t) : t_(t) {}
    DateTime now() const override { return t_; }
    void set(DateTime t) { t_ = t; }

private:
    DateTime t_;
};

} // namespace ledra::platform
