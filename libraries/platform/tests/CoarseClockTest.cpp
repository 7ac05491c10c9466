#include "CoarseClock.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

std::chrono::nanoseconds exactNow() {
    return std::chrono::system_clock::now().time_since_epoch();
}

// The zone cache relies on both bounds: a coarse reading is never later than the exact
// clock read after it, and less than a second behind the one read before it (its whole
// seconds at most one less).
TEST(CoarseClock, NeverAheadOfTheExactClockAndLessThanASecondBehind) {
    using std::chrono::seconds;
    for (int n = 0; n < 200000; ++n) {
        const auto before = exactNow();
        const std::int64_t coarse = ZarvelPlatform::coarseUnixSeconds();
        const auto after = exactNow();
        ASSERT_LE(seconds(coarse), after) << "reading " << n;
        ASSERT_LE(std::chrono::duration_cast<seconds>(before).count() - coarse, 1) << "reading " << n;
    }
}

} // namespace
