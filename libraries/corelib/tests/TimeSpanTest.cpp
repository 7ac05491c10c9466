/*
 * Checks how a time span is written as text, read back, converted and compared. A span shows three
 * separate counts: years, months, and milliseconds for everything from days down. Years and months
 * have no fixed length, so they enter a millisecond total only on request or in a comparison, at
 * an average month of 2629746000 ms.
 */
#include "TimeSpan.h"

#include <gtest/gtest.h>

using namespace ZarvelCorelib;

namespace {

TEST(TimeSpanText, ToString) {
    // The seven-argument form runs from years down to milliseconds. 90061001 ms splits into one
    // day, hour, minute and 1.001 s. Each part of a negative span carries its own sign, and a
    // fraction is written with three digits.
    const std::pair<TimeSpan, const char*> cases[] = {
        {TimeSpan(90061001), "P1DT1H1M1.001S"},
        {TimeSpan(1, 2, 0, 0, 0, 0, 0), "P1Y2M"},
        {TimeSpan(1000), "PT1S"},
        {TimeSpan(61000), "PT1M1S"},
        {TimeSpan(0), "P"},
        {TimeSpan(-90000000), "P-1DT-1H"},
        {TimeSpan(-1500), "PT-1.500S"},
        {TimeSpan(-500), "PT-0.500S"},
        {TimeSpan(0, 0, 3, 0, 0, 0, 0), "P3D"},
        {TimeSpan(0, 0, 0, 0, 0, 0, 10), "PT0.010S"},
        {TimeSpan(-1, -2, 0, 0, 0, 0, 0), "P-1Y-2M"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.first.toString(), c.second);
    }
}

TEST(TimeSpanText, Parse) {
    struct Case {
        const char* text;
        int64_t years, months, milliseconds;
    };
    // The first row adds up as 259200000 + 14400000 + 300000 + 6500. Unknown characters inside a
    // number are skipped, so "1X2D" reads as 12 days. Digits past the millisecond are cut towards
    // zero: -0.0019 s gives -1.
    const Case cases[] = {
        {"P1Y2M3DT4H5M6.5S", 1, 2, 273906500},
        {"PT1.5S", 0, 0, 1500},
        {"P2W", 0, 0, 0},
        {"P1d", 0, 0, 86400000},
        {"p1d", 0, 0, 0},
        {"1D", 0, 0, 0},
        {"P", 0, 0, 0},
        {"", 0, 0, 0},
        {"xxP1M", 0, 1, 0},
        {"PT1M", 0, 0, 60000},
        {"P1H1S", 0, 0, 0},  // hours and seconds belong to the time part
        {"PT1Y1D", 0, 0, 0}, // years and days to the date part
        {"P-1DT-1H", 0, 0, -90000000},
        {"PT-1.500S", 0, 0, -1500},
        {"P1DT0.0005S", 0, 0, 86400000},
        {"P1X2D", 0, 0, 86400000 * 12LL},
        {"P99999999999D", 0, 0, 2147483647LL * 86400000}, // numbers are read as 32-bit values
        {"PT1e400S", 0, 0, 1400000},                      // 'e' is skipped
        {"PT1.001S", 0, 0, 1001},
        {"PT-0.0019S", 0, 0, -1},
        {"PT2.999999S", 0, 0, 2999},
    };
    for (const Case& c : cases) {
        TimeSpan span{std::string(c.text)};
        EXPECT_EQ(span.getYears(), c.years) << c.text;
        EXPECT_EQ(span.getMonths(), c.months) << c.text;
        EXPECT_EQ(span.getMilliseconds(), c.milliseconds) << c.text;
    }
    // What toString writes reads back.
    for (int64_t ms : {0LL, 1LL, 999LL, 90061001LL, -90061001LL, 86400000LL * 400 + 7}) {
        TimeSpan span(ms);
        EXPECT_EQ(TimeSpan(span.toString()).getMilliseconds(), ms) << span.toString();
    }
}

TEST(TimeSpanValues, MillisecondsAndCompare) {
    EXPECT_EQ(TimeSpan(0, 1, 0, 0, 0, 0, 0).toMilliseconds(true), 2629746000LL);
    EXPECT_EQ(TimeSpan(1, 0, 0, 0, 0, 0, 5).toMilliseconds(true), 12 * 2629746000LL + 5);
    EXPECT_EQ(TimeSpan(1, 0, 0, 0, 0, 0, 5).toMilliseconds(false), 5);
    EXPECT_EQ(TimeSpan(0, 0, 1, 2, 3, 4, 5).getMilliseconds(), 93784005);
    // The average month lies between 30 days (2592000000 ms) and 31 days (2678400000 ms).
    EXPECT_EQ(TimeSpan(std::string("P1M")).compare(TimeSpan(std::string("P30D"))), 1);
    EXPECT_EQ(TimeSpan(std::string("P1M")).compare(TimeSpan(2629746000LL)), 0);
    EXPECT_EQ(TimeSpan(std::string("P1M")).compare(TimeSpan(std::string("P31D"))), -1);
    TimeSpan span(1, 2, 3, 0, 0, 0, 0);
    // Setting the milliseconds replaces the whole span, clearing years and months too.
    span.setMilliseconds(7);
    EXPECT_EQ(span.getYears(), 0);
    EXPECT_EQ(span.getMonths(), 0);
    EXPECT_EQ(span.getMilliseconds(), 7);
    // Lengths beyond 64 bits stop at the limit instead of wrapping.
    EXPECT_EQ(TimeSpan(INT64_MAX / 12, 0, 0, 0, 0, 0, 0).toMilliseconds(true), INT64_MAX);
    EXPECT_EQ(TimeSpan(0, 0, INT64_MIN / 1000, 0, 0, 0, 0).getMilliseconds(), INT64_MIN);
    // Both lengths stop at the same limit, so they compare equal although one has ten times the
    // days.
    EXPECT_EQ(
        TimeSpan(0, 0, INT64_MAX / 1000, 0, 0, 0, 0).compare(TimeSpan(0, 0, INT64_MAX / 100, 0, 0, 0, 0)), 0);
}

} // namespace
