// The cipher step: plaintext framing, hex text, method names, the four cipher methods
// (checked against the openssl command under the test keys) and their errors.

#include "Crypto.h"
#include "CryptoTestSupport.h"
#include "SignatureKeys.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ZarvelCorelib::Crypto;
using ZarvelTest::bytesOf;
using ZarvelTest::fromHex;

namespace {

// A 16-byte digest holding nulCount NUL bytes spread over it, and one backslash.
Bytes digestWithNuls(std::size_t nulCount) {
    // Starts from 16 distinct letters, none of them NUL, so that the NUL count is exactly
    // nulCount. The steps of 7 put NULs at 0, 7, 14, 5 and so on; position 15 is reached at n = 9,
    // so with ten or more NULs the backslash is overwritten too.
    Bytes digest(16);
    for (std::size_t n = 0; n < digest.size(); ++n)
        digest[n] = std::uint8_t('a' + n);
    digest[15] = '\\';
    for (std::size_t n = 0; n < nulCount; ++n)
        digest[(n * 7) % 16] = 0; // 7 is prime to 16: distinct positions
    return digest;
}

} // namespace

TEST(CryptoFraming, ExplicitExample) {
    // Each NUL becomes two bytes while the backslash stays single: 1 + 2 + 1 + 1 + 2 = 7. In the
    // frame an escaped NUL therefore looks the same as a backslash followed by the digit 0.
    Bytes text = {'a', 0, '\\', '0', 0};
    Bytes frame = framePlaintext(text, 8);
    const char expected[] = "7\na\\0\\0\\0\0\0\0\0\0\0\0\0\0\0\0\0";
    // "7\n" + 7 escaped bytes = 9, padded to 16.
    EXPECT_EQ(frame, Bytes(expected, expected + 16));
}

TEST(CryptoFraming, DigestsWithNulBytes) {
    struct Case {
        std::size_t nuls;
        std::size_t blockSize;
        std::size_t frameLength;
    };
    // The frame is the length line plus 16 bytes plus one more for each NUL, rounded up to the
    // block size. 13 NULs give 3 + 29 = 32, an exact fit for both block sizes; one more gives 33,
    // which spills into another block, 48 or 40 bytes.
    const Case cases[] = {
        {0, 16, 32},  {0, 8, 24},  {2, 16, 32},  {2, 8, 24},
        {13, 16, 32}, {13, 8, 32}, {14, 16, 48}, {14, 8, 40},
    };
    for (const Case& c : cases) {
        Bytes digest = digestWithNuls(c.nuls);
        Bytes frame = framePlaintext(digest, c.blockSize);
        std::string escapedLength = std::to_string(16 + c.nuls);
        SCOPED_TRACE(std::to_string(c.nuls) + " NUL bytes, block " + std::to_string(c.blockSize));
        // The size must hold before going on, since the iterators below reach into the frame at
        // computed places.
        ASSERT_EQ(frame.size(), c.frameLength);
        std::string head(frame.begin(), frame.begin() + escapedLength.size() + 1);
        EXPECT_EQ(head, escapedLength + "\n");
        // The escaped digest: every NUL as '\' '0', the backslash unchanged.
        std::string escaped(frame.begin() + head.size(), frame.begin() + head.size() + 16 + c.nuls);
        std::string expected;
        for (std::uint8_t byte : digest)
            expected += byte == 0 ? std::string("\\0") : std::string(1, char(byte));
        EXPECT_EQ(escaped, expected);
        for (std::size_t n = head.size() + escaped.size(); n < frame.size(); ++n)
            EXPECT_EQ(frame[n], 0) << "padding byte " << n;
    }
}

TEST(CryptoFraming, EmptyTextAndExactMultiple) {
    // The length line is written even for an empty text, so the frame is one block and not empty.
    EXPECT_EQ(framePlaintext({}, 16), bytesOf(std::string("0\n", 2) + std::string(14, '\0')));
    // "6\n" + 6 bytes is exactly 8: no padding block is added.
    EXPECT_EQ(framePlaintext(bytesOf("abcdef"), 8), bytesOf("6\nabcdef"));
}

TEST(CryptoEncrypt, IntoBufferForEveryDigestSize) {
    ZarvelTest::ScopedKeyFile keys(ZarvelTest::testKeyFileText());
    // The key file has to be in place before this call, because current() works out the path from
    // the environment. encryptInto is given these keys, while encrypt below finds them itself.
    const SignatureKeys& current = SignatureKeys::current();
    // Plains of each size up to the limit, of NUL bytes, backslashes, zeros and letters.
    const std::uint8_t alphabet[] = {0, '\\', '0', 'a', 0xff};
    // A small fixed generator, so the plains are the same on each run. The unsigned state wraps at
    // 32 bits, which is well defined.
    std::uint32_t state = 7;
    for (std::size_t size = 1; size <= digestPlainLimit; ++size) {
        Bytes plain(size);
        // Two bits of the state decide first: when both are zero, a quarter of the values, the
        // byte is NUL; otherwise one of the five is picked. NULs thus make up about 1/4 + 3/4 *
        // 1/5, or two in five, which exercises the escaping.
        for (std::uint8_t& byte : plain)
            byte = alphabet[(state = state * 1103515245u + 12345u) >> 16 & 3 ? (state >> 20) % 5 : 0];
        // The length line counts the escaped bytes, so a NUL adds two: 5 bytes with 2 NULs are
        // announced as 7.
        std::string framed = std::to_string(size + std::count(plain.begin(), plain.end(), 0)) + "\n";
        for (std::uint8_t byte : plain)
            framed += byte == 0 ? std::string("\\0") : std::string(1, char(byte));
        for (std::size_t blockSize : {8, 16}) {
            // Rounds up to whole blocks: 19 bytes with block 8 give 26 / 8 * 8 = 24, and 16 stays
            // 16.
            const std::size_t padded = (framed.size() + blockSize - 1) / blockSize * blockSize;
            EXPECT_EQ(framePlaintext(plain, blockSize),
                      bytesOf(framed + std::string(padded - framed.size(), '\0')))
                << size << " bytes, block " << blockSize;
        }
        for (int method : {1, 2, 3}) {
            // The extra last byte is a marker. It must still be 0x5a afterwards, which shows that
            // nothing was written just past digestCipherRoom.
            std::uint8_t out[digestCipherRoom + 1];
            out[digestCipherRoom] = 0x5a;
            const std::size_t written = encryptInto(plain.data(), size, method, current, out);
            // Stops here if the count is too large, since the next check copies that many bytes
            // out of the array.
            ASSERT_LE(written, digestCipherRoom) << size << " bytes, method " << method;
            EXPECT_EQ(Bytes(out, out + written), encrypt(plain, method))
                << size << " bytes, method " << method;
            EXPECT_EQ(out[digestCipherRoom], 0x5a);
        }
    }
}

TEST(CryptoText, HexAndNames) {
    EXPECT_EQ(toHex({0x0A, 0xFF}), "0AFF");
    EXPECT_EQ(toHex({}), "");
    EXPECT_EQ(toHex({0x00, 0x12, 0xab, 0x90}), "0012AB90");
    // Method 3 gets the error name although encrypt accepts it, so a name cannot be used to tell
    // whether a method is valid.
    const std::pair<int, const char*> ciphers[] = {{0, "NON"},     {1, "DES"},     {2, "AES"},
                                                   {3, "-ERROR-"}, {4, "-ERROR-"}, {-1, "-ERROR-"}};
    for (auto [method, name] : ciphers)
        EXPECT_EQ(cipherName(method), name) << method;
    const std::pair<int, const char*> digests[] = {
        {0, "NON"}, {1, "HSH"}, {2, "MD5"}, {3, "-ERROR-"}, {-1, "-ERROR-"}};
    for (auto [method, name] : digests)
        EXPECT_EQ(digestName(method), name) << method;
}

TEST(CryptoEncrypt, MethodAndInputErrors) {
    ZarvelTest::ScopedKeyFile keys(ZarvelTest::testKeyFileText());
    // Method 0 hands the input back unchanged and is the one method that takes an empty input.
    EXPECT_EQ(encrypt({}, 0), Bytes());
    EXPECT_EQ(encrypt({1, 2, 3}, 0), Bytes({1, 2, 3}));
    for (int method : {1, 2, 3})
        EXPECT_THROW(encrypt({}, method), Crypto_InvalidInput) << method;
    // An empty input with an unknown method reports the method, so the method has to be checked
    // before the input.
    for (int method : {4, -1, 100}) {
        EXPECT_THROW(encrypt({}, method), Crypto_InvalidMethod) << method;
        EXPECT_THROW(encrypt({1}, method), Crypto_InvalidMethod) << method;
    }
    // The loop above already proves the throw; this block looks at the class name and the empty
    // template.
    try {
        encrypt({}, 2);
    } catch (const Crypto_InvalidInput& e) {
        EXPECT_EQ(e.getClassName(), "Crypto_InvalidInput");
        EXPECT_EQ(e.getTemplate(), "");
    }
}

TEST(CryptoEncrypt, AesAndDesMatchOpensslOnTheFrame) {
    ZarvelTest::ScopedKeyFile keys(ZarvelTest::testKeyFileText());
    if (ZarvelTest::findOnPath("openssl").empty())
        GTEST_SKIP() << "openssl is not installed";
    std::optional<std::vector<std::string>> desArguments = ZarvelTest::opensslDesArguments();
    for (std::size_t nuls : {0, 2, 13, 14}) {
        SCOPED_TRACE(std::to_string(nuls) + " NUL bytes");
        Bytes digest = digestWithNuls(nuls);
        Bytes aes = encrypt(digest, 2);
        // 13 NULs fill 32 bytes exactly, and the 14th pushes the frame to 48.
        EXPECT_EQ(aes.size(), nuls < 14 ? 32u : 48u);
        // The reference is an optional. An empty one is unequal to any bytes, so a failed openssl
        // run fails the check instead of passing it.
        EXPECT_EQ(aes, ZarvelTest::opensslEncrypt("aes-256-ecb", ZarvelTest::testAesKey,
                                                  framePlaintext(digest, 16)));
        if (desArguments) {
            EXPECT_EQ(encrypt(digest, 1),
                      ZarvelTest::opensslEncrypt("des-ecb", ZarvelTest::testDesKey, framePlaintext(digest, 8),
                                                 *desArguments));
        }
    }
    // The skip waits until the loop is done, so the AES comparisons have run even where DES cannot
    // be checked.
    if (!desArguments)
        GTEST_SKIP()
            << "this openssl cannot run single DES (not even with the legacy provider); DES not checked";
}

TEST(CryptoEncrypt, LegacyMethodEnciphersTheFirstSixteenBytes) {
    ZarvelTest::ScopedKeyFile keys(ZarvelTest::testKeyFileText());
    const Bytes digest = fromHex("00112233445566778899AABBCCDDEEFF");
    Bytes longer = digest;
    longer.insert(longer.end(), {1, 2, 3, 4});
    // Method 3 uses no frame: 16 bytes in give 16 bytes out, with no length line and no escaping,
    // although the digest starts with a NUL.
    Bytes legacy = encrypt(digest, 3);
    EXPECT_EQ(legacy.size(), 16u);
    EXPECT_EQ(encrypt(longer, 3), legacy);
    // A shorter input is filled up with zero bytes.
    EXPECT_EQ(encrypt({0x41}, 3), encrypt(fromHex("41000000000000000000000000000000"), 3));

    // The checks above need no reference, so they run before the test may be skipped.
    std::optional<std::vector<std::string>> desArguments = ZarvelTest::opensslDesArguments();
    if (!desArguments)
        GTEST_SKIP() << "this openssl cannot run single DES (not even with the legacy provider)";
    EXPECT_EQ(legacy,
              ZarvelTest::opensslEncrypt("des-ecb", ZarvelTest::testLegacyKey, digest, *desArguments));
}

TEST(CryptoEncrypt, MissingKeyFileIsAnErrorOfTheCipherStep) {
    // The key file path is looked up again when the variable changes, so keys loaded by an earlier
    // test do not hide the error. A local setting would take the place of the variable, so the
    // test counts on there being none.
    ZarvelTest::ScopedNoKeyFile noKeys;
    EXPECT_EQ(encrypt({1, 2}, 0), Bytes({1, 2}));
    for (int method : {1, 2, 3})
        EXPECT_THROW(encrypt({1, 2}, method), SignatureKeys::Load_NotConfigured) << method;
}
