/*
 * Computes MD5 digests from input that may arrive in pieces of different sizes. update collects
 * bytes until a 64-byte block is full and passes each full block to transform, which mixes it into
 * the four state words. finish feeds the padding and the length through update as well, so the
 * last blocks take the same path as the data. The fill level of the buffer is not stored but
 * derived from the bit count, so the two cannot disagree.
 */
#include "Md5.h"

#include <cstring>

namespace ZarvelCorelib {
namespace Crypto {

namespace {

// n must be from 1 to 31, since a shift by 32 is undefined; the steps below use 4 to 23.
inline std::uint32_t rotateLeft(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Built byte by byte, so p needs no alignment and the byte order of the machine does not matter:
// 01 02 03 04 gives 0x04030201.
inline std::uint32_t loadLittleEndian(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

inline void storeLittleEndian(std::uint32_t v, std::uint8_t* p) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

// The four auxiliary functions and the step operation of RFC 1321, section 3.4. A step
// adds the message word and the constant first: they do not wait for b, the word just
// computed, so that fewer operations of each step wait for the step before.
inline std::uint32_t f(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    // Takes the bit of y where x has a 1 and the bit of z where it has a 0.
    return z ^ (x & (y ^ z));
}
inline std::uint32_t h(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return x ^ (y ^ z);
}
inline std::uint32_t i(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return y ^ (x | ~z);
}

template <std::uint32_t (*Fn)(std::uint32_t, std::uint32_t, std::uint32_t)>
inline void step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x, int s,
                 std::uint32_t t) {
    // Only a changes; unsigned addition wraps modulo 2^32, which the algorithm relies on.
    a += x + t;
    a += Fn(b, c, d);
    a = rotateLeft(a, s) + b;
}

// The step with G(b, c, d) = (b & d) | (c & ~d): the two parts share no bit, so they are
// added, and the part without b goes in with the word and the constant.
inline void stepG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x, int s,
                  std::uint32_t t) {
    // Where d has a 1 the bit comes from b, elsewhere from c, so no carry can arise between the
    // two parts.
    a += x + t + (c & ~d);
    a += b & d;
    a = rotateLeft(a, s) + b;
}

} // namespace

void Md5::restart(const StartWords& start) {
    state_ = start;
    bitCount_ = 0;
    buffer_.fill(0);
}

void Md5::update(const void* data, std::size_t size) {
    const auto* in = static_cast<const std::uint8_t*>(data);
    // Bytes waiting in the buffer, read before the new size is counted: after 70 bytes the count
    // is 560 bits, and 70 & 63 leaves 6.
    std::size_t used = std::size_t((bitCount_ >> 3) & 63);
    bitCount_ += std::uint64_t(size) << 3;
    if (used != 0) {
        std::size_t take = 64 - used;
        // Input that exactly fills the block does not stop here: it is transformed and leaves size
        // at 0.
        if (size < take) {
            std::memcpy(buffer_.data() + used, in, size);
            return;
        }
        std::memcpy(buffer_.data() + used, in, take);
        transform(buffer_.data());
        in += take;
        size -= take;
    }
    // Whole blocks are read directly from the caller's memory, without a copy through the buffer.
    for (; size >= 64; in += 64, size -= 64)
        transform(in);
    // The buffer is empty at this point, so the remainder of at most 63 bytes goes to its start.
    if (size != 0)
        std::memcpy(buffer_.data(), in, size);
}

Md5::Result Md5::finish() {
    std::uint8_t length[8];
    // The length must be saved before padding, because update counts the padding bytes too.
    for (int n = 0; n < 8; ++n)
        length[n] = std::uint8_t(bitCount_ >> (8 * n));
    static const std::uint8_t padding[64] = {0x80};
    std::size_t used = std::size_t((bitCount_ >> 3) & 63);
    // Fills up to byte 56 of a block, leaving 8 for the length. With 3 bytes used it adds 53; with
    // 60 used the length no longer fits, so it adds 60 and runs into one more block. At least one
    // byte, the 0x80, is added.
    update(padding, used < 56 ? 56 - used : 120 - used);
    update(length, 8);
    Result result;
    for (int n = 0; n < 4; ++n)
        storeLittleEndian(state_[n], result.data() + 4 * n);
    return result;
}

void Md5::transform(const std::uint8_t* block) {
    std::uint32_t x[16];
    for (int n = 0; n < 16; ++n)
        x[n] = loadLittleEndian(block + 4 * n);
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];

    // The roles of the four words rotate by one with each step, so after four steps they are back
    // in place. This round takes the message words in order.
    step<f>(a, b, c, d, x[0], 7, 0xd76aa478);
    step<f>(d, a, b, c, x[1], 12, 0xe8c7b756);
    step<f>(c, d, a, b, x[2], 17, 0x242070db);
    step<f>(b, c, d, a, x[3], 22, 0xc1bdceee);
    step<f>(a, b, c, d, x[4], 7, 0xf57c0faf);
    step<f>(d, a, b, c, x[5], 12, 0x4787c62a);
    step<f>(c, d, a, b, x[6], 17, 0xa8304613);
    step<f>(b, c, d, a, x[7], 22, 0xfd469501);
    step<f>(a, b, c, d, x[8], 7, 0x698098d8);
    step<f>(d, a, b, c, x[9], 12, 0x8b44f7af);
    step<f>(c, d, a, b, x[10], 17, 0xffff5bb1);
    step<f>(b, c, d, a, x[11], 22, 0x895cd7be);
    step<f>(a, b, c, d, x[12], 7, 0x6b901122);
    step<f>(d, a, b, c, x[13], 12, 0xfd987193);
    step<f>(c, d, a, b, x[14], 17, 0xa679438e);
    step<f>(b, c, d, a, x[15], 22, 0x49b40821);

    // Word index (5n + 1) mod 16 for step n: 1, 6, 11, 0 and so on.
    stepG(a, b, c, d, x[1], 5, 0xf61e2562);
    stepG(d, a, b, c, x[6], 9, 0xc040b340);
    stepG(c, d, a, b, x[11], 14, 0x265e5a51);
    stepG(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    stepG(a, b, c, d, x[5], 5, 0xd62f105d);
    stepG(d, a, b, c, x[10], 9, 0x02441453);
    stepG(c, d, a, b, x[15], 14, 0xd8a1e681);
    stepG(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    stepG(a, b, c, d, x[9], 5, 0x21e1cde6);
    stepG(d, a, b, c, x[14], 9, 0xc33707d6);
    stepG(c, d, a, b, x[3], 14, 0xf4d50d87);
    stepG(b, c, d, a, x[8], 20, 0x455a14ed);
    stepG(a, b, c, d, x[13], 5, 0xa9e3e905);
    stepG(d, a, b, c, x[2], 9, 0xfcefa3f8);
    stepG(c, d, a, b, x[7], 14, 0x676f02d9);
    stepG(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    // Word index (3n + 5) mod 16: 5, 8, 11, 14 and so on.
    step<h>(a, b, c, d, x[5], 4, 0xfffa3942);
    step<h>(d, a, b, c, x[8], 11, 0x8771f681);
    step<h>(c, d, a, b, x[11], 16, 0x6d9d6122);
    step<h>(b, c, d, a, x[14], 23, 0xfde5380c);
    step<h>(a, b, c, d, x[1], 4, 0xa4beea44);
    step<h>(d, a, b, c, x[4], 11, 0x4bdecfa9);
    step<h>(c, d, a, b, x[7], 16, 0xf6bb4b60);
    step<h>(b, c, d, a, x[10], 23, 0xbebfbc70);
    step<h>(a, b, c, d, x[13], 4, 0x289b7ec6);
    step<h>(d, a, b, c, x[0], 11, 0xeaa127fa);
    step<h>(c, d, a, b, x[3], 16, 0xd4ef3085);
    step<h>(b, c, d, a, x[6], 23, 0x04881d05);
    step<h>(a, b, c, d, x[9], 4, 0xd9d4d039);
    step<h>(d, a, b, c, x[12], 11, 0xe6db99e5);
    step<h>(c, d, a, b, x[15], 16, 0x1fa27cf8);
    step<h>(b, c, d, a, x[2], 23, 0xc4ac5665);

    // Word index 7n mod 16: 0, 7, 14, 5 and so on.
    step<i>(a, b, c, d, x[0], 6, 0xf4292244);
    step<i>(d, a, b, c, x[7], 10, 0x432aff97);
    step<i>(c, d, a, b, x[14], 15, 0xab9423a7);
    step<i>(b, c, d, a, x[5], 21, 0xfc93a039);
    step<i>(a, b, c, d, x[12], 6, 0x655b59c3);
    step<i>(d, a, b, c, x[3], 10, 0x8f0ccc92);
    step<i>(c, d, a, b, x[10], 15, 0xffeff47d);
    step<i>(b, c, d, a, x[1], 21, 0x85845dd1);
    step<i>(a, b, c, d, x[8], 6, 0x6fa87e4f);
    step<i>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    step<i>(c, d, a, b, x[6], 15, 0xa3014314);
    step<i>(b, c, d, a, x[13], 21, 0x4e0811a1);
    step<i>(a, b, c, d, x[4], 6, 0xf7537e82);
    step<i>(d, a, b, c, x[11], 10, 0xbd3af235);
    step<i>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    step<i>(b, c, d, a, x[9], 21, 0xeb86d391);

    // Adding to the earlier state, instead of replacing it, chains this block to those before it.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

} // namespace Crypto
} // namespace ZarvelCorelib
