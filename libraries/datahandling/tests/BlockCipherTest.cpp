// AES (FIPS-197) and DES (FIPS 46-3) block ciphers against published examples and the
// openssl command.

#include "Aes.h"
#include "CryptoTestSupport.h"
#include "Des.h"

#include <gtest/gtest.h>

#include <random>

using ZarvelCorelib::Crypto::Aes;
using ZarvelCorelib::Crypto::Bytes;
using ZarvelCorelib::Crypto::Des;
using ZarvelCorelib::Crypto::toHex;
using ZarvelTest::fromHex;

namespace {

// Enciphers each block on its own under one key, so plain must be a whole number of 16-byte
// blocks: the loop hands over a full block at every offset, and a short last one would be read and
// written past the ends of the two buffers.
Bytes aesEcb(const Bytes& key, const Bytes& plain) {
    Aes aes;
    // The size goes in as bits, so a 32-byte key is passed as 256.
    EXPECT_TRUE(aes.setEncryptKey(key.data(), 8 * key.size()));
    Bytes out(plain.size());
    for (std::size_t offset = 0; offset < plain.size(); offset += Aes::blockSize)
        aes.encryptBlock(plain.data() + offset, out.data() + offset);
    return out;
}

// The DES counterpart of aesEcb, with 8-byte blocks. The key is passed without a length, so the
// caller has to supply all 8 bytes.
Bytes desEcb(const Bytes& key, const Bytes& plain) {
    Des des;
    des.setEncryptKey(key.data());
    Bytes out(plain.size());
    for (std::size_t offset = 0; offset < plain.size(); offset += Des::blockSize)
        des.encryptBlock(plain.data() + offset, out.data() + offset);
    return out;
}

// Keeps the low 8 bits of each draw. The tests seed the generator with a constant, so a failing
// key comes back on the next run as long as the order of the calls stays the same.
Bytes randomBytes(std::mt19937& generator, std::size_t size) {
    Bytes bytes(size);
    for (auto& b : bytes)
        b = std::uint8_t(generator());
    return bytes;
}

// One example as hex text. The cipher has to be in upper case, because it is compared as text with
// what toHex returns.
struct KnownAnswer {
    const char* key;
    const char* plain;
    const char* cipher;
};

} // namespace

TEST(Aes, Fips197AndSp80038aExamples) {
    // The key length picks the variant: 32 hex digits are AES-128, 48 are AES-192 and 64 are
    // AES-256. The last case has 128 digits of plaintext, which is 64 bytes, so aesEcb goes round
    // its loop four times.
    const KnownAnswer cases[] = {
        // FIPS-197 appendix B and appendix C.1 to C.3.
        {"2B7E151628AED2A6ABF7158809CF4F3C", "3243F6A8885A308D313198A2E0370734",
         "3925841D02DC09FBDC118597196A0B32"},
        {"000102030405060708090A0B0C0D0E0F", "00112233445566778899AABBCCDDEEFF",
         "69C4E0D86A7B0430D8CDB78070B4C55A"},
        {"000102030405060708090A0B0C0D0E0F1011121314151617", "00112233445566778899AABBCCDDEEFF",
         "DDA97CA4864CDFE06EAF70A0EC0D7191"},
        {"000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F",
         "00112233445566778899AABBCCDDEEFF", "8EA2B7CA516745BFEAFC49904B496089"},
        // SP 800-38A F.1.5, ECB-AES256, four blocks.
        {"603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4",
         "6BC1BEE22E409F96E93D7E117393172AAE2D8A571E03AC9C9EB76FAC45AF8E51"
         "30C81C46A35CE411E5FBC1191A0A52EFF69F2445DF4F9B17AD2B417BE66C3710",
         "F3EED1BDB5D2A03C064B5A7E3DB181F8591CCB10D410ED26DC5BA74A31362870"
         "B6ED21B99CA6F4F9F153E7B1BEAFED1D23304B7A39F9F3FF067D8D8F9E24ECC7"},
    };
    for (const KnownAnswer& c : cases)
        EXPECT_EQ(toHex(aesEcb(fromHex(c.key), fromHex(c.plain))), c.cipher) << "key " << c.key;
}

TEST(Aes, KeySizesAndRounds) {
    // 32 bytes suffice for the largest valid size. The 512 bits tried below are more than the
    // buffer holds, so that size has to be refused before the key is read.
    const Bytes key(32, 0x5a);
    Aes aes;
    // The round count is the number of 32-bit key words plus 6: 128 / 32 + 6 = 10, 192 / 32 + 6 =
    // 12 and 256 / 32 + 6 = 14.
    for (auto [bits, rounds] : {std::pair{128, 10}, {192, 12}, {256, 14}}) {
        EXPECT_TRUE(aes.setEncryptKey(key.data(), bits));
        EXPECT_EQ(aes.rounds(), rounds);
    }
    // The object still holds the 14 rounds of the last good key when the first of these sizes is
    // refused, so the 0 shows that a refusal drops the old key. 255 and 257 show that a size is
    // not rounded to a near valid one.
    for (std::size_t bits : {0, 64, 160, 255, 257, 512}) {
        EXPECT_FALSE(aes.setEncryptKey(key.data(), bits)) << bits;
        EXPECT_EQ(aes.rounds(), 0);
    }
}

TEST(Aes, ProcessorInstructionsGiveWhatTheTablesGive) {
    // Every key size, random keys and blocks, enciphered in place and into another buffer.
    std::mt19937 generator(17);
    for (std::size_t keyBytes : {16, 24, 32}) {
        for (int round = 0; round < 50; ++round) {
            const Bytes key = randomBytes(generator, keyBytes);
            Aes aes;
            ASSERT_TRUE(aes.setEncryptKey(key.data(), 8 * keyBytes));
            Bytes block = randomBytes(generator, Aes::blockSize);
            Bytes byTables(Aes::blockSize);
            Bytes given(Aes::blockSize);
            // The table result is the reference for both calls of encryptBlock below.
            aes.encryptBlockByTables(block.data(), byTables.data());
            aes.encryptBlock(block.data(), given.data());
            EXPECT_EQ(toHex(given), toHex(byTables)) << "key " << toHex(key);
            // This call comes last because it overwrites the input. It fails if encryptBlock
            // writes output before it has read the whole block.
            aes.encryptBlock(block.data(), block.data());
            EXPECT_EQ(toHex(block), toHex(byTables)) << "key " << toHex(key);
        }
    }
}

TEST(Aes, MatchesOpensslOnRandomKeysAndBlocks) {
    if (ZarvelTest::findOnPath("openssl").empty())
        GTEST_SKIP() << "openssl is not installed";
    std::mt19937 generator(2024);
    for (std::size_t keyBytes : {16, 24, 32}) {
        for (int round = 0; round < 3; ++round) {
            Bytes key = randomBytes(generator, keyBytes);
            // One, two and three whole blocks; openssl runs without padding and would refuse a
            // partial one.
            Bytes plain = randomBytes(generator, 16 * (1 + round));
            std::optional<Bytes> reference =
                ZarvelTest::opensslEncrypt("aes-" + std::to_string(8 * keyBytes) + "-ecb", toHex(key), plain);
            ASSERT_TRUE(reference.has_value()) << "openssl enc failed";
            EXPECT_EQ(toHex(aesEcb(key, plain)), toHex(*reference)) << "key " << toHex(key);
        }
    }
}

TEST(Des, Fips81AndNbsExamples) {
    // The low bit of each DES key byte is parity, so the key 0101010101010101 acts as an all-zero
    // key, and 8001010101010101 differs from it in the top bit of the first byte.
    const KnownAnswer cases[] = {
        // FIPS 81 ECB example: "Now is the time for all ".
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
        {"0123456789ABCDEF", "68652074696D6520", "6A271787AB8883F9"},
        {"0123456789ABCDEF", "666F7220616C6C20", "893D51EC4B563B53"},
        // NBS SP 500-20 variable plaintext and variable key tests.
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
        {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
        {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    };
    for (const KnownAnswer& c : cases)
        EXPECT_EQ(toHex(desEcb(fromHex(c.key), fromHex(c.plain))), c.cipher) << "key " << c.key;
}

TEST(Des, ParityBitsOfTheKeyAreIgnored) {
    // This is the key 0123456789ABCDEF with the low bit of each byte cleared (01 to 00, 23 to 22,
    // AB to AA), so the first FIPS 81 result has to come out again.
    EXPECT_EQ(toHex(desEcb(fromHex("0022446688AACCEE"), fromHex("4E6F772069732074"))), "3FA40E8A984D4815");
}

TEST(Des, MatchesOpensslOnRandomKeysAndBlocks) {
    // An empty list means that DES works without extra arguments. No list at all covers both an
    // openssl without DES and a missing openssl, so one check is enough.
    std::optional<std::vector<std::string>> arguments = ZarvelTest::opensslDesArguments();
    if (!arguments)
        GTEST_SKIP() << "this openssl cannot run single DES (not even with the legacy provider)";
    std::mt19937 generator(46);
    for (int round = 0; round < 6; ++round) {
        Bytes key = randomBytes(generator, 8);
        // The lengths run 8, 16, 24 and then the same again.
        Bytes plain = randomBytes(generator, 8 * (1 + round % 3));
        std::optional<Bytes> reference = ZarvelTest::opensslEncrypt("des-ecb", toHex(key), plain, *arguments);
        ASSERT_TRUE(reference.has_value()) << "openssl enc failed";
        EXPECT_EQ(toHex(desEcb(key, plain)), toHex(*reference)) << "key " << toHex(key);
    }
}
