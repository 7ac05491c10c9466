// The daylight state of an instant as the zone code answers it with its per-thread year
// entries, against the same rule worked out from scratch: the year of the instant from the
// C library (gmtime_r) and that year's startInstant and endInstant. Instants are random
// ones over many years and the ones around every change and turn of the year, asked in
// an order that mixes zones and years, so that entries are found, missed and replaced.

#include "DateTime.h"
#include "TimeTestSupport.h"
#include "TimeZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace ZarvelCorelib;

namespace {

constexpr int64_t epochMs = 2209075200000LL;
constexpr int64_t top = std::numeric_limits<int64_t>::max();

// Northern and southern rules, a negative shift, changes at midnight and on the last
// Saturday, a half-hour offset, and zones without daylight time.
const char* const zoneTexts[] = {
    "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)",
    "-05:00 (+01:00 3M2W6D2H-11M1W6D2H)",
    "+10:00 (+01:00 10M1W6D2H-4M1W6D3H)",
    "+01:00 (-01:00 10M5W6D3H-3M5W6D2H)",
    "+01:00 (+01:00 3M5W6D24H-10M5W6D24H)",
    "+02:00 (+01:00 3M5W5D2H-10M5W5D3H)",
    "+10:30 (+00:30 10M1W6D2H-4M1W6D2H)",
    "+05:30",
    "+00:00",
};

int64_t utcYearOf(int64_t t) {
    const int64_t seconds = (t >= 0 ? t / 1000 : (t - 999) / 1000) - epochMs / 1000;
    const time_t unix = static_cast<time_t>(seconds);
    struct tm fields {};
    gmtime_r(&unix, &fields);
    return static_cast<int64_t>(fields.tm_year) + 1900;
}

struct Expected {
    bool daylight;
    int64_t offset;
    int state;
};

// The documented daylight state of a local wall-clock time (t: local time minus the
// standard offset), from the year's start and end.
int referenceState(int64_t t, int64_t s, int64_t e, int64_t h) {
    if (s == e) {
        return TimeZone::InStandard;
    }
    auto sat = [](int64_t a, int64_t b) {
        int64_t r;
        return __builtin_add_overflow(a, b, &r) ? (b > 0 ? top : std::numeric_limits<int64_t>::min()) : r;
    };
    const int64_t after = sat(t, h);
    const int64_t before = sat(t, -h);
    const int64_t toStart = t < s ? sat(s, -t) : sat(t, -s);
    const int64_t toEnd = t < e ? sat(e, -t) : sat(t, -e);
    const int near = toStart < toEnd ? TimeZone::NearStart : TimeZone::NearEnd;
    if (s < e) {
        if (after < s) {
            return TimeZone::InStandard;
        }
        if (s <= t && before < e) {
            return TimeZone::InDaylight;
        }
        return before >= e ? TimeZone::InStandard : near;
    }
    if (t >= s || after < e) {
        return TimeZone::InDaylight;
    }
    return before >= e && after < s ? TimeZone::InStandard : near;
}

Expected reference(const TimeZone& zone, uint64_t instant) {
    const int64_t t = instant > static_cast<uint64_t>(top) ? top : static_cast<int64_t>(instant);
    const int64_t year = utcYearOf(t);
    const int64_t s = zone.startInstant(year);
    const int64_t e = zone.endInstant(year);
    const bool rule = zone.getStartRule().month != 0 && zone.getEndRule().month != 0;
    const bool daylight =
        rule && zone.getDaylightShift() != 0 && s != e && (s < e ? s <= t && t < e : t >= s || t < e);
    const int state = rule ? referenceState(t, s, e, zone.getDaylightShift()) : TimeZone::InStandard;
    return {daylight, zone.getStandardOffset() + (daylight ? zone.getDaylightShift() : 0), state};
}

struct Probe {
    const TimeZone* zone;
    uint64_t instant;
    Expected expected;
};

// Random instants over 1900 to 2400 and over the whole range, and the instants around
// every change and every turn of the year from 1990 to 2050, for every zone, shuffled.
std::vector<Probe> probes(const std::vector<TimeZone>& zones) {
    std::mt19937_64 random(20260101);
    const int64_t firstMs = 86400000;
    const int64_t year2400 = static_cast<int64_t>(ZarvelTest::utcMilliseconds(2400, 1, 1, 0, 0, 0, 0));
    std::uniform_int_distribution<int64_t> inCenturies(firstMs, year2400);
    std::uniform_int_distribution<uint64_t> anywhere(0, std::numeric_limits<uint64_t>::max());
    const int64_t nearby[] = {-3600001, -3600000, -1800000, -1, 0, 1, 1800000, 3599999, 3600000, 7200000};
    std::vector<Probe> result;
    for (const TimeZone& zone : zones) {
        std::vector<int64_t> instants;
        for (int i = 0; i < 3000; ++i) {
            instants.push_back(inCenturies(random));
        }
        for (int i = 0; i < 200; ++i) {
            instants.push_back(static_cast<int64_t>(std::min<uint64_t>(anywhere(random), top)));
        }
        instants.push_back(top);
        for (int64_t year = 1990; year <= 2050; ++year) {
            const int64_t yearStart =
                static_cast<int64_t>(ZarvelTest::utcMilliseconds(static_cast<int>(year), 1, 1, 0, 0, 0, 0));
            for (int64_t mark : {zone.startInstant(year), zone.endInstant(year), yearStart}) {
                for (int64_t step : nearby) {
                    instants.push_back(mark + step);
                }
            }
        }
        for (int64_t t : instants) {
            if (t >= 0) {
                result.push_back(
                    {&zone, static_cast<uint64_t>(t), reference(zone, static_cast<uint64_t>(t))});
            }
        }
        result.push_back({&zone, std::numeric_limits<uint64_t>::max(),
                          reference(zone, std::numeric_limits<uint64_t>::max())});
    }
    std::shuffle(result.begin(), result.end(), random);
    return result;
}

// The first probe whose answers differ from the expected ones, as text; empty when none.
std::string firstMismatch(const std::vector<Probe>& list) {
    for (const Probe& probe : list) {
        const DateTime at(probe.instant, *probe.zone);
        const bool daylight = probe.zone->isDaylightSaving(at);
        const int64_t offset = probe.zone->offsetAt(at);
        const int state = probe.zone->localDaylightState(at);
        if (daylight != probe.expected.daylight || offset != probe.expected.offset ||
            state != probe.expected.state) {
            return probe.zone->toString() + " at " + std::to_string(probe.instant) + ": daylight " +
                   std::to_string(daylight) + " offset " + std::to_string(offset) + " state " +
                   std::to_string(state) + ", expected " + std::to_string(probe.expected.daylight) + " " +
                   std::to_string(probe.expected.offset) + " " + std::to_string(probe.expected.state);
        }
    }
    return "";
}

std::vector<TimeZone> zones() {
    std::vector<TimeZone> result;
    for (const char* text : zoneTexts) {
        result.emplace_back(std::string(text));
    }
    return result;
}

TEST(TimeZoneYearEntries, AnswersMatchTheRuleWorkedOutFromScratch) {
    const std::vector<TimeZone> list = zones();
    const std::vector<Probe> all = probes(list);
    EXPECT_EQ(firstMismatch(all), "");
    // Asked once more in the same order: now mostly from the entries of this thread.
    EXPECT_EQ(firstMismatch(all), "");
}

TEST(TimeZoneYearEntries, AZoneReadAgainAnswersForItsNewRule) {
    // One zone object that takes one rule after the other: no answer of an earlier rule
    // may remain.
    std::vector<TimeZone> list = zones();
    TimeZone changing;
    for (const TimeZone& zone : list) {
        changing = zone;
        std::vector<TimeZone> single{changing};
        for (Probe probe : probes(single)) {
            probe.zone = &changing;
            ASSERT_EQ(firstMismatch({probe}), "");
        }
    }
}

TEST(TimeZoneYearEntries, ThreadsSharingZonesGetTheSameAnswers) {
    const std::vector<TimeZone> list = zones();
    const std::vector<Probe> all = probes(list);
    std::vector<std::string> mismatches(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < mismatches.size(); ++i) {
        threads.emplace_back([&all, &mismatches, i] {
            // Each thread starts at another place, so that they fill their entries differently.
            std::vector<Probe> mine(all.begin() + static_cast<long>(i * all.size() / 4), all.end());
            mine.insert(mine.end(), all.begin(), all.begin() + static_cast<long>(i * all.size() / 4));
            mismatches[i] = firstMismatch(mine);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::string& mismatch : mismatches) {
        EXPECT_EQ(mismatch, "");
    }
}

} // namespace
