// The record numbers' decimal text against std::to_chars: every power of ten and its
// neighbours, the ends of the types, and random values of every width.

#include "DecimalText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Writes each number twice, with std::to_chars and with DecimalText::put, and expects equal texts.
// Both strings take their extent from what the call returned, so a wrong length fails just as a
// wrong digit does. The test passes unsigned 64-bit and signed 32-bit values through this helper,
// and a mismatch ends only the helper's own call, so the loops go on.
template <typename Number> void expectAsToChars(Number value) {
    char expected[32];
    char got[32];
    const std::string reference(expected, std::to_chars(expected, expected + sizeof expected, value).ptr);
    const std::string text(got, ZarvelCorelib::DecimalText::put(got, value));
    ASSERT_EQ(text, reference);
}

TEST(DecimalText, WritesAsToChars) {
    std::vector<std::uint64_t> wide = {0, std::numeric_limits<std::uint64_t>::max()};
    for (std::uint64_t power = 1; power <= 10000000000000000000ULL; power *= 10) {
        wide.insert(wide.end(), {power - 1, power, power + 1});
        // Another factor of ten would wrap modulo 2^64 to a value still below the limit, so the
        // loop condition alone would not stop here.
        if (power == 10000000000000000000ULL)
            break;
    }
    std::mt19937_64 random(21);
    for (int width = 1; width <= 64; ++width)
        for (int n = 0; n < 2000; ++n)
            wide.push_back(random() >> (64 - width));
    for (std::uint64_t value : wide)
        expectAsToChars(value);
    for (std::int32_t value : {0, 1, -1, 9, -10, 99999999, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()})
        expectAsToChars(value);
    for (int n = 0; n < 20000; ++n)
        expectAsToChars(static_cast<std::int32_t>(random()));
    for (std::int64_t power = 1; power <= 1000000000; power *= 10)
        for (std::int64_t value : {power - 1, power, power + 1})
            for (std::int64_t sign : {1, -1})
                expectAsToChars(static_cast<std::int32_t>(sign * value));
    for (int width = 1; width <= 31; ++width)
        for (int n = 0; n < 2000; ++n) {
            // At most 31 random bits remain, so the value is not negative and its negation also
            // fits.
            const auto value = static_cast<std::int32_t>(random() >> (64 - width));
            expectAsToChars(value);
            expectAsToChars(static_cast<std::int32_t>(-value));
        }
}

} // namespace
