#pragma once
// Integer helpers of the date and zone code: floor division for values below zero, and
// additions that stop at the limits of 64 bits instead of wrapping.

#include <cstdint>
#include <limits>

namespace ZarvelCorelib {
namespace TimeArithmetic {

// Division and remainder rounded towards minus infinity (divisor > 0).
inline int64_t floorDiv(int64_t value, int64_t divisor) {
    int64_t quotient = value / divisor;
    return (value % divisor < 0) ? quotient - 1 : quotient;
}
inline int64_t floorMod(int64_t value, int64_t divisor) {
    int64_t rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

inline int64_t add(int64_t a, int64_t b) {
    int64_t result;
    if (__builtin_add_overflow(a, b, &result)) {
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    return result;
}
inline int64_t subtract(int64_t a, int64_t b) {
    int64_t result;
    if (__builtin_sub_overflow(a, b, &result)) {
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    return result;
}

inline int64_t multiply(int64_t a, int64_t b) {
    int64_t result;
    if (__builtin_mul_overflow(a, b, &result)) {
        return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    return result;
}

// An instant as a signed value (at most the largest signed value) and back (at least 0).
inline int64_t toSigned(uint64_t value) {
    return value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
               ? std::numeric_limits<int64_t>::max()
               : static_cast<int64_t>(value);
}
inline uint64_t toUnsigned(int64_t value) {
    return value < 0 ? 0 : static_cast<uint64_t>(value);
}

// Brings value into [0, base) and carries the whole multiples of base into higher; false
// when higher would leave the 64-bit range.
inline bool carry(int64_t& value, int64_t& higher, int64_t base) {
    int64_t quotient = floorDiv(value, base);
    value -= quotient * base;
    return !__builtin_add_overflow(higher, quotient, &higher);
}

} // namespace TimeArithmetic
} // namespace ZarvelCorelib
