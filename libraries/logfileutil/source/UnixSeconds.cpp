/*
 * Shifts times between the two epochs with overflow-checked built-ins, whose flag and result pass
 * through one helper that picks the limit.
 */
#include "UnixSeconds.h"

#include "DateTime.h"

#include <limits>

namespace Zarvel {

namespace {

const auto unixEpoch = static_cast<std::int64_t>(ZarvelCorelib::DateTime::unixEpoch);

// A meta time comes from a file: values at the ends of the range saturate instead of
// overflowing.
std::int64_t saturated(bool overflowed, std::int64_t value, bool towardsMaximum) {
    if (!overflowed)
        return value;
    return towardsMaximum ? std::numeric_limits<std::int64_t>::max()
                          : std::numeric_limits<std::int64_t>::min();
}

} // namespace

std::int64_t unixSecondsOf(std::int64_t dateTimeMilliseconds) {
    std::int64_t difference = 0;
    const bool overflowed = __builtin_sub_overflow(dateTimeMilliseconds, unixEpoch, &difference);
    // The epoch is positive, so the subtraction can only overflow downwards; the minimum is then
    // divided like any difference.
    return saturated(overflowed, difference, false) / 1000;
}

std::int64_t dateTimeMillisecondsOf(std::int64_t unixSeconds) {
    std::int64_t milliseconds = 0;
    bool overflowed = __builtin_mul_overflow(unixSeconds, 1000, &milliseconds);
    // An overflowed product takes the sign of the seconds.
    milliseconds = saturated(overflowed, milliseconds, unixSeconds > 0);
    std::int64_t sum = 0;
    overflowed = __builtin_add_overflow(milliseconds, unixEpoch, &sum);
    // Only upward overflow is possible here, as after a product held at the maximum.
    return saturated(overflowed, sum, true);
}

} // namespace Zarvel
