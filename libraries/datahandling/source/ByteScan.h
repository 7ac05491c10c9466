#pragma once
// Whether a text holds one of two bytes, looked at eight bytes at a time: the field values
// of every record written are checked for the separator and the escape character.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ZarvelCorelib {

inline bool containsEitherByte(const char* data, std::size_t size, char first, char second) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t firsts = ones * static_cast<unsigned char>(first);
    const std::uint64_t seconds = ones * static_cast<unsigned char>(second);
    std::size_t position = 0;
    for (; position + 8 <= size; position += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + position, 8);
        // A byte equal to the one looked for leaves a zero byte, and (x - ones) & ~x has
        // the high bit of some byte set exactly when x has a zero byte.
        const std::uint64_t a = word ^ firsts;
        const std::uint64_t b = word ^ seconds;
        if ((((a - ones) & ~a) | ((b - ones) & ~b)) & highs)
            return true;
    }
    for (; position < size; ++position)
        if (data[position] == first || data[position] == second)
            return true;
    return false;
}

} // namespace ZarvelCorelib
