#include "ContentHash.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zarvel {
namespace {

// Taking in n bytes one at a time multiplies the hash by 37^n and adds each byte times 37
// to the power of the number of bytes after it, all modulo 2^64. A block of bytes is taken
// in at once: hash * 37^blockSize + the sum over its bytes, whose products do not wait for
// each other. The sum is built from groups of four bytes, b0 * 37^3 + b1 * 37^2 + b2 * 37 +
// b3, which fit into 32 bits; with SSE2 sixteen of them come from a few vector steps.
constexpr std::size_t blockSize = 64;
constexpr std::size_t groupCount = blockSize / 4;

constexpr std::array<std::uint64_t, blockSize + 1> powersOf37() {
    std::array<std::uint64_t, blockSize + 1> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& entry : powers) {
        entry = power;
        power *= 37;
    }
    return powers;
}

constexpr std::array<std::uint64_t, blockSize + 1> powers = powersOf37();

inline std::int32_t signedByte(char byte) {
    return static_cast<signed char>(byte);
}

#if defined(__SSE2__)

// The four groups of 16 bytes.
inline __m128i groupsOf(const char* data) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    // Each byte sign-extended to 16 bits, in byte order.
    const __m128i low = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
    const __m128i high = _mm_srai_epi16(_mm_unpackhi_epi8(bytes, bytes), 8);
    // Pairs b0 * 37 + b1 (at most 4,863 in size, so they fit into 16 bits again), then
    // groups pair0 * 37^2 + pair1.
    const __m128i times37 = _mm_set1_epi32(0x00010025);
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(low, times37), _mm_madd_epi16(high, times37));
    return _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010559));
}

inline void blockGroups(const char* block, std::int32_t* groups) {
    for (std::size_t piece = 0; piece < 4; ++piece)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(groups + 4 * piece), groupsOf(block + 16 * piece));
}

#else

inline void blockGroups(const char* block, std::int32_t* groups) {
    for (std::size_t group = 0; group < groupCount; ++group) {
        const char* bytes = block + 4 * group;
        groups[group] =
            ((signedByte(bytes[0]) * 37 + signedByte(bytes[1])) * 37 + signedByte(bytes[2])) * 37 +
            signedByte(bytes[3]);
    }
}

#endif

} // namespace

std::uint64_t updateContentHash(std::uint64_t hash, const char* data, std::size_t size) {
    std::size_t done = 0;
    std::int32_t groups[groupCount];
    for (; size - done >= blockSize; done += blockSize) {
        blockGroups(data + done, groups);
        std::uint64_t sum = 0;
        for (std::size_t group = 0; group < groupCount; ++group)
            sum += static_cast<std::uint64_t>(static_cast<std::int64_t>(groups[group])) *
                   powers[blockSize - 4 - 4 * group];
        hash = hash * powers[blockSize] + sum;
    }
    for (; done < size; ++done)
        hash = hash * 37 + static_cast<std::uint64_t>(static_cast<std::int64_t>(signedByte(data[done])));
    return hash;
}

std::uint64_t joinContentHashes(std::uint64_t first, std::uint64_t second, std::uint64_t secondSize) {
    // first * 37^secondSize + second, the power by squaring.
    std::uint64_t power = 1;
    std::uint64_t square = 37;
    for (std::uint64_t exponent = secondSize; exponent != 0; exponent >>= 1) {
        if ((exponent & 1) != 0)
            power *= square;
        square *= square;
    }
    return first * power + second;
}

} // namespace Zarvel
