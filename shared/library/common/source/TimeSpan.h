#pragma once
// A duration in seconds.

#include "TimeBase.h"

namespace Zarvel {

class TimeSpan : public TimeBase {
public:
    TimeSpan() = default;
    explicit TimeSpan(std::int32_t seconds) : TimeBase(seconds) {}

    // Days -24855 to 24855, hours 0-23, minutes and seconds 0-59; anything else throws
    // TimeException (TM_DAYS, TM_HOURS, TM_MINUTES, TM_SECONDS, checked in that order).
    void set(int days, int hours, int minutes, int seconds);
};

} // namespace Zarvel
