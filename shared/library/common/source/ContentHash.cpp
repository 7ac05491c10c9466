#include "ContentHash.h"

#include <array>

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define ZARVEL_HASH_VECTORS 1
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace Zarvel {
namespace {

// Taking in n bytes one at a time multiplies the hash by 37^n and adds each byte times 37
// to the power of the number of bytes after it, all modulo 2^64. A block of bytes is taken
// in at once: hash * 37^blockSize + the sum over its bytes, whose products do not wait for
// each other.
constexpr std::size_t blockSize = 64;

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

#if defined(ZARVEL_HASH_VECTORS)

// The sum of a block is built from its eight runs of eight bytes, each b0 * 37^7 + ... + b7,
// times 37 to the power of the number of bytes after the run. The runs come from vector
// steps: each byte is taken as its signed value plus 128, so that pairs b0 * 37 + b1 fit
// into 16 bits and groups of four, pair0 * 37^2 + pair1, into 24 bits; a run is then
// group0 * 37^4 + group1, below 2^45. The block's sum so exceeds the true one by 128 times
// the sum of the powers below 37^64, which is taken off.

constexpr std::uint64_t biasOfBlock() {
    std::uint64_t sum = 0;
    for (std::size_t exponent = 0; exponent < blockSize; ++exponent)
        sum += powers[exponent];
    return sum * 128;
}

inline __m128i biasedBytes(const char* data) {
    return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)),
                         _mm_set1_epi8(static_cast<char>(0x80)));
}

// The four groups of 16 bytes from their eight pairs.
inline __m128i groupsOfPairs(__m128i pairs) {
    return _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010559)); // pair0 * 1369 + pair1
}

// The pairs with SSE2: the bytes widened to 16 bits, then b0 * 37 + b1.
inline __m128i groupsSse2(const char* data) {
    const __m128i bytes = biasedBytes(data);
    const __m128i zero = _mm_setzero_si128();
    const __m128i times37 = _mm_set1_epi32(0x00010025);
    return groupsOfPairs(_mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), times37),
                                         _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), times37)));
}

// The pairs with SSSE3: one step multiplies the bytes and adds each pair.
__attribute__((target("ssse3"))) inline __m128i groupsSsse3(const char* data) {
    return groupsOfPairs(_mm_maddubs_epi16(biasedBytes(data), _mm_set1_epi16(0x0125)));
}

// The sum of a block from the groups of its four sixteens of bytes.
inline std::uint64_t blockSum(__m128i first, __m128i second, __m128i third, __m128i fourth) {
    alignas(16) std::uint64_t runs[8];
    const __m128i groups[4] = {first, second, third, fourth};
    for (std::size_t sixteen = 0; sixteen < 4; ++sixteen)
        _mm_store_si128(reinterpret_cast<__m128i*>(runs + 2 * sixteen),
                        _mm_add_epi64(_mm_mul_epu32(groups[sixteen], _mm_set1_epi32(1874161)), // 37^4
                                      _mm_srli_epi64(groups[sixteen], 32)));
    std::uint64_t sum = 0;
    for (std::size_t run = 0; run < 8; ++run)
        sum += runs[run] * powers[blockSize - 8 - 8 * run];
    return sum - biasOfBlock();
}

std::uint64_t hashBlocksSse2(std::uint64_t hash, const char* data, std::size_t blocks) {
    for (; blocks != 0; --blocks, data += blockSize)
        hash = hash * powers[blockSize] + blockSum(groupsSse2(data), groupsSse2(data + 16),
                                                   groupsSse2(data + 32), groupsSse2(data + 48));
    return hash;
}

__attribute__((target("ssse3"))) std::uint64_t hashBlocksSsse3(std::uint64_t hash, const char* data,
                                                               std::size_t blocks) {
    for (; blocks != 0; --blocks, data += blockSize)
        hash = hash * powers[blockSize] + blockSum(groupsSsse3(data), groupsSsse3(data + 16),
                                                   groupsSsse3(data + 32), groupsSsse3(data + 48));
    return hash;
}

std::uint64_t hashBlocks(std::uint64_t hash, const char* data, std::size_t blocks) {
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    return ssse3 ? hashBlocksSsse3(hash, data, blocks) : hashBlocksSse2(hash, data, blocks);
}

#else

// The sum of a block from its groups of four bytes, b0 * 37^3 + b1 * 37^2 + b2 * 37 + b3.
std::uint64_t hashBlocks(std::uint64_t hash, const char* data, std::size_t blocks) {
    for (; blocks != 0; --blocks, data += blockSize) {
        std::uint64_t sum = 0;
        for (std::size_t group = 0; group < blockSize / 4; ++group) {
            const char* bytes = data + 4 * group;
            const std::int32_t value =
                ((signedByte(bytes[0]) * 37 + signedByte(bytes[1])) * 37 + signedByte(bytes[2])) * 37 +
                signedByte(bytes[3]);
            sum += static_cast<std::uint64_t>(static_cast<std::int64_t>(value)) *
                   powers[blockSize - 4 - 4 * group];
        }
        hash = hash * powers[blockSize] + sum;
    }
    return hash;
}

#endif

} // namespace

std::uint64_t updateContentHash(std::uint64_t hash, const char* data, std::size_t size) {
    const std::size_t blocks = size / blockSize;
    hash = hashBlocks(hash, data, blocks);
    for (std::size_t done = blocks * blockSize; done < size; ++done)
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
