#pragma once
// AES block cipher (FIPS-197), encrypting direction only. The key expansion accepts
// 128-, 192- and 256-bit keys (10, 12 and 14 rounds); the signature uses 256.

#include <array>
#include <cstddef>
#include <cstdint>

namespace ZarvelCorelib {
namespace Crypto {

class Aes {
public:
    static constexpr std::size_t blockSize = 16;

    // Expands an encryption key of keyBits bits. Returns false, leaving no usable key,
    // for any size other than 128, 192 or 256.
    bool setEncryptKey(const std::uint8_t* key, std::size_t keyBits);

    // Number of rounds of the expanded key; 0 before a key was set.
    int rounds() const { return rounds_; }

    // Enciphers one 16-byte block; in and out may be the same buffer. Uses the processor's
    // AES instructions where it has them (the same result, in a fraction of the time).
    void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

    // The same block enciphered by the tables alone, whatever the processor offers.
    void encryptBlockByTables(const std::uint8_t* in, std::uint8_t* out) const;

private:
    std::array<std::uint32_t, 60> roundKeys_{};
    // The round keys as bytes in the order of the standard, for the processor's AES
    // instructions where it has them.
    std::array<std::uint8_t, 240> roundKeyBytes_{};
    int rounds_ = 0;
};

} // namespace Crypto
} // namespace ZarvelCorelib
