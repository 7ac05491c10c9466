/*
 * Checks how spans, instants and zone rules read, write and clamp their values, with tables of
 * inputs and the C library as an independent judge. Expected instants come from a helper over
 * timegm, so the machine's own zone does not matter. Tests that ask localtime_r or mktime first
 * switch the zone of the process through a guard, which puts it back when its scope ends.
 */
#include "DateTime.h"
#include "TimeException.h"
#include "TimeSpan.h"
#include "ZoneRule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace Zarvel {
namespace {

// Sets the C library zone for one test and puts the old one back.
class ScopedTz {
public:
    explicit ScopedTz(const char* zone) {
        // The old value is copied before setenv runs, because the pointer from getenv may be stale
        // afterwards. had_ keeps an unset TZ apart from an empty one, which the C library treats
        // differently.
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTz() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

// Takes calendar numbers: March 2024 becomes tm_year 124 and tm_mon 2.
std::int64_t utc(int y, int mo, int d, int h, int mi, int s) {
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return timegm(&t);
}

TEST(TimeSpan, SetChecksRangesInOrder) {
    struct Case {
        int d, h, m, s;
        std::uint32_t code; // 0: accepted
        std::int32_t value;
    };
    // The day limit comes from 32 bits of seconds: 24855 days are 2147472000 and fit below
    // 2147483647, while 24856 days would be 2147558400. The last row breaks all four ranges and
    // must report the days, the first one checked.
    const Case cases[] = {
        {24855, 0, 0, 0, 0, 24855 * 86400},
        {-24855, 0, 0, 0, 0, -24855 * 86400},
        {1, 2, 3, 4, 0, 93784},
        {24856, 0, 0, 0, TimeException::TM_DAYS, 0},
        {0, 24, 0, 0, TimeException::TM_HOURS, 0},
        {0, 0, 60, 0, TimeException::TM_MINUTES, 0},
        {0, 0, 0, -1, TimeException::TM_SECONDS, 0},
        {99999, 99, 99, 99, TimeException::TM_DAYS, 0},
    };
    for (const Case& c : cases) {
        TimeSpan span;
        try {
            span.set(c.d, c.h, c.m, c.s);
            EXPECT_EQ(c.code, 0u);
            EXPECT_EQ(span.value(), c.value);
        } catch (const TimeException& e) {
            EXPECT_EQ(e.type(), c.code) << c.d << " " << c.h;
            EXPECT_EQ(e.detail(), "");
        }
    }
}

TEST(DateTime, TextOutMatchesTimegm) {
    const struct {
        int y, mo, d, h, mi, s;
        const char* full;
        const char* compact;
    } cases[] = {
        {1970, 1, 1, 0, 0, 0, "1970-01-01T00:00:00Z", "19700101T000000Z"},
        {2000, 2, 29, 23, 59, 59, "2000-02-29T23:59:59Z", "20000229T235959Z"},
        {2024, 7, 1, 10, 5, 9, "2024-07-01T10:05:09Z", "20240701T100509Z"},
        {2038, 1, 19, 3, 14, 7, "2038-01-19T03:14:07Z", "20380119T031407Z"},
    };
    for (const auto& c : cases) {
        DateTime value(static_cast<std::int32_t>(utc(c.y, c.mo, c.d, c.h, c.mi, c.s)));
        EXPECT_EQ(value.toString(false, false), c.full);
        EXPECT_EQ(value.toString(true, false), c.compact);
        // Both forms read back to the instant written.
        EXPECT_EQ(DateTime(std::string(c.full)).value(), value.value()) << c.full;
        EXPECT_EQ(DateTime(std::string(c.compact)).value(), value.value()) << c.compact;
    }
}

TEST(DateTime, TextInTable) {
    // The offset is subtracted from the clock time: 12:00 at -0130 is 13:30 UTC. A bare +60 is
    // minutes, not hours, which gives 11:00. Fields are clamped one by one, so 1960 becomes 1970
    // with its month and day kept, and instants past the 32-bit end stop at 2147483647.
    const struct {
        const char* text;
        std::int64_t expected;
    } cases[] = {
        {"", 0},
        {"1970-01-01T00:00:30Z", 30},
        {"2024-03-05 06:07:08", utc(2024, 3, 5, 6, 7, 8)},
        {"2024-07-01T12:00:00+02:00", utc(2024, 7, 1, 10, 0, 0)},
        {"2024-07-01T12:00:00-0130", utc(2024, 7, 1, 13, 30, 0)},
        {"2024-07-01T12:00:00+60", utc(2024, 7, 1, 11, 0, 0)},
        {"2024-13-40T25:61:61Z", utc(2024, 12, 31, 23, 59, 59)},
        {"2024-02-30T12:00:00Z", utc(2024, 2, 29, 12, 0, 0)},
        {"1960-05-05T00:00:00Z", utc(1970, 5, 5, 0, 0, 0)},
        {"2040-01-01T00:00:00Z", 2147483647},
        {"garbage", 0},
        {"20240102", utc(2024, 1, 2, 0, 0, 0)},
        {"T12:00:00", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTime(std::string(c.text)).value(), c.expected) << c.text;
}

TEST(DateTime, FieldsWithoutRuleAreUtcAndClamped) {
    BrokenDownTime fields;
    fields.year = 2024;
    fields.month = 2;
    fields.day = 30;
    fields.hour = 12;
    DateTime value(fields);
    // February 30 is cut to the 29th, the last day of that month; it does not run on into March 1
    // as it would with timegm.
    EXPECT_EQ(value.value(), utc(2024, 2, 29, 12, 0, 0));
    BrokenDownTime back = value.breakDown();
    EXPECT_EQ(back.day, 29);
    EXPECT_EQ(back.weekday, 3); // a Thursday
    EXPECT_EQ(value.plus(TimeSpan(3600)).value(), value.value() + 3600);
    EXPECT_TRUE(value.isBefore(value.plus(TimeSpan(1))));
}

TEST(ZoneRule, ParsesRuleTextOffsetAndMinutes) {
    // 3M5W6D2H is month 3, week 5, weekday 6 (Sunday, counting from Monday as 0), hour 2. Week 5
    // means the last such weekday even where a month has only four: in October 2024 that is Sunday
    // the 27th.
    ZoneRule rule = ZoneRule::parse("+01:00 (+01:00 3M5W6D2H-10M5W6D3H)");
    EXPECT_TRUE(rule.defined);
    EXPECT_EQ(rule.standardOffset, 3600);
    EXPECT_EQ(rule.dstAmount, 3600);
    EXPECT_EQ(rule.start.month, 3);
    EXPECT_EQ(rule.start.week, 5);
    EXPECT_EQ(rule.start.weekday, 6);
    EXPECT_EQ(rule.start.hour, 2);
    EXPECT_EQ(rule.end.month, 10);
    EXPECT_EQ(rule.end.hour, 3);
    EXPECT_EQ(ZoneRule::parse("-0500").standardOffset, -18000);
    EXPECT_EQ(ZoneRule::parse("-0500").dstAmount, 0);
    EXPECT_EQ(ZoneRule::parse("90").standardOffset, 5400);
}

// A number of minutes beyond a day is no zone: it reads as 0, as the core library reads
// the same ZARVEL_TZ, and no number overflows on the way.
TEST(ZoneRule, MinutesBeyondADayReadAsNoOffset) {
    // The limit of 1440 minutes is itself accepted. 35791395 is just past where the product leaves
    // 32 bits: times 60 it is 2147483700.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"1440", 86400},   {"1441", 0},   {"35791395", 0},       {"99999999999", 0},
        {"-60", -3600},    {" -1441", 0}, {" 60 minutes", 3600}, {"99999999999999999999999", 0},
        {" -99999999", 0}, {"abc", 0},
    };
    for (const auto& [text, seconds] : cases) {
        EXPECT_EQ(ZoneRule::parse(text).standardOffset, seconds) << text;
        EXPECT_EQ(ZoneRule::offsetOrMinutes(text), seconds) << text;
    }
    EXPECT_EQ(ZoneRule::offsetOrMinutes("-05:30"), -19800);
}

// The rule read from the C library's zone data gives the offsets that localtime_r gives,
// all year round, north and south of the equator.
TEST(ZoneRule, DerivedRuleAgreesWithCLibrary) {
    const struct {
        const char* zone;
        const char* ruleText;
    } zones[] = {
        {"Europe/Berlin", "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)"},
        {"Australia/Sydney", "+10:00 (+01:00 10M1W6D2H-4M1W6D3H)"},
        {"America/New_York", nullptr},
        {"UTC", "+00:00"},
    };
    for (const auto& z : zones) {
        ScopedTz tz(z.zone);
        // At this instant Berlin is on summer time and Sydney is not, yet the standard offsets
        // must come out as 3600 and 36000, so the offset in force cannot simply be taken over.
        ZoneRule derived = ZoneRule::fromLocalTime(utc(2024, 6, 1, 0, 0, 0));
        if (z.ruleText != nullptr) {
            ZoneRule parsed = ZoneRule::parse(z.ruleText);
            EXPECT_EQ(derived.standardOffset, parsed.standardOffset) << z.zone;
            EXPECT_EQ(derived.dstAmount, parsed.dstAmount) << z.zone;
            EXPECT_EQ(derived.start.month, parsed.start.month) << z.zone;
            EXPECT_EQ(derived.end.month, parsed.end.month) << z.zone;
        }
        // Half-hour steps also land on the moments of change, so a transition placed an hour off
        // is noticed.
        for (std::int64_t t = utc(2024, 1, 1, 0, 0, 0); t < utc(2025, 1, 1, 0, 0, 0); t += 1800) {
            time_t at = static_cast<time_t>(t);
            struct tm local {};
            localtime_r(&at, &local);
            ASSERT_EQ(derived.offsetAt(t), local.tm_gmtoff) << z.zone << " at " << t;
        }
    }
}

// Local fields read with a rule give the instant that mktime gives, away from the two
// transition days (where the hour that is skipped or repeated has no single answer).
TEST(ZoneRule, FieldsInRuleAgreeWithMktime) {
    ScopedTz tz("Europe/Berlin");
    ZoneRule rule = ZoneRule::parse("+01:00 (+01:00 3M5W6D2H-10M5W6D3H)");
    for (int day = 0; day < 366; day += 3) {
        for (int hour = 0; hour < 24; hour += 5) {
            struct tm local {};
            local.tm_year = 124;
            local.tm_mon = 0;
            local.tm_mday = 1 + day;
            local.tm_hour = hour;
            // With -1 mktime decides itself whether summer time applies. It also normalises the
            // fields in place, so January 32 becomes February 1 before they are copied below.
            local.tm_isdst = -1;
            time_t expected = mktime(&local);
            // These are 31 March and 27 October, as tm_mon counts from 0. Both lie on the
            // three-day grid (day 90 and day 300), so they have to be left out explicitly.
            if ((local.tm_mon == 2 && local.tm_mday == 31) || (local.tm_mon == 9 && local.tm_mday == 27))
                continue;
            BrokenDownTime fields;
            fields.year = local.tm_year + 1900;
            fields.month = local.tm_mon + 1;
            fields.day = local.tm_mday;
            fields.hour = local.tm_hour;
            fields.rule = rule;
            EXPECT_EQ(DateTime(fields).value(), expected) << fields.month << "-" << fields.day << " " << hour;
        }
    }
    DateTime summer(static_cast<std::int32_t>(utc(2024, 7, 1, 10, 0, 0)));
    summer.setRule(rule);
    // The clock part stays in UTC and the offset is only appended after the Z: the instant is
    // 10:00 UTC, which is 12:00 in Berlin.
    EXPECT_EQ(summer.toString(false, true), "2024-07-01T10:00:00Z+02:00");
    EXPECT_EQ(summer.toString(true, true), "20240701T100000Z+0200");
}

} // namespace
} // namespace Zarvel
