/*
 * Expands an AES key into round keys and enciphers single 16-byte blocks with them. The key
 * expansion comes first and stores the same round keys twice, as words for the table path and as
 * bytes for the processor's instructions. encryptBlock then takes the instructions where the build
 * and the processor both have them, and the tables otherwise. The lookup tables are computed at
 * run time, shared by all objects and only read afterwards.
 */
#include "Aes.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ZARVEL_AES_INSTRUCTIONS 1
#include <wmmintrin.h>
#endif

namespace ZarvelCorelib {
namespace Crypto {

namespace {

// The S-box, the four round tables (SubBytes, ShiftRows and MixColumns of one column
// combined) and the round constants, computed from the field arithmetic of FIPS-197.
struct AesTables {
    std::uint8_t sbox[256];
    std::uint32_t round[4][256];
    std::uint32_t rcon[10];

    AesTables() {
        // Powers of the generator 3 give the multiplicative inverses.
        std::uint8_t power[255];
        // Entry 0 stays zero, since zero is no power of 3; the S-box loop handles that value
        // apart.
        std::uint8_t logarithm[256] = {};
        std::uint8_t x = 1;
        for (int n = 0; n < 255; ++n) {
            power[n] = x;
            logarithm[x] = std::uint8_t(n);
            // x ^ 2x is 3x in the field, so x runs through 1, 3, 5, 15, 17 and on through all 255
            // nonzero values.
            x ^= times2(x);
        }
        for (int v = 0; v < 256; ++v) {
            // The inverse of 3^k is 3^(255-k): for v = 3, k is 1 and power[254] is 0xf6. The
            // modulo brings v = 1, whose logarithm is 0, back to index 0.
            std::uint8_t inverse = v == 0 ? 0 : power[(255 - logarithm[v]) % 255];
            std::uint8_t s = inverse ^ rotate(inverse, 1) ^ rotate(inverse, 2) ^ rotate(inverse, 3) ^
                             rotate(inverse, 4) ^ 0x63;
            sbox[v] = s;
            std::uint8_t s2 = times2(s);
            std::uint8_t s3 = s2 ^ s;
            // One S-box output times the MixColumns factors 2, 1, 1, 3, from the top byte down.
            // For v = 0, s is 0x63 and the word 0xc66363a5; the next table holds it rotated by a
            // byte, 0xa5c66363.
            std::uint32_t word = (std::uint32_t(s2) << 24) | (std::uint32_t(s) << 16) |
                                 (std::uint32_t(s) << 8) | std::uint32_t(s3);
            for (int t = 0; t < 4; ++t) {
                round[t][v] = word;
                word = (word >> 8) | (word << 24);
            }
        }
        std::uint8_t r = 1;
        // Ten constants are enough: a 128-bit key has 44 words, so the highest index is 43 / 4 - 1
        // = 9.
        for (auto& constant : rcon) {
            constant = std::uint32_t(r) << 24;
            r = times2(r);
        }
    }

    // Doubling in the field: a bit shifted out of the byte is folded back with 0x1b, so 0x80
    // becomes 0x1b.
    static std::uint8_t times2(std::uint8_t v) { return std::uint8_t((v << 1) ^ ((v & 0x80) ? 0x1b : 0)); }
    static std::uint8_t rotate(std::uint8_t v, int n) { return std::uint8_t((v << n) | (v >> (8 - n))); }
};

// Built once per process, on the first key expansion.
const AesTables& tables() {
    static const AesTables built;
    return built;
}

inline std::uint32_t loadBigEndian(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

inline void storeBigEndian(std::uint32_t v, std::uint8_t* p) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

std::uint32_t subWord(const AesTables& t, std::uint32_t w) {
    return (std::uint32_t(t.sbox[w >> 24]) << 24) | (std::uint32_t(t.sbox[(w >> 16) & 0xff]) << 16) |
           (std::uint32_t(t.sbox[(w >> 8) & 0xff]) << 8) | std::uint32_t(t.sbox[w & 0xff]);
}

} // namespace

bool Aes::setEncryptKey(const std::uint8_t* key, std::size_t keyBits) {
    rounds_ = 0;
    if (keyBits != 128 && keyBits != 192 && keyBits != 256)
        return false;
    const AesTables& t = tables();
    const int nk = int(keyBits / 32);
    const int nr = nk + 6;
    // One round key of four words more than there are rounds: 256 bits give nk 8, nr 14 and 60
    // words, which just fill roundKeys_.
    const int words = 4 * (nr + 1);
    for (int n = 0; n < nk; ++n)
        roundKeys_[n] = loadBigEndian(key + 4 * n);
    for (int n = nk; n < words; ++n) {
        std::uint32_t temp = roundKeys_[n - 1];
        if (n % nk == 0)
            temp = subWord(t, (temp << 8) | (temp >> 24)) ^ t.rcon[n / nk - 1];
        else if (nk > 6 && n % nk == 4)
            temp = subWord(t, temp);
        roundKeys_[n] = roundKeys_[n - nk] ^ temp;
    }
    // The instructions read round keys as bytes from memory, so the words are written out
    // big-endian whatever the machine's own order.
    for (int n = 0; n < words; ++n)
        storeBigEndian(roundKeys_[n], roundKeyBytes_.data() + 4 * n);
    rounds_ = nr;
    return true;
}

#ifdef ZARVEL_AES_INSTRUCTIONS

namespace {

bool haveAesInstructions() {
    static const bool have = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
    return have;
}

// Compiled for instructions the rest of the build may not assume, so call it only after
// haveAesInstructions() returned true.
__attribute__((target("aes,sse2"))) void encryptByInstructions(const std::uint8_t* roundKeys, int rounds,
                                                               const std::uint8_t* in, std::uint8_t* out) {
    const auto key = [roundKeys](int round) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundKeys + 16 * round));
    };
    __m128i state = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), key(0));
    for (int round = 1; round < rounds; ++round)
        state = _mm_aesenc_si128(state, key(round));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_aesenclast_si128(state, key(rounds)));
}

} // namespace

void Aes::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
    if (rounds_ != 0 && haveAesInstructions())
        encryptByInstructions(roundKeyBytes_.data(), rounds_, in, out);
    else
        encryptBlockByTables(in, out);
}

#else

void Aes::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
    encryptBlockByTables(in, out);
}

#endif

void Aes::encryptBlockByTables(const std::uint8_t* in, std::uint8_t* out) const {
    const AesTables& t = tables();
    const std::uint32_t* rk = roundKeys_.data();
    std::uint32_t s0 = loadBigEndian(in) ^ rk[0];
    std::uint32_t s1 = loadBigEndian(in + 4) ^ rk[1];
    std::uint32_t s2 = loadBigEndian(in + 8) ^ rk[2];
    std::uint32_t s3 = loadBigEndian(in + 12) ^ rk[3];
    // Taking each byte from a different column does the ShiftRows step; the tables do the rest.
    auto column = [&t](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t k) {
        return t.round[0][a >> 24] ^ t.round[1][(b >> 16) & 0xff] ^ t.round[2][(c >> 8) & 0xff] ^
               t.round[3][d & 0xff] ^ k;
    };
    for (int r = 1; r < rounds_; ++r) {
        rk += 4;
        // All four new columns are computed from the old ones before any of s0 to s3 is replaced.
        std::uint32_t t0 = column(s0, s1, s2, s3, rk[0]);
        std::uint32_t t1 = column(s1, s2, s3, s0, rk[1]);
        std::uint32_t t2 = column(s2, s3, s0, s1, rk[2]);
        std::uint32_t t3 = column(s3, s0, s1, s2, rk[3]);
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    // Last round: SubBytes and ShiftRows without MixColumns.
    auto last = [&t](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t k) {
        return ((std::uint32_t(t.sbox[a >> 24]) << 24) | (std::uint32_t(t.sbox[(b >> 16) & 0xff]) << 16) |
                (std::uint32_t(t.sbox[(c >> 8) & 0xff]) << 8) | std::uint32_t(t.sbox[d & 0xff])) ^
               k;
    };
    std::uint32_t o0 = last(s0, s1, s2, s3, rk[0]);
    std::uint32_t o1 = last(s1, s2, s3, s0, rk[1]);
    std::uint32_t o2 = last(s2, s3, s0, s1, rk[2]);
    std::uint32_t o3 = last(s3, s0, s1, s2, rk[3]);
    storeBigEndian(o0, out);
    storeBigEndian(o1, out + 4);
    storeBigEndian(o2, out + 8);
    storeBigEndian(o3, out + 12);
}

} // namespace Crypto
} // namespace ZarvelCorelib
