#pragma once
// One signed 32-bit count of seconds: the base of durations and instants.

#include <cstdint>

namespace Zarvel {

class TimeBase {
public:
    TimeBase() = default;
    explicit TimeBase(std::int32_t value) : value_(value) {}
    TimeBase(const TimeBase&) = default;
    TimeBase& operator=(const TimeBase&) = default;
    virtual ~TimeBase() { value_ = 0; }

    std::int32_t value() const { return value_; }
    void setValue(std::int32_t value) { value_ = value; }

protected:
    std::int32_t value_ = 0;
};

} // namespace Zarvel
