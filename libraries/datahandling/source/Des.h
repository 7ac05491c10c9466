#pragma once
// DES block cipher (FIPS 46-3), encrypting direction only, on 8-byte blocks loaded and
// stored big-endian as in the standard. The parity bits of the key are ignored.

#include <array>
#include <cstddef>
#include <cstdint>

namespace ZarvelCorelib {
namespace Crypto {

class Des {
public:
    static constexpr std::size_t blockSize = 8;
    static constexpr std::size_t keySize = 8;

    // Computes the 16 round keys for encryption from an 8-byte key.
    void setEncryptKey(const std::uint8_t* key);

    // Enciphers one 8-byte block; in and out may be the same buffer.
    void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

private:
    std::array<std::uint64_t, 16> roundKeys_{}; // 48 bits each
};

} // namespace Crypto
} // namespace ZarvelCorelib
