/*
 * Checks TimeZone from its texts through its daylight arithmetic to the process-wide default zone.
 * Tables pair a rule or offset text with the expected offset, instant or state, and the expected
 * instants are built from UTC fields, so they do not lean on the zone of the machine. The
 * default-zone tests change TZ and ZARVEL_TZ through a ZoneEnvironment and must apply a setting
 * before they ask setToSystem for it. Because that setting belongs to the whole process, the
 * threaded test lets one thread change it while the others only read.
 */
#include "TimeZone.h"
#include "DateTime.h"
#include "TimeTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace ZarvelCorelib;

namespace {

// Standard offset first, then in brackets the daylight shift and the start and end rules, each as
// month, week, weekday and hour. Weekday 0 is Monday, so 6 is Sunday, and week 5 is the last one
// of the month. The start hour counts in standard time, the end hour in daylight time: in 2010
// that is 28 March 02:00 at +01:00 and 31 October 03:00 at +02:00, both 01:00 UTC. Spelled exactly
// as toString writes it, since the tests compare the text.
const std::string berlinRule = "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)";

uint64_t utcMs(int year, int month, int day, int hour, int minute, int second, int ms) {
    return ZarvelTest::utcMilliseconds(year, month, day, hour, minute, second, ms);
}

// Gives the instant a fixed zero offset, so that neither the process zone nor a daylight rule gets
// into the result.
DateTime at(uint64_t ms) {
    return DateTime(ms, TimeZone::fixedOffset(0));
}

TEST(TimeZoneText, FormatAndParseOffset) {
    // Minutes are cut, not rounded, and the sign comes from the value itself: -1 ms has no whole
    // minute and still gives "-00:00". 45900000 is 12 hours (43200000) and 45 minutes (2700000).
    const std::pair<int64_t, const char*> formats[] = {{-19800000, "-05:30"}, {0, "+00:00"},
                                                       {3600000, "+01:00"},   {-1, "-00:00"},
                                                       {86400000, "+24:00"},  {45900000, "+12:45"}};
    for (const auto& f : formats) {
        EXPECT_EQ(TimeZone::formatOffset(f.first), f.second);
    }
    // A text of another shape gives 0, which the caller cannot tell from a true zero offset. The
    // fields have no upper limit here: "+99:99" gives 356400000 + 5940000 = 362340000. It is parse
    // that refuses more than a day, as "+99:00" in ParseForms shows.
    const std::pair<const char*, int64_t> offsets[] = {
        {"+01:00", 3600000}, {"-05:30", -19800000},
        {"+0100", 3600000},  {"-0530", -19800000},
        {"+1", 0},           {"01:00", 0},
        {"+01:00:00", 0},    {"", 0},
        {"+0a:00", 0},       {"+99:99", 99 * 3600000LL + 99 * 60000LL}};
    for (const auto& o : offsets) {
        EXPECT_EQ(TimeZone::parseOffset(o.first), o.second) << o.first;
    }
}

TEST(TimeZoneText, ParseForms) {
    // An instant whose own zone has offset zero and no daylight rule, so parse finds no rule to
    // take over and a plain "+01:00" stays plain.
    const DateTime noDaylight = at(utcMs(2010, 1, 15, 12, 0, 0, 0));
    struct Case {
        const char* text;
        int64_t standardOffset;
        const char* written;
    };
    // A small bare number counts minutes: "-330" is -330 * 60000 = -19800000. "3600001" is taken
    // as milliseconds instead. A text that yields no usable offset still leaves a defined zone, at
    // zero.
    const Case cases[] = {
        {"+0100", 3600000, "+01:00"},
        {"+01:00", 3600000, "+01:00"},
        {"60", 3600000, "+01:00"},
        {"-330", -19800000, "-05:30"},
        {"3600001", 3600001, "+01:00"},
        {"-3600000", 0, "+00:00"}, // a sign and four characters: an offset text
        {"CET", 0, "+00:00"},
        {"", 0, "+00:00"},
        {"1000000", 0, "+00:00"}, // a million minutes is no zone
        {"+99:00", 0, "+00:00"},  // nor is an offset beyond a day
        {"99999999999999999999", 0, "+00:00"},
        {"+01:00 (+01:00 3M5W6D2H-10M5W6D3H)", 3600000, "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)"},
        {"-05:00 (+01:00 3M2W6D2H-11M1W6D2H)", -18000000, "-05:00 (+01:00 3M2W6D2H-11M1W6D2H)"},
        {"+10:00 (+01:00 10M1W6D2H-4M1W6D3H)", 36000000, "+10:00 (+01:00 10M1W6D2H-4M1W6D3H)"},
        // Rule fields out of range: the zone keeps its offset and loses the rule.
        {"+01:00 (+01:00 13M5W6D2H-10M5W6D3H)", 3600000, "+01:00"},
        {"+01:00 (+01:00 3M0W6D2H-10M5W6D3H)", 3600000, "+01:00"},
        {"+01:00 (+01:00 3M6W6D2H-10M5W6D3H)", 3600000, "+01:00"},
        {"+01:00 (+01:00 3M5W7D2H-10M5W6D3H)", 3600000, "+01:00"},
        {"+01:00 (+01:00 3M5W6D25H-10M5W6D3H)", 3600000, "+01:00"},
        {"+01:00 (+01:00 3M5W6D2H-10M5W6D300H)", 3600000, "+01:00"},
        {"+01:00 (+01:00 3M5W6D2H-0M5W6D3H)", 3600000, "+01:00"},
        {"+01:00 (+30:00 3M5W6D2H-10M5W6D3H)", 3600000, "+01:00"},
    };
    for (const Case& c : cases) {
        TimeZone zone;
        zone.parse(c.text, noDaylight);
        EXPECT_TRUE(zone.isDefined()) << c.text;
        EXPECT_EQ(zone.getStandardOffset(), c.standardOffset) << c.text;
        EXPECT_EQ(zone.toString(), c.written) << c.text;
        // Reading the written text back must give the same text. Texts are compared and not
        // offsets, because writing drops what is below a minute: 3600001 is written "+01:00" and
        // comes back as 3600000.
        TimeZone again;
        again.parse(zone.toString(), noDaylight);
        EXPECT_EQ(again.toString(), zone.toString());
    }
    TimeZone::Rule rule = TimeZone::parseRule("3M5W6D2H");
    EXPECT_EQ(rule.month, 3);
    EXPECT_EQ(rule.week, 5);
    EXPECT_EQ(rule.weekday, 6);
    EXPECT_EQ(rule.hour, 2);
    EXPECT_EQ(TimeZone::ruleText(rule), "3M5W6D2H");
    // A field too large for its eight bits stops at 255. Wrapping would give 999 - 3 * 256 = 231
    // here, and 259 would turn into a valid March.
    EXPECT_EQ(TimeZone::parseRule("999M").month, 255);
}

TEST(TimeZoneText, OffsetTextStatesTheOffsetInForceAtTheInstant) {
    const TimeZone berlin(berlinRule);
    // Both instants carry the Berlin zone, and that is what parse compares the text with. In July
    // the offset in force is one hour standard plus one hour shift, so "+02:00" matches and yields
    // the whole rule instead of a fixed zone two hours ahead; in January "+01:00" does the same.
    const DateTime summer(utcMs(2010, 7, 1, 12, 0, 0, 0), berlin);
    const DateTime winter(utcMs(2010, 1, 1, 12, 0, 0, 0), berlin);
    TimeZone zone;
    zone.parse("+02:00", summer);
    EXPECT_EQ(zone.toString(), berlinRule);
    zone.parse("+01:00", winter);
    EXPECT_EQ(zone.toString(), berlinRule);
    // A bare number goes through the same comparison: 120 minutes is +02:00.
    zone.parse("120", summer);
    EXPECT_EQ(zone.toString(), berlinRule);
    EXPECT_EQ(berlin.offsetText(summer, false), "+02:00");
    EXPECT_EQ(berlin.offsetText(summer, true), "+0200");
    EXPECT_EQ(berlin.offsetText(winter, false), "+01:00");

    // parseFixed gets no instant to compare with, so an offset stays a plain offset, while a full
    // rule text is still read whole. "-90" is minutes again, one and a half hours.
    zone.parseFixed("+02:00");
    EXPECT_EQ(zone.toString(), "+02:00");
    zone.parseFixed(berlinRule);
    EXPECT_EQ(zone.toString(), berlinRule);
    zone.parseFixed("-90");
    EXPECT_EQ(zone.toString(), "-01:30");
}

TEST(TimeZoneValues, DefinedAndCopies) {
    TimeZone undefined;
    EXPECT_FALSE(undefined.isDefined());
    EXPECT_EQ(undefined.offsetAt(at(utcMs(2010, 7, 1, 0, 0, 0, 0))), 0);
    // Copying does not carry the undefined state over: construction and assignment from an
    // undefined zone both give a defined zone at zero. Code that has to keep "undefined" must ask
    // isDefined before it copies.
    TimeZone copy(undefined);
    EXPECT_TRUE(copy.isDefined());
    EXPECT_EQ(copy.getStandardOffset(), 0);
    TimeZone assigned;
    assigned = undefined;
    EXPECT_TRUE(assigned.isDefined());
    TimeZone berlin(berlinRule);
    berlin.clear();
    EXPECT_FALSE(berlin.isDefined());
    // The text of an undefined zone equals that of a zero offset, so only isDefined tells the two
    // apart.
    EXPECT_EQ(berlin.toString(), "+00:00");
}

TEST(TimeZoneValues, BerlinRuleTransitions) {
    const TimeZone berlin(berlinRule);
    EXPECT_EQ(berlin.startInstant(2010), static_cast<int64_t>(utcMs(2010, 3, 28, 1, 0, 0, 0)));
    EXPECT_EQ(berlin.endInstant(2010), static_cast<int64_t>(utcMs(2010, 10, 31, 1, 0, 0, 0)));
    struct Case {
        uint64_t instant;
        bool daylight;
    };
    // Daylight time includes its first millisecond and excludes its end, so each change is asked
    // one millisecond before and exactly at it.
    const Case cases[] = {
        {utcMs(2010, 3, 28, 0, 59, 59, 999), false}, {utcMs(2010, 3, 28, 1, 0, 0, 0), true},
        {utcMs(2010, 10, 31, 0, 59, 59, 999), true}, {utcMs(2010, 10, 31, 1, 0, 0, 0), false},
        {utcMs(2010, 1, 1, 0, 0, 0, 0), false},      {utcMs(2010, 12, 31, 23, 0, 0, 0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(berlin.isDaylightSaving(at(c.instant)), c.daylight)
            << at(c.instant).toUtcDetails().toString();
        // In daylight time the shift is added to the standard offset: 3600000 + 3600000 = 7200000.
        EXPECT_EQ(berlin.offsetAt(at(c.instant)), c.daylight ? 7200000 : 3600000);
    }
    // A zone without a rule answers 0 for both changes, whatever its offset, so no stretch of
    // daylight time lies between them.
    EXPECT_EQ(TimeZone::fixedOffset(0).startInstant(2010), 0);
    EXPECT_EQ(TimeZone::fixedOffset(19800000).endInstant(2010), 0);
}

// Week 5 does not need a fifth occurrence: February 2010 has four Mondays (1, 8, 15, 22) and the
// rule settles on the 22nd. March has five Wednesdays, so week 4 gives the 24th and week 5 the
// 31st. The zero standard offset leaves the rule's hour 1 at 01:00 UTC.
TEST(TimeZoneValues, WeekFiveIsTheLastOccurrenceOfTheWeekday) {
    // Last Saturday of March 2010 is the 27th, last Sunday the 28th, last Wednesday the 31st.
    const std::pair<const char*, uint64_t> cases[] = {
        {"+00:00 (+01:00 3M5W5D1H-10M5W6D2H)", utcMs(2010, 3, 27, 1, 0, 0, 0)},
        {"+00:00 (+01:00 3M5W6D1H-10M5W6D2H)", utcMs(2010, 3, 28, 1, 0, 0, 0)},
        {"+00:00 (+01:00 3M5W2D1H-10M5W6D2H)", utcMs(2010, 3, 31, 1, 0, 0, 0)},
        {"+00:00 (+01:00 3M1W0D1H-10M5W6D2H)", utcMs(2010, 3, 1, 1, 0, 0, 0)},
        {"+00:00 (+01:00 3M4W2D1H-10M5W6D2H)", utcMs(2010, 3, 24, 1, 0, 0, 0)},
        {"+00:00 (+01:00 2M5W0D1H-10M5W6D2H)", utcMs(2010, 2, 22, 1, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeZone(std::string(c.first)).startInstant(2010), static_cast<int64_t>(c.second))
            << c.first;
    }
}

TEST(TimeZoneValues, LocalDaylightStates) {
    // t is the local wall-clock time minus the standard offset.
    const TimeZone berlin(berlinRule);
    // The start falls later in the year than the end, so daylight time is what lies outside the
    // stretch between them. In 2010 the end is 4 April 03:00 at +11:00 and the start 3 October
    // 02:00 at +10:00, both 16:00 UTC on the day before.
    const TimeZone sydney(std::string("+10:00 (+01:00 10M1W6D2H-4M1W6D3H)"));
    struct Case {
        const TimeZone* zone;
        uint64_t wall; // local wall-clock time read as UTC
        int state;
    };
    const int64_t hour = 3600000;
    // The state depends on t and on one shift either side of it. Berlin at 01:30 on 28 March gives
    // t = 00:30, before the start at 01:00, but t plus an hour is past it: NearStart. At 03:00 on
    // 31 October t is 02:00 and t minus an hour reaches the end at 01:00: InStandard. The repeated
    // hour differs by hemisphere: Berlin's 02:30 is InDaylight, Sydney's is NearEnd.
    const Case cases[] = {
        {&berlin, utcMs(2010, 3, 28, 0, 59, 0, 0), TimeZone::InStandard},
        {&berlin, utcMs(2010, 3, 28, 1, 30, 0, 0), TimeZone::NearStart},
        {&berlin, utcMs(2010, 3, 28, 2, 30, 0, 0), TimeZone::InDaylight},
        {&berlin, utcMs(2010, 10, 31, 2, 30, 0, 0), TimeZone::InDaylight},
        {&berlin, utcMs(2010, 10, 31, 3, 0, 0, 0), TimeZone::InStandard},
        {&berlin, utcMs(2010, 12, 1, 0, 0, 0, 0), TimeZone::InStandard},
        // Southern rule: daylight time around the turn of the year.
        {&sydney, utcMs(2010, 1, 15, 12, 0, 0, 0), TimeZone::InDaylight},
        {&sydney, utcMs(2010, 4, 4, 0, 30, 0, 0), TimeZone::InDaylight},
        {&sydney, utcMs(2010, 4, 4, 1, 30, 0, 0), TimeZone::NearEnd},
        {&sydney, utcMs(2010, 4, 4, 2, 30, 0, 0), TimeZone::NearEnd},   // the repeated hour
        {&sydney, utcMs(2010, 4, 4, 3, 0, 0, 0), TimeZone::InStandard}, // from the end on
        {&sydney, utcMs(2010, 4, 4, 3, 30, 0, 0), TimeZone::InStandard},
        {&sydney, utcMs(2010, 7, 1, 0, 0, 0, 0), TimeZone::InStandard},
        {&sydney, utcMs(2010, 10, 3, 1, 30, 0, 0), TimeZone::NearStart},
        {&sydney, utcMs(2010, 10, 3, 2, 30, 0, 0), TimeZone::InDaylight}, // the skipped hour
        {&sydney, utcMs(2010, 12, 31, 23, 0, 0, 0), TimeZone::InDaylight},
    };
    for (const Case& c : cases) {
        // Only the standard offset is taken off, even in daylight time, because localDaylightState
        // expects it so. Sydney's noon on 15 January becomes 02:00 UTC, although the true instant
        // is 01:00.
        const DateTime t(c.wall - static_cast<uint64_t>(c.zone->getStandardOffset()), *c.zone);
        EXPECT_EQ(c.zone->localDaylightState(t), c.state)
            << c.zone->toString() << " " << at(c.wall).toUtcDetails().toString();
    }
    (void)hour;
    EXPECT_EQ(TimeZone::fixedOffset(19800000).localDaylightState(at(utcMs(2010, 7, 1, 0, 0, 0, 0))),
              TimeZone::InStandard);
}

// Instants near the top of the range: the transition and daylight-state arithmetic
// saturates instead of overflowing (which the sanitizers of the test build catch).
TEST(TimeZoneValues, DaylightArithmeticAtTheTopOfTheRange) {
    const int64_t top = std::numeric_limits<int64_t>::max();
    // The third zone has a negative shift, so the sums are pushed in the other direction as well.
    const TimeZone zones[] = {TimeZone(berlinRule),
                              TimeZone(std::string("+10:00 (+01:00 10M1W6D2H-4M1W6D3H)")),
                              TimeZone(std::string("-12:00 (-01:00 1M1W0D0H-12M5W6D24H)"))};
    // DateTime takes an unsigned count, so the first value lies above the signed maximum that the
    // zone arithmetic ends at. Going back 400 days is more than a year, which brings in the
    // changes of an earlier year too.
    const uint64_t instants[] = {std::numeric_limits<uint64_t>::max(),
                                 static_cast<uint64_t>(top),
                                 static_cast<uint64_t>(top) - 1,
                                 static_cast<uint64_t>(top) - 86400000ULL * 200,
                                 static_cast<uint64_t>(top) - 86400000ULL * 400,
                                 0};
    for (const TimeZone& zone : zones) {
        for (uint64_t instant : instants) {
            SCOPED_TRACE(zone.toString() + " at " + std::to_string(instant));
            const DateTime t(instant, zone);
            const int64_t offset = zone.offsetAt(t);
            // Which of the two offsets applies is left open here; a third value would mean that a
            // saturated change had leaked into the offset.
            EXPECT_TRUE(offset == zone.getStandardOffset() ||
                        offset == zone.getStandardOffset() + zone.getDaylightShift());
            const int state = zone.localDaylightState(t);
            // Relies on InDaylight and NearEnd being the lowest and highest state values.
            EXPECT_TRUE(state >= TimeZone::InDaylight && state <= TimeZone::NearEnd) << state;
            EXPECT_FALSE(t.toString(true, false, true).empty());
        }
    }
    // A transition beyond the last instant lies at the top, never one that wrapped round.
    const TimeZone berlin(berlinRule);
    // The year is taken in UTC, so the default zone of the process cannot move it.
    const int64_t lastYear = DateTime(static_cast<uint64_t>(top)).toUtcDetails().year;
    // A wrapped sum would be far below zero, so a margin of one day is enough to tell it from a
    // saturated one.
    EXPECT_GT(berlin.startInstant(lastYear + 1), top - 86400000);
    EXPECT_GT(berlin.endInstant(lastYear + 1), berlin.startInstant(lastYear));
    // Years far outside the range pin the result to the exact limit, in both directions.
    EXPECT_EQ(berlin.startInstant(std::numeric_limits<int64_t>::max()), top);
    EXPECT_EQ(berlin.endInstant(std::numeric_limits<int64_t>::min()), std::numeric_limits<int64_t>::min());
}

TEST(TimeZoneDefault, FromZarvelTz) {
    // Both variables are set to different zones: the Berlin result shows that ZARVEL_TZ goes
    // before TZ. A DateTime made without a zone takes the same default.
    ZarvelTest::ZoneEnvironment environment("America/New_York", "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)");
    TimeZone zone;
    zone.setToSystem();
    EXPECT_TRUE(zone.isDefined());
    EXPECT_EQ(zone.toString(), berlinRule);
    EXPECT_EQ(DateTime(5).getZone().toString(), berlinRule);

    // An offset in ZARVEL_TZ follows the daylight rule of the system zone.
    environment.apply("UTC", "+05:30");
    zone.setToSystem();
    EXPECT_EQ(zone.toString(), "+05:30");

    // Without ZARVEL_TZ the system zone is taken.
    environment.apply("Asia/Kolkata", "");
    zone.setToSystem(true);
    EXPECT_EQ(zone.toString(), "+05:30");
    environment.apply("Europe/Berlin", "");
    zone.setToSystem(true);
    EXPECT_EQ(zone.toString(), berlinRule);
    environment.apply("America/New_York", "");
    zone.setToSystem(true);
    // A named system zone is turned into rule text as well: second Sunday of March and first
    // Sunday of November, each at 02:00.
    EXPECT_EQ(zone.toString(), "-05:00 (+01:00 3M2W6D2H-11M1W6D2H)");
}

TEST(TimeZoneDefault, AStampedZoneIsReadAgainOnlyAfterAChange) {
    // Each step changes the process zone (or not) and then asks with the stamp kept: the
    // zone is left as it was exactly when nothing changed, and is the process zone after.
    struct Step {
        const char* tz;
        const char* zarvelTz;
        bool change;
        const char* expected;
    };
    // The step to Asia/Kolkata gives the same "+05:30" as the one before, now from TZ, and still
    // counts as a change: the stamp follows the setting, not the resulting text. The pointers from
    // c_str stay valid because berlinRule is constant and outlives the test.
    const Step steps[] = {
        {"UTC", berlinRule.c_str(), true, berlinRule.c_str()},
        {"UTC", berlinRule.c_str(), false, berlinRule.c_str()},
        {"UTC", "+05:30", true, "+05:30"},
        {"Asia/Kolkata", "", true, "+05:30"},
        {"Asia/Kolkata", "", false, "+05:30"},
        {"Europe/Berlin", "", true, berlinRule.c_str()},
    };
    ZarvelTest::ZoneEnvironment environment("UTC", "");
    TimeZone zone;
    TimeZone::SystemStamp stamp;
    EXPECT_FALSE(zone.setToSystem(stamp)) << "a new stamp reads the zone";
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.tz) + " " + step.zarvelTz);
        if (step.change) {
            environment.apply(step.tz, step.zarvelTz);
        }
        // A system zone is also read again in the last second of its hour.
        const bool systemZone = *step.zarvelTz == '\0';
        const bool kept = zone.setToSystem(stamp);
        // After a change the zone must have been read again. Without one it must have been kept,
        // unless it came from the system zone, where a reread is allowed.
        EXPECT_TRUE(step.change ? !kept : kept || systemZone);
        EXPECT_EQ(zone.toString(), step.expected);
        EXPECT_TRUE(zone.setToSystem(stamp) || systemZone);
        // The call without a stamp must agree with the stamped one at every step.
        TimeZone plain;
        plain.setToSystem();
        EXPECT_EQ(plain.toString(), step.expected);
    }
}

TEST(TimeZoneDefault, ThreadsReadTheProcessZoneWhileItChanges) {
    // Readers take the process zone without the lock while one thread reads it again and
    // again, from the system zone (TZ) or from ZARVEL_TZ, alternating between two zones:
    // every reader sees one of them whole, never a mix of two writes.
    const std::string sydneyRule = "+10:00 (+01:00 10M1W6D2H-4M1W6D3H)";
    struct Setting {
        const char* tz;
        const char* zarvelTz;
    };
    const Setting pairs[][2] = {
        {{"Europe/Berlin", ""}, {"Australia/Sydney", ""}},
        {{"UTC", berlinRule.c_str()}, {"UTC", sydneyRule.c_str()}},
    };
    for (const auto& pair : pairs) {
        // Set before the readers start, so that their first read already finds one of the two
        // expected zones.
        ZarvelTest::ZoneEnvironment environment(pair[0].tz, pair[0].zarvelTz);
        std::atomic<bool> stop{false};
        // Sized before the threads start, because each reader holds a reference to its own element
        // and growing the vector would leave it dangling. One writer per element and no look at
        // them before the join make a lock needless.
        std::vector<std::string> seen(4);
        std::vector<std::thread> readers;
        for (std::string& mismatch : seen) {
            readers.emplace_back([&stop, &sydneyRule, &mismatch] {
                for (uint64_t i = 0; !stop.load(); ++i) {
                    TimeZone zone;
                    zone.setToSystem();
                    for (const std::string& text :
                         {zone.toString(), DateTime(i * 1000).getZone().toString()}) {
                        // A reader stops at the first text that is neither zone and leaves it for
                        // the check after the join.
                        if (text != berlinRule && text != sydneyRule) {
                            mismatch = text;
                            return;
                        }
                    }
                }
            });
        }
        for (int i = 0; i < 100; ++i) {
            // Even rounds set the first zone of the pair, odd rounds the second, so each round
            // replaces the other zone.
            environment.apply(pair[i % 2].tz, pair[i % 2].zarvelTz);
        }
        // Must come before the joins: the readers loop until they see it, and join would otherwise
        // wait for ever.
        stop = true;
        for (std::thread& reader : readers) {
            reader.join();
        }
        for (const std::string& mismatch : seen) {
            EXPECT_EQ(mismatch, "") << pair[0].tz;
        }
    }
}

} // namespace
