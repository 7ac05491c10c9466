#pragma once
// MD5 message digest (RFC 1321) with incremental update and a settable start state.
// Padding, length field, compression and output byte order are always those of RFC 1321;
// only the four start words A, B, C, D can be chosen.

#include <array>
#include <cstddef>
#include <cstdint>

namespace ZarvelCorelib {
namespace Crypto {

class Md5 {
public:
    using StartWords = std::array<std::uint32_t, 4>;
    using Result = std::array<std::uint8_t, 16>;

    // The start words of RFC 1321, section 3.3.
    static constexpr StartWords standardStartWords() {
        return {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    }

    explicit Md5(const StartWords& start = standardStartWords()) { restart(start); }

    // Begins a new digest from the given start words, with nothing fed in.
    void restart(const StartWords& start);

    // Feeds any number of bytes; may be called any number of times.
    void update(const void* data, std::size_t size);

    // Pads, appends the bit count and returns the 16 result bytes. The context must be
    // restarted before it is fed again.
    Result finish();

private:
    void transform(const std::uint8_t* block);

    std::array<std::uint32_t, 4> state_{};
    std::uint64_t bitCount_ = 0;
    std::array<std::uint8_t, 64> buffer_{};
};

} // namespace Crypto
} // namespace ZarvelCorelib
