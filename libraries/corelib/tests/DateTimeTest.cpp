/*
 * Checks the conversion between a millisecond count and calendar fields, along with text forms,
 * month names, arithmetic, truncation and zone rules. Day 0 of the count is 1899-12-31, so
 * 86400000 is the start of 1900-01-01, which is also the default value that out-of-range input
 * falls back to. DateTime holds the count and a zone, and DateTimeDetails holds the separate
 * fields; the tests go from one to the other and back. Expected instants come from the C library
 * or from written-out constants. Tests that depend on the default zone set it through
 * ZoneEnvironment first.
 */
#include "DateTime.h"
#include "DateTimeCalendar.h"
#include "TimeSpan.h"
#include "TimeTestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <random>

using namespace ZarvelCorelib;

namespace {

constexpr uint64_t msPerDay = 86400000ULL;
// 1970-01-01 in this count: day number 25568 times 86400000. It is a whole number of seconds, so
// ms % 1000 is the same before and after subtracting it.
constexpr uint64_t epoch = 2209075200000ULL;

// Standard offset first, then in brackets the daylight shift with its start and end as month,
// week, day and hour. Day 6 is Sunday, as in dayOfWeek where Monday is 0, and week 5 means the
// last one. In 2010 daylight time therefore runs from March 28, 02:00, to October 31, 03:00, local
// time.
const std::string berlinRule = "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)";

// A fixed offset of 0 keeps a test independent of the default zone of the machine it runs on.
TimeZone utc() {
    return TimeZone::fixedOffset(0);
}

// Expected values go through this helper and not through DateTimeDetails, so an error in the class
// under test cannot shift both sides of a comparison alike.
uint64_t referenceMilliseconds(int year, int month, int day, int hour, int minute, int second, int ms) {
    return ZarvelTest::utcMilliseconds(year, month, day, hour, minute, second, ms);
}

// Prints the members as they stand, without toString, so that a check sees what parse or toZone
// really stored. The casts match the format, since int64_t need not be long long.
std::string fields(const DateTimeDetails& d) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld.%03lld",
                  (long long)d.year, (long long)d.month, (long long)d.day, (long long)d.hour,
                  (long long)d.minute, (long long)d.second, (long long)d.millisecond);
    return buffer;
}

TEST(DateTimeCalendar, EveryDayAgreesWithTheCLibrary) {
    // 1900-01-01 to 2499-12-31, against gmtime_r and timegm; the time of day varies.
    const int64_t first = dayNumber(1900, 1, 1);
    const int64_t last = dayNumber(2499, 12, 31);
    // Fixes the origin: 1900-01-01 must be day 1, because the loop multiplies day numbers straight
    // into milliseconds.
    ASSERT_EQ(first, 1);
    for (int64_t number = first; number <= last; ++number) {
        // Moves the time of day along with the date: day 1 is tested at 02:11:59.003, day 11 at
        // 00:11:49.033. Hours, minutes, seconds and milliseconds are thus covered without a second
        // loop.
        const uint64_t timeOfDay = static_cast<uint64_t>(number) * 7919003ULL % msPerDay;
        const uint64_t ms = static_cast<uint64_t>(number) * msPerDay + timeOfDay;
        // Integer division rounds towards zero, but seconds before 1970 must round down. One
        // millisecond before the epoch, -1 / 1000 is 0, and the correction makes it -1, which is
        // 23:59:59 of the day before, with 999 as the milliseconds.
        const time_t unix = static_cast<time_t>(
            (static_cast<int64_t>(ms) - static_cast<int64_t>(epoch)) / 1000 -
            ((static_cast<int64_t>(ms) < static_cast<int64_t>(epoch) && ms % 1000) ? 1 : 0));
        struct tm ref {};
        ASSERT_NE(gmtime_r(&unix, &ref), nullptr);
        const DateTimeDetails d = DateTime(ms, utc()).toUtcDetails();
        ASSERT_EQ(d.year, ref.tm_year + 1900) << number;
        ASSERT_EQ(d.month, ref.tm_mon + 1) << number;
        ASSERT_EQ(d.day, ref.tm_mday) << number;
        ASSERT_EQ(d.hour, ref.tm_hour) << number;
        ASSERT_EQ(d.minute, ref.tm_min) << number;
        ASSERT_EQ(d.second, ref.tm_sec) << number;
        ASSERT_EQ(d.millisecond, static_cast<int64_t>(ms % 1000)) << number;
        // The C library counts weekdays from Sunday as 0, DateTimeDetails from Monday as 0. Sunday
        // becomes (0 + 6) % 7 = 6. The day of the year starts at 0 there and at 1 here.
        ASSERT_EQ(d.dayOfWeek, (ref.tm_wday + 6) % 7) << number;
        ASSERT_EQ(d.dayOfYear, ref.tm_yday + 1) << number;

        // The ISO week, except that the last days of December keep counting.
        char iso[8];
        strftime(iso, sizeof iso, "%V", &ref);
        int64_t week = std::atoi(iso);
        // December 28 always lies in the last ISO week of its year, so the days after it that %V
        // puts into week 1 are expected one week later. For 2008-12-29 %V gives 01 and December 28
        // gives 52, so 53 is expected.
        if (d.month == 12 && week == 1) {
            struct tm dec28 = ref;
            dec28.tm_mday = 28;
            // Changing tm_mday alone leaves the weekday and day of the year of the old date in the
            // struct, and %V is computed from these. The way through timegm and gmtime_r fills
            // them in again.
            time_t t = timegm(&dec28);
            gmtime_r(&t, &dec28);
            strftime(iso, sizeof iso, "%V", &dec28);
            week = std::atoi(iso) + 1;
        }
        ASSERT_EQ(d.week, week) << number;

        // And back: fields to milliseconds, and the C library's count.
        DateTimeDetails back(d.year, d.month, d.day, d.hour, d.minute, d.second, d.millisecond, false);
        ASSERT_EQ(back.toMilliseconds(), ms) << number;
        ASSERT_EQ(referenceMilliseconds(ref.tm_year + 1900, ref.tm_mon + 1, ref.tm_mday, ref.tm_hour,
                                        ref.tm_min, ref.tm_sec, static_cast<int>(ms % 1000)),
                  ms)
            << number;
    }
}

TEST(DateTimeCalendar, DaysOfMonthsAndDatesOverTheWholeRange) {
    // dayOfYear against the month-by-month sum, for months outside 1 to 12 as well (the
    // months after the year count as its twelve), and the date of random day numbers up
    // to the last instant against gmtime_r.
    std::mt19937_64 random(19000101);
    std::uniform_int_distribution<int64_t> years(1, 300000000);
    for (int i = 0; i < 20000; ++i) {
        // The first 1000 rounds take each year from 1896 to 2895, which covers the century rules
        // without gaps. The rest are drawn from the whole range.
        const int64_t year = i < 1000 ? 1896 + i : years(random);
        for (int64_t month = -2; month <= 15; ++month) {
            // Starts at 7 because day 7 of the month is asked for. For months -2 to 1 the loop
            // adds nothing and 7 is expected; for 13 to 15 it stops after December, so month 14 of
            // 2011 gives 365 + 7 = 372.
            int64_t sum = 7;
            for (int64_t m = 1; m < month && m <= 12; ++m) {
                sum += daysInMonth(year, m);
            }
            ASSERT_EQ(dayOfYear(year, month, 7), sum) << year << "-" << month;
        }
    }
    // The upper limit is the largest day number whose milliseconds still fit into int64_t. Years
    // stay below 300 million there, which tm_year can hold.
    std::uniform_int_distribution<int64_t> numbers(0, std::numeric_limits<int64_t>::max() /
                                                          static_cast<int64_t>(msPerDay));
    for (int i = 0; i < 200000; ++i) {
        const int64_t number = numbers(random);
        // Day numbers before 25568 give negative seconds, which gmtime_r reads as dates before
        // 1970.
        const time_t unix = static_cast<time_t>((number - dayNumber(1970, 1, 1)) * 86400);
        struct tm ref {};
        ASSERT_NE(gmtime_r(&unix, &ref), nullptr);
        int64_t year = 0;
        int64_t month = 0;
        int64_t day = 0;
        dateFromDayNumber(number, year, month, day);
        ASSERT_EQ(year, static_cast<int64_t>(ref.tm_year) + 1900) << number;
        ASSERT_EQ(month, ref.tm_mon + 1) << number;
        ASSERT_EQ(day, ref.tm_mday) << number;
        ASSERT_EQ(dayNumber(year, month, day), number);
    }
}

TEST(DateTimeCalendar, CalendarFunctions) {
    EXPECT_TRUE(isLeapYear(2000));
    EXPECT_FALSE(isLeapYear(1900));
    EXPECT_TRUE(isLeapYear(2004));
    EXPECT_FALSE(isLeapYear(2100));
    EXPECT_EQ(daysInMonth(2011, 2), 28);
    EXPECT_EQ(daysInMonth(2012, 2), 29);
    EXPECT_EQ(daysInMonth(2012, 9), 30);
    // A month above 12 counts as 31 days instead of failing.
    EXPECT_EQ(daysInMonth(2012, 13), 31);
    EXPECT_EQ(leapDaysSince1900(1900), 0);
    EXPECT_EQ(leapDaysSince1900(1905), 1);
    // The day number is the days before the year plus the day of the year: 25567 + 1 = 25568. The
    // 25567 are 70 * 365 plus the 17 leap days from 1904 to 1968, as 1900 is not a leap year.
    EXPECT_EQ(daysBeforeYear(1970), 25567);
    EXPECT_EQ(dayNumber(1970, 1, 1), 25568);
    EXPECT_EQ(dayOfYear(2012, 3, 1), 61);

    struct WeekCase {
        int year, month, day, week;
    };
    const WeekCase weeks[] = {
        {2010, 1, 4, 1},                        // January 4 is a Monday
        {2010, 1, 3, 53},                       // belongs to the last week of 2009
        {2009, 1, 1, 1},                        // a Thursday
        {2008, 12, 29, 53},                     // ISO week 1 of 2009: the count goes on here
        {2008, 12, 28, 52}, {2012, 12, 31, 53}, // ISO week 1 of 2013
        {2015, 12, 31, 53},                     // ISO week 53 as well
        {2021, 1, 3, 53},                       // the last week of 2020
        {1900, 1, 1, 1},
    };
    for (const WeekCase& c : weeks) {
        EXPECT_EQ(weekOfYear(c.year, c.month, c.day), c.week) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(DateTimeValues, EpochAndEdges) {
    struct Case {
        uint64_t ms;
        const char* text;
    };
    // A count of 0 stands for "not set" and shows as the default 1900-01-01, although 1000 already
    // shows as a second into 1899-12-31. Years above 9999 are written with more digits and not
    // cut.
    const Case cases[] = {
        {86400000ULL, "1900-01-01T00:00:00.000Z"},
        {2209075200000ULL, "1970-01-01T00:00:00.000Z"},
        {0, "1900-01-01T00:00:00.000Z"},
        {1000, "1899-12-31T00:00:01.000Z"},
        {86399999ULL, "1899-12-31T23:59:59.999Z"},
        {referenceMilliseconds(2068, 12, 30, 1, 2, 3, 4), "2068-12-30T01:02:03.004Z"},
        {referenceMilliseconds(2000, 12, 30, 0, 0, 0, 0), "2000-12-30T00:00:00.000Z"},
        {referenceMilliseconds(2000, 12, 31, 23, 59, 59, 999), "2000-12-31T23:59:59.999Z"},
        {referenceMilliseconds(2010, 5, 6, 7, 8, 9, 10), "2010-05-06T07:08:09.010Z"},
        {referenceMilliseconds(9999, 12, 31, 23, 59, 59, 999), "9999-12-31T23:59:59.999Z"},
        {referenceMilliseconds(10000, 1, 1, 0, 0, 0, 0), "10000-01-01T00:00:00.000Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTime(c.ms, utc()).toUtcDetails().toString(true, false, false), c.text) << c.ms;
    }
    // 1899-12-31 is a Sunday.
    EXPECT_EQ(DateTime(1000, utc()).toUtcDetails().dayOfWeek, 6);
    // Every value a DateTime can hold breaks down and comes back.
    const uint64_t values[] = {1, 86399999ULL, 86400000ULL, 253402300800000ULL, UINT64_MAX / 2, UINT64_MAX};
    for (uint64_t value : values) {
        EXPECT_EQ(DateTime(value, utc()).toUtcDetails().toMilliseconds(), value) << value;
    }
}

// Months are carried into years first, then days and times are added. Month 15 of 2010 is March
// 2011, and day 0 of it is February 28. 90061 seconds are one day, one hour, one minute and one
// second. A result before 1900 or after 9999, or one that would overflow, becomes the default
// value as a whole, not a clamped date.
TEST(DateTimeValues, FieldConstructorNormalises) {
    struct Case {
        int64_t year, month, day, hour, minute, second, ms;
        const char* text;
    };
    const Case cases[] = {
        {2010, 13, 1, 0, 0, 0, 0, "2011-01-01T00:00:00.000"},
        {2010, 24, 1, 0, 0, 0, 0, "2011-12-01T00:00:00.000"},
        {2011, 2, 29, 0, 0, 0, 0, "2011-03-01T00:00:00.000"},
        {2010, 1, 0, 0, 0, 0, 0, "2009-12-31T00:00:00.000"},
        {2010, 1, 1, -1, 0, 0, 0, "2009-12-31T23:00:00.000"},
        {1899, 12, 31, 0, 0, 0, 0, "1900-01-01T00:00:00.000"},
        {2010, 0, 1, 0, 0, 0, 0, "2009-12-01T00:00:00.000"},
        {2010, -13, 1, 0, 0, 0, 0, "2008-11-01T00:00:00.000"},
        {2010, 3, 1, 0, 0, 0, -1, "2010-02-28T23:59:59.999"},
        {2010, 1, 1, 0, 0, 0, 86400000LL * 365, "2011-01-01T00:00:00.000"},
        {2012, 1, 1, 0, 0, 0, -86400000LL * 365, "2011-01-01T00:00:00.000"},
        {2010, 1, 1, 0, 0, 90061, 0, "2010-01-02T01:01:01.000"},
        // A day of 0 after months past December is the last day of the month before.
        {2010, 15, 0, 0, 0, 0, 0, "2011-02-28T00:00:00.000"},
        {2012, 3, 0, 0, 0, 0, 0, "2012-02-29T00:00:00.000"},
        // Days far out take constant time and stay exact.
        {1900, 1, 2958464, 0, 0, 0, 0, "9999-12-31T00:00:00.000"},
        {1900, 1, 2958465, 0, 0, 0, 0, "1900-01-01T00:00:00.000"},
        // Out of range: the default values.
        {1900, 1, 0, 0, 0, 0, 0, "1900-01-01T00:00:00.000"},
        {10000, 1, 1, 0, 0, 0, 0, "1900-01-01T00:00:00.000"},
        {2010, 1, INT64_MAX, 0, 0, 0, 0, "1900-01-01T00:00:00.000"},
        {2010, INT64_MIN, 1, 0, 0, 0, 0, "1900-01-01T00:00:00.000"},
        {INT64_MAX, 12, 31, 23, 59, 59, INT64_MAX, "1900-01-01T00:00:00.000"},
    };
    for (const Case& c : cases) {
        DateTimeDetails d(c.year, c.month, c.day, c.hour, c.minute, c.second, c.ms, true);
        EXPECT_EQ(d.toString(true, false, false), c.text) << c.year << " " << c.month << " " << c.day;
        // Falling back to the default value resets the date but not the zoned flag, and the fields
        // count as complete in either case.
        EXPECT_TRUE(d.zoned);
        EXPECT_TRUE(d.isComplete);
    }
}

TEST(DateTimeValues, FieldsChangedOneByOneAreCompleted) {
    DateTimeDetails d(2010, 5, 6, 0, 0, 0, 0, false);
    d.month = 14;
    // Code that writes a member directly has to clear this flag, since it says that the fields are
    // already in range and that weekday and day of year fit them. Month 14 of 2010 then reads as
    // February 2011, whose 6th is day 31 + 6 = 37.
    d.isComplete = false;
    EXPECT_EQ(d.toString(false, false, false), "2011-02-06T00:00:00Z");
    EXPECT_EQ(d.toMilliseconds(), referenceMilliseconds(2011, 2, 6, 0, 0, 0, 0));
    d.complete();
    EXPECT_EQ(d.year, 2011);
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.dayOfWeek, 6); // a Sunday
    EXPECT_EQ(d.dayOfYear, 37);
}

// The flags of toString are, in order, milliseconds, the basic form without separators, and the
// offset. Fields in UTC end in "Z" even when the offset is added too; zoned fields have no "Z", so
// without the third flag their text does not tell the zone.
TEST(DateTimeText, ToString) {
    DateTimeDetails d = DateTime(referenceMilliseconds(2010, 5, 6, 7, 8, 9, 10), utc()).toUtcDetails();
    EXPECT_EQ(d.toString(true, false, false), "2010-05-06T07:08:09.010Z");
    EXPECT_EQ(d.toString(true, true, false), "20100506T070809.010Z");
    EXPECT_EQ(d.toString(false, false, false), "2010-05-06T07:08:09Z");
    EXPECT_EQ(d.toString(true, false, true), "2010-05-06T07:08:09.010Z+00:00");

    const TimeZone berlin(berlinRule);
    DateTime summer(referenceMilliseconds(2010, 5, 6, 7, 8, 9, 10), berlin);
    EXPECT_EQ(summer.toString(), "2010-05-06T09:08:09.010");
    EXPECT_EQ(summer.toString(true, false, true), "2010-05-06T09:08:09.010+02:00");
    EXPECT_EQ(summer.toString(false, true, true), "20100506T090809+0200");
    DateTime winter(referenceMilliseconds(2010, 1, 6, 7, 8, 9, 10), berlin);
    EXPECT_EQ(winter.toString(true, false, true), "2010-01-06T08:08:09.010+01:00");
    // 19800000 ms are five and a half hours, so 20:00 UTC falls on the next local day. This checks
    // both an offset with minutes and the carry into the date.
    const TimeZone india = TimeZone::fixedOffset(19800000);
    EXPECT_EQ(DateTime(referenceMilliseconds(2010, 1, 6, 20, 0, 0, 0), india).toString(true, false, true),
              "2010-01-07T01:30:00.000+05:30");
}

// With Berlin as the default zone, a text without "Z" or offset is local time: 10:20:30 on May 6
// is 08:20:30 UTC. A plain "+02:00" is a fixed offset even in January, whereas an offset followed
// by a rule in brackets gets the daylight shift, so 10:00 in July is 08:00 UTC. After a "Z" a
// further offset does not move the instant.
TEST(DateTimeText, Parse) {
    ZarvelTest::ZoneEnvironment environment("UTC", berlinRule);
    struct Case {
        const char* text;
        bool ok;
        bool zoned;
        const char* fields;
        uint64_t ms; // 0: not checked
    };
    const Case cases[] = {
        {"2010-05-06T10:20:30.123Z", true, false, "2010-05-06 10:20:30.123",
         referenceMilliseconds(2010, 5, 6, 10, 20, 30, 123)},
        {"20100506T102030", true, true, "2010-05-06 10:20:30.000",
         referenceMilliseconds(2010, 5, 6, 8, 20, 30, 0)},
        {"20100506T102030123Z", true, false, "2010-05-06 10:20:30.123", 0},
        {"2010-5-6T1:2:3", true, true, "2010-05-06 01:02:03.000", 0},
        {"2010-05-06", true, true, "2010-05-06 00:00:00.000", 0},
        {"2010-05-06 10:20", true, true, "2010-05-06 00:00:00.000", 0}, // a blank does not end the date
        {"2010-05-06T10:20:30 +01:00", true, true, "2010-05-06 10:20:30.000",
         referenceMilliseconds(2010, 5, 6, 9, 20, 30, 0)},
        {"2010-01-15T10:00:00+02:00", true, true, "2010-01-15 10:00:00.000",
         referenceMilliseconds(2010, 1, 15, 8, 0, 0, 0)},
        {"2010-07-15T10:00:00+02:00", true, true, "2010-07-15 10:00:00.000",
         referenceMilliseconds(2010, 7, 15, 8, 0, 0, 0)},
        {"2010-07-15T10:00:00-0530", true, true, "2010-07-15 10:00:00.000",
         referenceMilliseconds(2010, 7, 15, 15, 30, 0, 0)},
        {"2010-07-15T10:00:00Z+02:00", true, false, "2010-07-15 10:00:00.000",
         referenceMilliseconds(2010, 7, 15, 10, 0, 0, 0)},
        {"2010-07-15T10:00:00+01:00 (+01:00 3M5W6D2H-10M5W6D3H)", true, true, "2010-07-15 10:00:00.000",
         referenceMilliseconds(2010, 7, 15, 8, 0, 0, 0)},
        // Fractions of a second are tenths, hundredths and thousandths.
        {"2010-05-06T10:20:30.5Z", true, false, "2010-05-06 10:20:30.500", 0},
        {"2010-05-06T10:20:30.05Z", true, false, "2010-05-06 10:20:30.050", 0},
        {"2010-05-06T10:20:30.1239Z", true, false, "2010-05-06 10:20:30.123", 0},
        // Out of range or nothing to read: the default values.
        {"", false, true, "1900-01-01 00:00:00.000", 0},
        {"2010-13-01", false, true, "1900-01-01 00:00:00.000", 0},
        {"2011-02-29", false, true, "1900-01-01 00:00:00.000", 0},
        {"2010-00-10", false, true, "1900-01-01 00:00:00.000", 0},
        {"2010-05", false, true, "1900-01-01 00:00:00.000", 0},
        {"1899-12-31", false, true, "1900-01-01 00:00:00.000", 0},
        {"2010-05-06T24:00:00", false, true, "1900-01-01 00:00:00.000", 0},
        {"2010-05-06T10:60:00", false, true, "1900-01-01 00:00:00.000", 0},
        {"2010-05-06T10:00:60Z", false, false, "1900-01-01 00:00:00.000", 0},
        {"garbage", false, true, "1900-01-01 00:00:00.000", 0},
    };
    for (const Case& c : cases) {
        DateTimeDetails d;
        EXPECT_EQ(d.parse(c.text), c.ok) << c.text;
        // Checked for failed texts as well: parse resets the date but keeps what it learned about
        // the zone, so "10:00:60Z" fails and is still not zoned.
        EXPECT_EQ(d.zoned, c.zoned) << c.text;
        EXPECT_EQ(fields(d), c.fields) << c.text;
        if (c.ms != 0) {
            EXPECT_EQ(d.toMilliseconds(), c.ms) << c.text;
            // The constructor taking a text and toDateTime must reach the same instant as parse
            // followed by toMilliseconds.
            EXPECT_EQ(DateTimeDetails(std::string(c.text)).toDateTime().getMilliseconds(), c.ms) << c.text;
        }
    }
}

TEST(DateTimeText, ParseZoneHandling) {
    ZarvelTest::ZoneEnvironment environment("UTC", berlinRule);
    // A date alone leaves the zone as it was; with a time an undefined zone becomes the
    // default zone.
    DateTimeDetails d;
    // One object is parsed several times on purpose. Each check depends on the zone that the calls
    // before it left behind, so the order of these steps matters.
    EXPECT_FALSE(d.zone.isDefined());
    d.parse("2010-05-06");
    EXPECT_FALSE(d.zone.isDefined());
    d.parse("2010-05-06T10:00");
    EXPECT_TRUE(d.zone.isDefined());
    EXPECT_EQ(d.zone.toString(), berlinRule);
    // An explicit offset names one fixed offset, not a rule.
    d.parse("2010-05-06T10:00+03:00");
    EXPECT_EQ(d.zone.toString(), "+03:00");
    // A shift of 0 shows that the daylight part of the earlier Berlin rule did not survive the new
    // offset.
    EXPECT_EQ(d.zone.getDaylightShift(), 0);
}

TEST(DateTimeText, RoundTrip) {
    const TimeZone berlin(berlinRule);
    // A step of 7 hours and 1.234 seconds wanders through the times of day and millisecond values
    // over a whole year, including both changes of the Berlin rule.
    for (uint64_t ms = referenceMilliseconds(2010, 1, 1, 0, 0, 0, 0);
         ms < referenceMilliseconds(2011, 1, 1, 0, 0, 0, 0); ms += 3600000ULL * 7 + 1234) {
        DateTime instant(ms, berlin);
        for (bool basic : {false, true}) {
            DateTimeDetails utcBack(instant.toUtcDetails().toString(true, basic, false));
            EXPECT_EQ(utcBack.toMilliseconds(), ms);
            // The offset has to be in the text. On October 31, 00:30 and 01:30 UTC both read 02:30
            // in Berlin, and +02:00 or +01:00 is all that tells them apart. Leaving out the
            // milliseconds would lose part of the count as well.
            DateTimeDetails zonedBack(instant.toString(true, basic, true));
            EXPECT_EQ(zonedBack.toMilliseconds(), ms) << instant.toString(true, basic, true);
        }
    }
}

TEST(DateTimeText, MonthFromName) {
    // Abbreviations from several languages, in either case, with accented letters as single
    // Latin-1 bytes: E9 is e acute and FB is u circumflex. Names must match a known form, so
    // "janua" gives 0 just as an unknown or empty text does. The December entry is split in two
    // because "c" is a hex digit and would otherwise become part of the escape before it.
    const std::pair<const char*, int> cases[] = {
        {"Jan", 1},
        {"JANV", 1},
        {"Avri", 4},
        {"foo", 0},
        {"f\xE9vr", 2},
        {"F\xE9VR", 2},
        {"ao\xFBt", 8},
        {"d\xE9"
         "c",
         12},
        {"gen", 1},
        {"Dic", 12},
        {"ott", 10},
        {"sept", 9},
        {"set", 9},
        {"may", 5},
        {"mai", 5},
        {"mag", 5},
        {"", 0},
        {"janua", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTime::monthFromName(c.first), c.second) << c.first;
    }
}

// Years and months are added to the fields and the result is normalised, not cut to the end of the
// month. January 31 plus a month is February 31, which is March 3 in 2010, and February 29 plus a
// year is March 1. A result outside the valid range, extreme spans included, gives 86400000, the
// default date.
TEST(DateTimeArithmetic, Add) {
    struct Case {
        uint64_t from;
        TimeSpan span;
        uint64_t to;
    };
    const Case cases[] = {
        {referenceMilliseconds(2010, 1, 31, 0, 0, 0, 0), TimeSpan(0, 1, 0, 0, 0, 0, 0),
         referenceMilliseconds(2010, 3, 3, 0, 0, 0, 0)},
        {referenceMilliseconds(2012, 2, 29, 12, 0, 0, 0), TimeSpan(1, 0, 0, 0, 0, 0, 0),
         referenceMilliseconds(2013, 3, 1, 12, 0, 0, 0)},
        {referenceMilliseconds(2010, 12, 31, 23, 59, 59, 999), TimeSpan(1),
         referenceMilliseconds(2011, 1, 1, 0, 0, 0, 0)},
        {referenceMilliseconds(2010, 1, 1, 0, 0, 0, 0), TimeSpan(-1),
         referenceMilliseconds(2009, 12, 31, 23, 59, 59, 999)},
        {referenceMilliseconds(2010, 3, 1, 0, 0, 0, 0), TimeSpan(0, 0, -1, -1, 0, 0, 0),
         referenceMilliseconds(2010, 2, 27, 23, 0, 0, 0)},
        {referenceMilliseconds(2010, 5, 6, 7, 8, 9, 10), TimeSpan(std::string("P1Y2M3DT4H5M6.5S")),
         referenceMilliseconds(2011, 7, 9, 11, 13, 15, 510)},
        // Beyond the valid range: the default values.
        {referenceMilliseconds(2010, 1, 1, 0, 0, 0, 0), TimeSpan(-200, 0, 0, 0, 0, 0, 0), 86400000ULL},
        {referenceMilliseconds(2010, 1, 1, 0, 0, 0, 0), TimeSpan(INT64_MAX), 86400000ULL},
        {referenceMilliseconds(2010, 1, 1, 0, 0, 0, 0), TimeSpan(INT64_MIN), 86400000ULL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTime::add(DateTime(c.from, utc()), c.span).getMilliseconds(), c.to)
            << c.span.toString();
    }
}

TEST(DateTimeArithmetic, Truncate) {
    const TimeZone berlin(berlinRule);
    const TimeZone newYork(std::string("-05:00 (+01:00 3M2W6D2H-11M1W6D2H)"));
    const TimeZone west = TimeZone::fixedOffset(-5 * 3600000LL);
    struct Case {
        uint64_t from;
        uint64_t interval;
        TimeZone zone;
        uint64_t to;
    };
    // Days and weeks are cut at local midnight of the zone passed in, weeks on a Monday, and an
    // interval of 0 or 1 changes nothing. In the zone five hours west, one hour into day 1 is
    // 20:00 on day 0, whose midnight lies 5 hours into the count. One hour into day 0 would need a
    // negative count, so the result stops at 0.
    const Case cases[] = {
        // 2010-05-05 is a Wednesday.
        {referenceMilliseconds(2010, 5, 5, 13, 14, 15, 0), 604800000ULL, utc(),
         referenceMilliseconds(2010, 5, 3, 0, 0, 0, 0)},
        {referenceMilliseconds(2010, 5, 5, 13, 14, 15, 0), 3600000ULL, utc(),
         referenceMilliseconds(2010, 5, 5, 13, 0, 0, 0)},
        {referenceMilliseconds(2010, 5, 5, 13, 14, 15, 0), 1, utc(),
         referenceMilliseconds(2010, 5, 5, 13, 14, 15, 0)},
        {referenceMilliseconds(2010, 5, 5, 13, 14, 15, 0), 0, utc(),
         referenceMilliseconds(2010, 5, 5, 13, 14, 15, 0)},
        // Local midnight in Berlin (summer: 22:00Z the day before).
        {referenceMilliseconds(2010, 5, 5, 13, 14, 15, 0), 86400000ULL, berlin,
         referenceMilliseconds(2010, 5, 4, 22, 0, 0, 0)},
        {referenceMilliseconds(2010, 5, 5, 13, 14, 15, 0), 604800000ULL, berlin,
         referenceMilliseconds(2010, 5, 2, 22, 0, 0, 0)},
        // The day of the spring change: local midnight was still standard time.
        {referenceMilliseconds(2010, 3, 28, 5, 0, 0, 0), 86400000ULL, berlin,
         referenceMilliseconds(2010, 3, 27, 23, 0, 0, 0)},
        {referenceMilliseconds(2010, 10, 31, 5, 0, 0, 0), 86400000ULL, berlin,
         referenceMilliseconds(2010, 10, 30, 22, 0, 0, 0)},
        {referenceMilliseconds(2010, 11, 7, 12, 0, 0, 0), 86400000ULL, newYork,
         referenceMilliseconds(2010, 11, 7, 4, 0, 0, 0)},
        // West of UTC near the start of the count: no wrap-around.
        {3600000ULL, 86400000ULL, west, 0},
        {86400000ULL + 3600000ULL, 86400000ULL, west, 5 * 3600000ULL},
        {86400000ULL * 3, 86400000ULL, west, 86400000ULL * 2 + 5 * 3600000ULL},
        {1000, 604800000ULL, utc(), 0},
        {1000, 3600000ULL, berlin, 0},
    };
    for (const Case& c : cases) {
        // The instant itself is in UTC in all cases, so a cut at Berlin or New York midnight can
        // come only from the zone given to truncate.
        DateTime instant(c.from, utc());
        instant.truncate(c.interval, c.zone);
        EXPECT_EQ(instant.getMilliseconds(), c.to)
            << DateTime(c.from, utc()).toString() << " / " << c.interval;
    }
}

TEST(DateTimeValues, ZonedFieldsInSkippedAndRepeatedHours) {
    // The order that the system gives local times around the changes: the hour before the
    // start is standard time, the skipped hour and the repeated hour are daylight time.
    const TimeZone berlin(berlinRule);
    struct Case {
        int year, month, day, hour, minute;
        int state;
        uint64_t utcMs;
    };
    const Case cases[] = {
        {2010, 3, 28, 1, 30, TimeZone::NearStart, referenceMilliseconds(2010, 3, 28, 0, 30, 0, 0)},
        {2010, 3, 28, 2, 30, TimeZone::InDaylight, referenceMilliseconds(2010, 3, 28, 0, 30, 0, 0)},
        {2010, 3, 28, 3, 0, TimeZone::InDaylight, referenceMilliseconds(2010, 3, 28, 1, 0, 0, 0)},
        {2010, 10, 31, 2, 30, TimeZone::InDaylight, referenceMilliseconds(2010, 10, 31, 0, 30, 0, 0)},
        {2010, 10, 31, 3, 0, TimeZone::InStandard, referenceMilliseconds(2010, 10, 31, 2, 0, 0, 0)},
        {2010, 10, 31, 1, 59, TimeZone::InDaylight, referenceMilliseconds(2010, 10, 30, 23, 59, 0, 0)},
    };
    for (const Case& c : cases) {
        DateTimeDetails local(c.year, c.month, c.day, c.hour, c.minute, 0, 0, true);
        // The constructor takes only the zoned flag. The zone has to be set before toMilliseconds,
        // which needs its rule to find the offset.
        local.zone = berlin;
        // The local clock time read as if it were UTC. Taking off Berlin's standard hour gives the
        // instant that localDaylightState expects. For 02:30 on March 28 that is 01:30 UTC, past
        // the change at 01:00, so the state is daylight and the full offset of two hours leads to
        // 00:30 UTC.
        const uint64_t wall = referenceMilliseconds(c.year, c.month, c.day, c.hour, c.minute, 0, 0);
        EXPECT_EQ(berlin.localDaylightState(DateTime(wall - 3600000ULL, berlin)), c.state) << fields(local);
        EXPECT_EQ(local.toMilliseconds(), c.utcMs) << fields(local);
    }
}

TEST(DateTimeValues, ToZoneAndLocalTime) {
    ZarvelTest::ZoneEnvironment environment("UTC", berlinRule);
    DateTimeDetails d = DateTime(referenceMilliseconds(2010, 7, 1, 12, 0, 0, 0), utc()).toUtcDetails();
    // In July the New York rule gives -05:00 plus one hour, so 12:00 UTC reads 08:00. Going back
    // to UTC must restore the fields exactly.
    d.toZone(TimeZone(std::string("-05:00 (+01:00 3M2W6D2H-11M1W6D2H)")));
    EXPECT_EQ(fields(d), "2010-07-01 08:00:00.000");
    EXPECT_TRUE(d.zoned);
    d.toZone(utc());
    EXPECT_EQ(fields(d), "2010-07-01 12:00:00.000");

    DateTimeDetails undefinedZone;
    undefinedZone.year = 2010;
    undefinedZone.month = 7;
    undefinedZone.isComplete = false;
    undefinedZone.complete();
    // With no zone defined, the midnight in the fields is taken as UTC and moved into the default
    // zone, which is two hours ahead in July. The day was never set and stays at its default of 1.
    undefinedZone.toLocalTime();
    EXPECT_EQ(fields(undefinedZone), "2010-07-01 02:00:00.000");
    EXPECT_EQ(undefinedZone.zone.toString(), berlinRule);

    // A value from 1 to 86399999 is 1899-12-31; zoned local values never go below 0.
    DateTimeDetails early(1900, 1, 1, 0, 30, 0, 0, true);
    early.zone = TimeZone(berlinRule);
    // 00:30 on 1900-01-01 in Berlin is 23:30 UTC on day 0, half an hour before 86400000. The
    // result may drop below the default date as long as the count stays positive.
    EXPECT_EQ(early.toMilliseconds(), 86400000ULL - 1800000ULL);
    DateTimeDetails negative(-5);
    EXPECT_EQ(fields(negative), "1900-01-01 00:00:00.000");
    // One second into the count, less an hour of offset, would be negative, so the fields take the
    // default date instead of wrapping around to a huge value.
    EXPECT_EQ(DateTime(1000, TimeZone::fixedOffset(-3600000)).toDetails().toString(false, false, false),
              "1900-01-01T00:00:00");
}

TEST(DateTimeValues, NowAndDefaultZone) {
    ZarvelTest::ZoneEnvironment environment("UTC", "+05:30");
    const time_t before = time(nullptr);
    const DateTime now = DateTime::now();
    const time_t after = time(nullptr);
    // time gives whole seconds, so the current instant may be up to 999 ms past the second read.
    // The lower bound uses the earlier reading as it is, and the upper bound adds one second to
    // the later one.
    EXPECT_GE(now.getMilliseconds(), static_cast<uint64_t>(before) * 1000 + epoch);
    EXPECT_LE(now.getMilliseconds(), static_cast<uint64_t>(after + 1) * 1000 + epoch);
    EXPECT_EQ(now.getZone().toString(), "+05:30");
    // A DateTime made without a zone takes the default zone, here 5.5 hours or 19800000 ms, while
    // its count starts at 0.
    EXPECT_EQ(DateTime().getZone().getStandardOffset(), 19800000);
    EXPECT_EQ(DateTime().getMilliseconds(), 0u);
    EXPECT_EQ(DateTime(5).compare(DateTime(6)), -1);
    // Comparison looks at the instant alone: the same count in two zones is equal.
    EXPECT_EQ(DateTime(6, utc()).compare(DateTime(6, TimeZone::fixedOffset(3600000))), 0);
    EXPECT_EQ(DateTime(7).compare(DateTime(6)), 1);

    DateTimeDetails d;
    d.setNow();
    // setNow fills the fields in UTC and leaves the zone undefined, unlike DateTime::now, which
    // carries the default zone. The year check relies on the machine's clock being set.
    EXPECT_FALSE(d.zoned);
    EXPECT_FALSE(d.zone.isDefined());
    EXPECT_GE(d.year, 2024);
}

} // namespace
