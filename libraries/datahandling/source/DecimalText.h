#pragma once
// The numbers of a data-log record in decimal, as std::to_chars writes them (no leading
// zeros, a minus sign before a negative value). The millisecond times have thirteen digits
// and are written once per record: those are made in fewer dependent steps.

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

// Writes the digits of value at out; the end of what was written.
inline char* put(char* out, std::uint64_t value) {
    constexpr std::uint64_t tenToTheEight = 100000000;
    if (value < tenToTheEight || value >= tenToTheEight * tenToTheEight)
        return std::to_chars(out, out + maximumDigits, value).ptr;
    // The leading digits (up to eight), then the last eight from two independent halves.
    out = std::to_chars(out, out + 8, static_cast<std::uint32_t>(value / tenToTheEight)).ptr;
    const auto low = static_cast<std::uint32_t>(value % tenToTheEight);
    putFour(out, low / 10000);
    putFour(out + 4, low % 10000);
    return out + 8;
}

inline char* put(char* out, std::int32_t value) {
    return std::to_chars(out, out + maximumInt32Digits, value).ptr;
}

} // namespace DecimalText

} // namespace ZarvelCorelib
