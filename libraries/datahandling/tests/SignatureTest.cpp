// The running digest and the signature text, under the test keys.

#include "Signature.h"
#include "CryptoTestSupport.h"
#include "Md5.h"
#include "SignatureKeys.h"

#include <gtest/gtest.h>

using namespace ZarvelCorelib::Crypto;
using ZarvelTest::bytesOf;
using ZarvelTest::fromHex;

namespace {

// The MD5 of zero bytes, in upper case because it is compared with signature text as it stands.
const std::string emptyMd5 = "D41D8CD98F00B204E9800998ECF8427E";

// With own set, the digest starts from four words that must agree with the start values in the
// test key file, since the tests compare this result with what Signature computes under those
// keys.
Md5::Result md5Of(const std::string& text, bool own) {
    Md5 md5(own ? Md5::StartWords{0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x76543210u}
                : Md5::standardStartWords());
    md5.update(text.data(), text.size());
    return md5.finish();
}

Bytes bytesOf(const Md5::Result& result) {
    return Bytes(result.begin(), result.end());
}

class SignatureTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the key file is set up before any test
    // body creates a Signature.
    ZarvelTest::ScopedKeyFile keys{ZarvelTest::testKeyFileText()};
};

} // namespace

// Having no digest is an error whichever digest method is chosen. Method 0 accepts text without
// complaint but digests none of it, so asking for its signature still throws.
TEST_F(SignatureTest, NothingDigestedGivesNoSignature) {
    for (int method : {0, 1, 2}) {
        Signature fresh(method, true);
        EXPECT_THROW(fresh.signature(2, true), Signature::Signature_NoDigest) << method;
    }
    Signature none(0, false);
    none.digest("some text");
    none.digest("");
    EXPECT_THROW(none.signature(0, true), Signature::Signature_NoDigest);
}

// Digesting an empty string counts as digesting: the signature is then the MD5 of zero bytes, not
// Signature_NoDigest. With own start words the same empty input gives a different value.
TEST_F(SignatureTest, EmptyTextGivesTheMd5OfNothing) {
    Signature standard(2, false);
    standard.digest("");
    EXPECT_EQ(standard.signature(0, true), "NON(MD5):" + emptyMd5);
    Signature own(2, true);
    own.digest("");
    EXPECT_EQ(own.signature(0, true), "NON(MD5):" + toHex(bytesOf(md5Of("", true))));
    EXPECT_NE(own.signature(0, false), emptyMd5);
}

// The first signature call finalises the MD5. Later calls repeat the same text, while further
// input is refused until reset, which also discards the old result and restores the start state.
TEST_F(SignatureTest, Md5ResultIsTakenOnce) {
    Signature signature(2, true);
    signature.digest("@META:\n");
    std::string first = signature.signature(2, true);
    EXPECT_EQ(signature.signature(2, true), first);
    EXPECT_THROW(signature.digest("more\n"), Signature::Digest_AlreadyFinalized);
    EXPECT_EQ(signature.signature(2, true), first);
    signature.reset();
    EXPECT_THROW(signature.signature(2, true), Signature::Signature_NoDigest);
    signature.digest("@META:\n");
    EXPECT_EQ(signature.signature(2, true), first);
}

TEST_F(SignatureTest, TextFedInPiecesEqualsTextFedWhole) {
    // The length 6 is needed because the text holds a zero byte; built from the bare literal, the
    // string would end after "b".
    const std::string lines[] = {"@META:\n", "a.y=1\n", std::string("b\0x=2\n", 6), "\n\n"};
    Signature pieces(2, true);
    std::string whole;
    for (const std::string& line : lines) {
        pieces.digest(line);
        whole += line;
    }
    EXPECT_EQ(pieces.signature(0, false), toHex(bytesOf(md5Of(whole, true))));
}

// Unlike MD5, this digest stays open after a signature. Each byte c turns the value h into h * M +
// c modulo 2^64, with M = 1099511628211: "ab" gives 97 * M + 98 = 106652627936565. The bytes
// signed are the decimal digits of that value, not its binary form.
TEST_F(SignatureTest, HshValueKeepsGrowingAfterASignature) {
    Signature hsh(1, false);
    hsh.digest("ab");
    EXPECT_EQ(hsh.signature(0, true), "NON(HSH):" + toHex(bytesOf("106652627936565")));
    hsh.digest("c");
    EXPECT_EQ(hsh.signature(0, false), toHex(bytesOf("92895538425936242")));
    Signature zero(1, false);
    zero.digest("");
    EXPECT_EQ(zero.signature(0, false), toHex(bytesOf("0")));
}

TEST_F(SignatureTest, HshBytesCountAsSigned) {
    Signature hsh(1, false);
    hsh.digest("\x80");
    // The byte 0x80 counts as -128, which wraps to 2^64 - 128.
    EXPECT_EQ(hsh.signature(0, false), toHex(bytesOf("18446744073709551488")));
    hsh.reset();
    hsh.digest("\x80\x01");
    // Read unsigned, the value would be 128 * M + 1 = 140737488411009.
    EXPECT_EQ(hsh.signature(0, false), toHex(bytesOf("18446603336221140609")));
}

// The constructor accepts an unknown method; the error comes from digest. As nothing was digested
// by then, signature reports Signature_NoDigest.
TEST_F(SignatureTest, UnknownDigestMethod) {
    for (int method : {3, -1}) {
        Signature signature(method, false);
        EXPECT_THROW(signature.digest("x"), Signature::Digest_NoMethod) << method;
        EXPECT_THROW(signature.signature(0, true), Signature::Signature_NoDigest) << method;
    }
}

TEST_F(SignatureTest, TextFormsOfEachCipherMethod) {
    // Each digest method's bytes under each cipher method: as encrypt gives them, with the
    // keys looked up or given.
    struct Case {
        int digestMethod;
        const char* digestName;
        const char* text;
        Bytes digest;
    };
    const Case cases[] = {{2, "MD5", "@META:\n", bytesOf(md5Of("@META:\n", true))},
                          {1, "HSH", "ab", bytesOf("106652627936565")}};
    const std::pair<int, std::string> ciphers[] = {{2, "AES"}, {1, "DES"}, {3, "-ERROR-"}, {0, "NON"}};
    for (const Case& c : cases) {
        Signature signature(c.digestMethod, true);
        signature.digest(c.text);
        // The same object is expected, not just equal keys. It is passed back to signature below
        // to show that given keys and looked-up keys yield the same text.
        ASSERT_EQ(signature.startKeys(), &SignatureKeys::current());
        for (const auto& [method, name] : ciphers) {
            SCOPED_TRACE(std::string(c.digestName) + " " + name);
            const std::string text = signature.signature(method, true);
            EXPECT_EQ(text, name + "(" + c.digestName + "):" + toHex(encrypt(c.digest, method)));
            // The short form is the long one without its label: "(", a three-letter digest name
            // and "):" make the 6 characters after the cipher name.
            EXPECT_EQ(signature.signature(method, false), text.substr(name.size() + 6));
            EXPECT_EQ(signature.signature(method, true, signature.startKeys()), text);
        }
        EXPECT_THROW(signature.signature(4, true), Crypto_InvalidMethod);
    }
    Signature own(2, true);
    own.digest("@META:\n");
    // The label "AES(MD5):" has 9 characters. The 16-byte MD5 becomes 32 bytes under method 2 (64
    // hex digits) and 24 under method 1 (48 digits), but stays 16 under method 3 (32 digits),
    // which adds no framing.
    EXPECT_EQ(own.signature(2, true).size(), 9u + 64u);
    EXPECT_EQ(own.signature(1, true).size(), 9u + 48u);
    EXPECT_EQ(own.signature(3, false).size(), 32u);
    EXPECT_EQ(Signature(2, false).startKeys(), nullptr);
}

TEST_F(SignatureTest, MainFormMatchesOpenssl) {
    if (ZarvelTest::findOnPath("openssl").empty())
        GTEST_SKIP() << "openssl is not installed";
    Signature own(2, true);
    own.digest("@META:\n");
    own.digest("a.y=1\n");
    // The digest is framed to whole 16-byte blocks before openssl sees it, and both digest calls
    // must add up to the one text hashed here.
    std::optional<Bytes> reference = ZarvelTest::opensslEncrypt(
        "aes-256-ecb", ZarvelTest::testAesKey, framePlaintext(bytesOf(md5Of("@META:\na.y=1\n", true)), 16));
    ASSERT_TRUE(reference.has_value());
    EXPECT_EQ(own.signature(2, true), "AES(MD5):" + toHex(*reference));
}

TEST_F(SignatureTest, LegacyFormMatchesOpenssl) {
    std::optional<std::vector<std::string>> desArguments = ZarvelTest::opensslDesArguments();
    if (!desArguments)
        GTEST_SKIP() << "this openssl cannot run single DES (not even with the legacy provider)";
    Signature standard(2, false);
    standard.digest("@META:\n");
    // The digest goes in unframed: its 16 bytes are exactly two DES blocks. The standard start
    // words are used on both sides, so this form depends on the key file only for its cipher key.
    std::optional<Bytes> reference = ZarvelTest::opensslEncrypt(
        "des-ecb", ZarvelTest::testLegacyKey, bytesOf(md5Of("@META:\n", false)), *desArguments);
    ASSERT_TRUE(reference.has_value());
    EXPECT_EQ(standard.signature(3, false), toHex(*reference));
}

// A plain TEST, because the SignatureTest fixture would supply a key file. Own start words and the
// HSH digest need the keys as soon as text is digested; standard MD5 needs them only when a cipher
// is applied.
TEST(SignatureWithoutKeys, KeyFileIsNeededOnlyWhereKeysAreUsed) {
    ZarvelTest::ScopedNoKeyFile noKeys;
    Signature own(2, true); // reset never fails
    EXPECT_THROW(own.digest("x"), SignatureKeys::Load_NotConfigured);
    EXPECT_THROW(own.signature(0, true), Signature::Signature_NoDigest); // nothing was digested

    Signature hsh(1, false);
    EXPECT_THROW(hsh.digest("x"), SignatureKeys::Load_NotConfigured);

    Signature standard(2, false);
    standard.digest("");
    EXPECT_EQ(standard.signature(0, false), emptyMd5);
    EXPECT_THROW(standard.signature(2, true), SignatureKeys::Load_NotConfigured);
    // The MD5 result was taken before the cipher step failed.
    EXPECT_THROW(standard.digest("x"), Signature::Digest_AlreadyFinalized);
}
