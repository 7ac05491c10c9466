// MD5 against the RFC 1321 test suite, the openssl command, and (for the own start
// words) an independent MD5 written in Python whose start state can be set.

#include "Md5.h"
#include "CryptoTestSupport.h"
#include "ProcessRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

using ZarvelCorelib::Crypto::Bytes;
using ZarvelCorelib::Crypto::Md5;
using ZarvelCorelib::Crypto::toHex;

namespace {

// Hashes data with Md5 and compares the upper-case hex digest with one obtained independently:
// fixed digests, a plain implementation in C++, the openssl command or a Python script. A digest
// object takes its start words first, then any number of updates, then finish; restart makes it
// usable for the next message. The start words are a parameter throughout, because both the
// standard ones and a set of own ones have to give the right result. Random inputs come from fixed
// seeds, so a failure can be repeated, and the tests that need an external program skip themselves
// when it is not on the path.
std::string md5Hex(const std::string& data, const Md5::StartWords& start = Md5::standardStartWords()) {
    Md5 md5(start);
    md5.update(data.data(), data.size());
    Md5::Result result = md5.finish();
    return toHex(Bytes(result.begin(), result.end()));
}

std::string lower(std::string text) {
    // The cast matters for bytes from 0x80 up: as negative char values they would be outside the
    // range that std::tolower accepts.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string randomBytes(std::size_t size, unsigned seed) {
    // The same size and seed give the same bytes on each run. Only the low eight bits of each
    // generated number are kept, so zero bytes and bytes above 0x7F occur too.
    std::mt19937 generator(seed);
    std::string data(size, '\0');
    for (char& c : data)
        c = char(generator());
    return data;
}

// Sizes around the 56-byte padding limit and the 64-byte block.
const std::size_t edgeSizes[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 4096 + 17};

} // namespace

TEST(Md5, Rfc1321TestSuite) {
    struct Case {
        std::string input;
        std::string digest;
    };
    // The inputs of 62 and 80 characters need two blocks: 62 bytes, the 0x80 mark and the 8-byte
    // length make 71, more than 64.
    const Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(md5Hex(c.input), c.digest) << '"' << c.input << '"';
}

TEST(Md5, PiecewiseFeedingGivesTheSameResult) {
    const std::string data = randomBytes(1000, 7);
    const std::string whole = md5Hex(data);
    // Pieces of 64 bytes keep to the block borders, 63 and 65 drift across them by one byte a
    // time, and 200 spans several blocks in one call.
    for (std::size_t piece : {1, 3, 55, 63, 64, 65, 200}) {
        Md5 md5;
        // The last piece is cut to what is left: with pieces of 55 bytes, 18 full ones cover 990
        // bytes and the last has 10.
        for (std::size_t offset = 0; offset < data.size(); offset += piece)
            md5.update(data.data() + offset, std::min(piece, data.size() - offset));
        Md5::Result result = md5.finish();
        EXPECT_EQ(toHex(Bytes(result.begin(), result.end())), whole) << "pieces of " << piece;
    }
}

// RFC 1321 in its table form, one byte of the message at a time: the reference of the
// unrolled digest on data of every length and cut at any point.
std::string referenceMd5Hex(const std::string& data, const Md5::StartWords& start) {
    // Rotation counts, one row for each group of 16 steps. All lie between 4 and 23, so neither
    // shift of the rotation below reaches the full 32 bits, which would be undefined.
    static const int shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                   5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                   4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                   6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    std::uint32_t constants[64];
    // Each constant is the whole part of 2^32 times the absolute sine of the step number, counted
    // from 1 and taken in radians.
    for (int n = 0; n < 64; ++n)
        constants[n] = std::uint32_t(std::fabs(std::sin(double(n + 1))) * 4294967296.0);
    // The mark byte is added even when the data already ends at a block border. 55 bytes become 56
    // and fit one block with the length; 56 bytes become 57 and are filled up to 120, giving two
    // blocks.
    std::string message = data + '\x80';
    while (message.size() % 64 != 56)
        message += '\0';
    // The length counts bits, not bytes, and goes low byte first: 3 bytes of data give 24, stored
    // as 0x18 and seven zero bytes.
    for (int n = 0; n < 8; ++n)
        message += char((std::uint64_t(data.size()) * 8) >> (8 * n));
    std::uint32_t state[4] = {start[0], start[1], start[2], start[3]};
    for (std::size_t block = 0; block < message.size(); block += 64) {
        std::uint32_t words[16] = {};
        // Words are little-endian: "abc" and its mark byte give 0x80636261. Without the step
        // through uint8_t a byte such as 0x80 would be sign-extended and spoil the higher bytes of
        // the word.
        for (int n = 0; n < 64; ++n)
            words[n / 4] |= std::uint32_t(std::uint8_t(message[block + n])) << (8 * (n % 4));
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        for (int n = 0; n < 64; ++n) {
            std::uint32_t mixed;
            int word;
            if (n < 16) {
                mixed = (b & c) | (~b & d);
                word = n;
            } else if (n < 32) {
                mixed = (d & b) | (~d & c);
                // Each later group reads the 16 words in another order: step 16 takes word 1 and
                // step 17 word 6, as 5 * 17 + 1 = 86 leaves 6.
                word = (5 * n + 1) % 16;
            } else if (n < 48) {
                mixed = b ^ c ^ d;
                word = (3 * n + 5) % 16;
            } else {
                mixed = c ^ (b | ~d);
                word = (7 * n) % 16;
            }
            // The sum must be taken before a is overwritten below. It wraps modulo 2^32, as MD5
            // requires.
            const std::uint32_t sum = a + mixed + constants[n] + words[word];
            a = d;
            d = c;
            // c takes the old b, so this has to come before b changes.
            c = b;
            b += (sum << shifts[n]) | (sum >> (32 - shifts[n]));
        }
        // The block's result is added to the state it started from, and the sum is the start of
        // the next block.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }
    Bytes result;
    for (std::uint32_t word : state)
        for (int n = 0; n < 4; ++n)
            result.push_back(std::uint8_t(word >> (8 * n)));
    return toHex(result);
}

TEST(Md5, MatchesTheTableFormOnRandomDataCutAnywhere) {
    std::mt19937 generator(2024);
    // The same words are used for the Python comparison below. Odd rounds start from them, even
    // rounds from the standard words.
    const Md5::StartWords own = {0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x76543210u};
    for (int round = 0; round < 300; ++round) {
        const std::string data = randomBytes(generator() % 700, unsigned(round));
        const Md5::StartWords start = round % 2 == 0 ? Md5::standardStartWords() : own;
        // Fed in pieces of random lengths, as the lines of a data log come.
        Md5 md5(start);
        // Empty data never enters the loop, so a digest finished without any update is covered as
        // well.
        for (std::size_t offset = 0; offset < data.size();) {
            // A piece may be empty, since the remainder can be 0. Such an update must change
            // nothing, and the loop simply draws again.
            const std::size_t piece = std::min<std::size_t>(generator() % 150, data.size() - offset);
            md5.update(data.data() + offset, piece);
            offset += piece;
        }
        const Md5::Result result = md5.finish();
        ASSERT_EQ(toHex(Bytes(result.begin(), result.end())), referenceMd5Hex(data, start))
            << data.size() << " bytes, round " << round;
    }
}

TEST(Md5, MatchesOpensslAtBlockEdges) {
    if (ZarvelTest::findOnPath("openssl").empty())
        GTEST_SKIP() << "openssl is not installed";
    for (std::size_t size : edgeSizes) {
        const std::string data = randomBytes(size, unsigned(size));
        EXPECT_EQ(lower(md5Hex(data)), ZarvelTest::opensslMd5(data)) << size << " bytes";
    }
}

TEST(Md5, RestartBeginsANewDigest) {
    Md5 md5;
    md5.update("something else", 14);
    // The result is dropped on purpose: finishing leaves a used state behind, from which restart
    // has to recover.
    md5.finish();
    md5.restart(Md5::standardStartWords());
    md5.update("abc", 3);
    Md5::Result result = md5.finish();
    EXPECT_EQ(toHex(Bytes(result.begin(), result.end())), "900150983CD24FB0D6963F7D28E17F72");
}

// RFC 1321 written out in Python with the start words as a parameter. It checks itself
// against hashlib with the standard words before it prints anything.
const char* const pythonMd5 = R"PY(
import hashlib, struct, sys
def md5(data, start):
    s = [[7, 12, 17, 22][i % 4] for i in range(16)]
    s += [[5, 9, 14, 20][i % 4] for i in range(16)]
    s += [[4, 11, 16, 23][i % 4] for i in range(16)]
    s += [[6, 10, 15, 21][i % 4] for i in range(16)]
    import math
    k = [int(abs(math.sin(i + 1)) * 2**32) & 0xffffffff for i in range(64)]
    rol = lambda x, c: ((x << c) | (x >> (32 - c))) & 0xffffffff
    msg = data + b"\x80" + b"\0" * ((55 - len(data)) % 64) + struct.pack("<Q", (8 * len(data)) & (2**64 - 1))
    h = list(start)
    for off in range(0, len(msg), 64):
        x = struct.unpack("<16I", msg[off:off + 64])
        a, b, c, d = h
        for i in range(64):
            if i < 16: f, g = (b & c) | (~b & d), i
            elif i < 32: f, g = (d & b) | (~d & c), (5 * i + 1) % 16
            elif i < 48: f, g = b ^ c ^ d, (3 * i + 5) % 16
            else: f, g = c ^ (b | (~d & 0xffffffff)), (7 * i) % 16
            f = (f + a + k[i] + x[g]) & 0xffffffff
            a, d, c, b = d, c, b, (b + rol(f, s[i])) & 0xffffffff
        h = [(p + q) & 0xffffffff for p, q in zip(h, (a, b, c, d))]
    return struct.pack("<4I", *h).hex().upper()
standard = (0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476)
for n in (0, 3, 55, 56, 64, 200):
    assert md5(bytes(range(n)), standard) == hashlib.md5(bytes(range(n))).hexdigest().upper()
start = tuple(int(w, 16) for w in sys.argv[1:5])
data = sys.stdin.buffer.read()
for size in map(int, sys.argv[5:]):
    print(md5(data[:size], start))
    data = data[size:]
)PY";

TEST(Md5, OwnStartWordsMatchAnIndependentImplementation) {
    std::string python = ZarvelTest::findOnPath("python3");
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    const Md5::StartWords start = {0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x76543210u};
    // One run for all sizes: the inputs go one after the other on standard input.
    std::vector<std::string> argv = {python, "-c", pythonMd5, "01234567", "89abcdef", "fedcba98", "76543210"};
    std::vector<std::string> inputs;
    std::string allInputs;
    for (std::size_t size : edgeSizes) {
        // The seed is shifted by 100 so that the data differs from that of the openssl comparison.
        // The inputs are kept to be hashed here after the script has run.
        inputs.push_back(randomBytes(size, unsigned(size) + 100));
        allInputs += inputs.back();
        argv.push_back(std::to_string(size));
    }
    ZarvelTest::ProcessResult result = ZarvelTest::runProcess(argv, {}, "", allInputs, 60);
    // The script's own check against hashlib ends it with an error when it fails, so a broken
    // reference stops the test here.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream lines(result.out);
    for (const std::string& input : inputs) {
        std::string reference;
        // The script prints one digest a line in the order of the sizes. A missing line leaves the
        // reference empty, which cannot equal a digest.
        std::getline(lines, reference);
        EXPECT_EQ(md5Hex(input, start), reference) << input.size() << " bytes";
    }
    // Guards against start words that are accepted but ignored.
    EXPECT_NE(md5Hex("abc", start), md5Hex("abc"));
}
