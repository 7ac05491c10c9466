#pragma once
// The numbers of a data-log record in decimal, as std::to_chars writes them (no leading
// zeros, a minus sign before a negative value). Every record has some: they are written in
// groups of four digits from a table, without the length count of std::to_chars.

#include <charconv>
#include <cstdint>
#include <cstring>

namespace ZarvelCorelib {

namespace DecimalText {

// The most characters that put writes for each type.
constexpr std::size_t maximumDigits = 20;
constexpr std::size_t maximumInt32Digits = 11;

// The two digits of each number below 100.
inline constexpr char digitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Exactly four digits of a number below 10000.
inline void putFour(char* out, std::uint32_t value) {
    std::memcpy(out, digitPairs + 2 * (value / 100), 2);
    std::memcpy(out + 2, digitPairs + 2 * (value % 100), 2);
}

// The digits of a number below 10000, without leading zeros (one digit for 0).
inline char* putUpToFour(char* out, std::uint32_t value) {
    if (value < 10) {
        *out = static_cast<char>('0' + value);
        return out + 1;
    }
    if (value < 100) {
        std::memcpy(out, digitPairs + 2 * value, 2);
        return out + 2;
    }
    if (value < 1000) {
        *out = static_cast<char>('0' + value / 100);
        std::memcpy(out + 1, digitPairs + 2 * (value % 100), 2);
        return out + 3;
    }
    putFour(out, value);
    return out + 4;
}

// The digits of a number below 10^16 in groups of four from independent parts.
inline char* putBelowTenToTheSixteen(char* out, std::uint64_t value) {
    constexpr std::uint64_t tenToTheEight = 100000000;
    const auto high = static_cast<std::uint32_t>(value / tenToTheEight);
    const auto low = static_cast<std::uint32_t>(value % tenToTheEight);
    if (high == 0) {
        if (low < 10000)
            return putUpToFour(out, low);
        out = putUpToFour(out, low / 10000);
    } else {
        if (high < 10000) {
            out = putUpToFour(out, high);
        } else {
            out = putUpToFour(out, high / 10000);
            putFour(out, high % 10000);
            out += 4;
        }
        putFour(out, low / 10000);
        out += 4;
    }
    putFour(out, low % 10000);
    return out + 4;
}

// Writes the digits of value at out; the end of what was written.
inline char* put(char* out, std::uint64_t value) {
    constexpr std::uint64_t tenToTheSixteen = 10000000000000000ULL;
    if (value >= tenToTheSixteen)
        return std::to_chars(out, out + maximumDigits, value).ptr;
    return putBelowTenToTheSixteen(out, value);
}

// The digits of a 32-bit number in groups of four, from 32-bit parts.
inline char* putThirtyTwoBits(char* out, std::uint32_t value) {
    constexpr std::uint32_t tenToTheEight = 100000000;
    if (value < 10000)
        return putUpToFour(out, value);
    if (value < tenToTheEight) {
        out = putUpToFour(out, value / 10000);
    } else {
        out = putUpToFour(out, value / tenToTheEight);
        putFour(out, value % tenToTheEight / 10000);
        out += 4;
    }
    putFour(out, value % 10000);
    return out + 4;
}

inline char* put(char* out, std::int32_t value) {
    if (value < 0)
        *out++ = '-';
    // The magnitude, also of the least value.
    const std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    return putThirtyTwoBits(out, magnitude);
}

} // namespace DecimalText

} // namespace ZarvelCorelib
