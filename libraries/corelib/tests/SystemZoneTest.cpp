// The system zone derived from the C library's local time, and the zone arithmetic on it,
// checked against the C library's own zone data hour by hour.

#include "DateTime.h"
#include "TimeTestSupport.h"
#include "TimeZoneSystem.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

using namespace ZarvelCorelib;

namespace {

constexpr int64_t epochMs = 2209075200000LL;

int64_t unixOf(int year, int month, int day, int hour) {
    return ZarvelTest::unixSeconds(year, month, day, hour);
}

struct Local {
    int64_t offsetMs;
    bool daylight;
    struct tm fields;
};

Local localOf(int64_t unixSeconds) {
    time_t t = static_cast<time_t>(unixSeconds);
    Local local{};
    localtime_r(&t, &local.fields);
    local.offsetMs = local.fields.tm_gmtoff * 1000LL;
    local.daylight = local.fields.tm_isdst > 0;
    return local;
}

struct Transitions {
    int64_t toDaylight = 0;   // DateTime ms; 0 when none
    int64_t fromDaylight = 0; // DateTime ms; 0 when none
    int64_t standardOffsetMs = 0;
};

// Transitions inside the UTC year, found hour by hour (every zone here changes on a whole
// UTC hour).
Transitions transitionsOf(int year) {
    Transitions result;
    Local previous = localOf(unixOf(year, 1, 1, 0) - 3600);
    for (int64_t t = unixOf(year, 1, 1, 0); t < unixOf(year + 1, 1, 1, 0); t += 3600) {
        Local current = localOf(t);
        if (!current.daylight) {
            result.standardOffsetMs = current.offsetMs;
        }
        if (current.daylight && !previous.daylight) {
            result.toDaylight = t * 1000 + epochMs;
        } else if (!current.daylight && previous.daylight) {
            result.fromDaylight = t * 1000 + epochMs;
        }
        previous = current;
    }
    return result;
}

struct ZoneCase {
    const char* tz;
    const char* text2010; // the zone text derived for 2010
};

const ZoneCase zones[] = {
    {"Europe/Berlin", "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)"},
    {"America/New_York", "-05:00 (+01:00 3M2W6D2H-11M1W6D2H)"},
    {"Australia/Sydney", "+10:00 (+01:00 10M1W6D2H-4M1W6D3H)"},
    {"Asia/Kolkata", "+05:30"},
    {"UTC", "+00:00"},
    // Changes at midnight (the clock jumps from 23:00 to 01:00).
    {"AAA-1BBB,M3.5.0/24,M10.5.0/24", "+01:00 (+01:00 3M5W6D24H-10M5W6D24H)"},
    // Week 5 on a weekday other than Sunday: the last Saturday.
    {"CCC-2DDD,M3.5.6/2,M10.5.6/3", "+02:00 (+01:00 3M5W5D2H-10M5W5D3H)"},
};

const int years[] = {2005, 2006, 2007, 2010, 2024, 2037, 2038, 2039, 2045, 2100};

TEST(SystemZone, DerivedZonesMatchTheCLibrary) {
    for (const ZoneCase& zoneCase : zones) {
        ZarvelTest::ZoneEnvironment environment(zoneCase.tz, "");
        EXPECT_EQ(TimeZoneSystem::derive(unixOf(2010, 7, 1, 12)).toString(), zoneCase.text2010)
            << zoneCase.tz;
        for (int year : years) {
            SCOPED_TRACE(std::string(zoneCase.tz) + " " + std::to_string(year));
            const TimeZone zone = TimeZoneSystem::derive(unixOf(year, 7, 1, 12));
            const Transitions expected = transitionsOf(year);
            EXPECT_EQ(zone.getStandardOffset(), expected.standardOffsetMs);
            EXPECT_EQ(zone.startInstant(year), expected.toDaylight);
            EXPECT_EQ(zone.endInstant(year), expected.fromDaylight);

            // Every hour of the year: offset and daylight state.
            for (int64_t t = unixOf(year, 1, 1, 0); t < unixOf(year + 1, 1, 1, 0); t += 3600) {
                const Local local = localOf(t);
                const DateTime instant(static_cast<uint64_t>(t * 1000 + epochMs), zone);
                ASSERT_EQ(zone.offsetAt(instant), local.offsetMs) << t;
                ASSERT_EQ(zone.isDaylightSaving(instant), local.daylight) << t;
                // Broken down in the zone: the C library's local fields.
                const DateTimeDetails details = instant.toDetails();
                ASSERT_EQ(details.year, local.fields.tm_year + 1900) << t;
                ASSERT_EQ(details.dayOfYear, local.fields.tm_yday + 1) << t;
                ASSERT_EQ(details.hour, local.fields.tm_hour) << t;
                ASSERT_EQ(details.minute, local.fields.tm_min) << t;
            }
        }
    }
}

TEST(SystemZone, LocalWallClockTimesReadAsTheCLibraryReadsThem) {
    // Every half hour of local wall-clock time: where exactly one instant shows that time
    // it is the one read; in a skipped or repeated hour the system reads daylight time.
    for (const ZoneCase& zoneCase : zones) {
        ZarvelTest::ZoneEnvironment environment(zoneCase.tz, "");
        for (int year : {2010, 2039}) {
            SCOPED_TRACE(std::string(zoneCase.tz) + " " + std::to_string(year));
            const TimeZone zone = TimeZoneSystem::derive(unixOf(year, 7, 1, 12));
            const int64_t std = zone.getStandardOffset() / 1000;
            const int64_t shift = zone.getDaylightShift() / 1000;
            for (int64_t wall = unixOf(year, 1, 2, 0); wall < unixOf(year, 12, 30, 0); wall += 1800) {
                // Instants that show this wall-clock time.
                std::vector<int64_t> readings;
                for (int64_t candidate : {wall - std - shift, wall - std}) {
                    if (localOf(candidate).offsetMs / 1000 + candidate == wall &&
                        (readings.empty() || readings.back() != candidate)) {
                        readings.push_back(candidate);
                    }
                }
                const int64_t expected = readings.size() == 1 ? readings[0] : wall - std - shift;
                time_t w = static_cast<time_t>(wall);
                struct tm f {};
                gmtime_r(&w, &f);
                DateTimeDetails local(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, 0, 0,
                                      true);
                local.zone = zone;
                ASSERT_EQ(static_cast<int64_t>(local.toMilliseconds()), expected * 1000 + epochMs)
                    << local.toString() << " readings " << readings.size();
            }
        }
    }
}

TEST(SystemZone, StandardOffsetIsReadInsideTheMonthBeforeTheStart) {
    // Derived on the 31st: the month before October has 30 days, and 1 October 2017 was
    // the first day of daylight time in Sydney.
    ZarvelTest::ZoneEnvironment environment("Australia/Sydney", "");
    for (int day : {28, 29, 30, 31}) {
        EXPECT_EQ(TimeZoneSystem::derive(unixOf(2017, 12, day, 23)).getStandardOffset(), 36000000) << day;
    }
}

TEST(SystemZone, SetToSystemUsesTheDerivedZoneOfNow) {
    ZarvelTest::ZoneEnvironment environment("Australia/Sydney", "");
    TimeZone zone;
    zone.setToSystem(true);
    EXPECT_TRUE(zone.isDefined());
    EXPECT_EQ(zone.toString(), TimeZoneSystem::derive(time(nullptr)).toString());
    EXPECT_EQ(zone.getStandardOffset(), 36000000);
    // The cache answers within the hour; a refresh reads TZ again.
    environment.apply("Asia/Kolkata", "");
    zone.setToSystem(true);
    EXPECT_EQ(zone.toString(), "+05:30");
}

TEST(SystemZone, SecondsFromFieldsCoverEveryYear) {
    EXPECT_EQ(TimeZoneSystem::secondsFromFields(1970, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(TimeZoneSystem::secondsFromFields(2038, 1, 19, 3, 14, 8), 2147483648LL);
    EXPECT_EQ(TimeZoneSystem::secondsFromFields(2100, 3, 1, 12, 30, 15),
              unixOf(2100, 3, 1, 12) + 30 * 60 + 15);
    EXPECT_EQ(TimeZoneSystem::secondsFromFields(1969, 12, 31, 23, 59, 59), -1);
}

} // namespace
