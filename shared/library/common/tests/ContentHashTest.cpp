// The content hash in blocks against its definition, one byte at a time.

#include "ContentHash.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace Zarvel {
namespace {

std::uint64_t byteAtATime(const std::string& bytes) {
    std::uint64_t hash = 0;
    for (char byte : bytes)
        hash =
            hash * 37 + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(byte)));
    return hash;
}

TEST(ContentHash, BlocksGiveTheValueOfTheByteAtATimeForm) {
    std::mt19937 random(21);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(round < 200 ? round : random() % 5000, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        const std::uint64_t expected = byteAtATime(bytes);
        EXPECT_EQ(updateContentHash(0, bytes.data(), bytes.size()), expected) << bytes.size();
        // Taken in piece by piece, split anywhere.
        std::uint64_t hash = 0;
        for (std::size_t done = 0; done < bytes.size();) {
            const std::size_t piece = std::min<std::size_t>(bytes.size() - done, random() % 100);
            hash = updateContentHash(hash, bytes.data() + done, piece);
            done += piece;
        }
        EXPECT_EQ(hash, expected) << bytes.size();
        // Two parts hashed apart and joined.
        const std::size_t split = bytes.empty() ? 0 : random() % (bytes.size() + 1);
        EXPECT_EQ(joinContentHashes(updateContentHash(0, bytes.data(), split),
                                    updateContentHash(0, bytes.data() + split, bytes.size() - split),
                                    bytes.size() - split),
                  expected)
            << bytes.size() << " split at " << split;
    }
}

// The bytes at the ends of their range, where the sums of a block are largest.
TEST(ContentHash, ExtremeBytesGiveTheValueOfTheByteAtATimeForm) {
    const std::string fills[] = {std::string(1, '\x80'), std::string(1, '\x7F'), std::string(1, '\xFF'),
                                 std::string("\x80\x7F"), std::string("\x7F\x80\x80")};
    for (const std::string& fill : fills) {
        std::string bytes;
        while (bytes.size() < 4096 + 61)
            bytes += fill;
        EXPECT_EQ(updateContentHash(0, bytes.data(), bytes.size()), byteAtATime(bytes))
            << static_cast<int>(fill[0]) << " first of " << fill.size();
    }
}

} // namespace
} // namespace Zarvel
