#include "TimeZoneSystem.h"

#include "DateTimeCalendar.h"
#include "SystemTimeZone.h"
#include "TimeArithmetic.h"

#include <algorithm>

namespace ZarvelCorelib {

namespace {

constexpr int64_t secondsPerHour = 3600;
constexpr int64_t probeJump = 7776000;  // 90 days
constexpr int64_t unixEpochDay = 25568; // day number of 1970-01-01

using ZarvelPlatform::LocalTimeFields;

// The rule of a change found at the probe before it: that probe's month, the week of its
// day of month (the fourth written as 5, the last), its weekday and the hour after it.
TimeZone::Rule ruleFrom(const LocalTimeFields& before) {
    TimeZone::Rule rule;
    int week = (before.day - 1) / 7 + 1;
    rule.month = static_cast<uint8_t>(before.month);
    rule.week = static_cast<uint8_t>(week >= 4 ? 5 : week);
    rule.weekday = static_cast<uint8_t>(before.weekday);
    rule.hour = static_cast<uint8_t>(before.hour + 1);
    return rule;
}

} // namespace

int64_t TimeZoneSystem::secondsFromFields(int64_t year, int64_t month, int64_t day, int64_t hour,
                                          int64_t minute, int64_t second) {
    return ((dayNumber(year, month, day) - unixEpochDay) * 24 + hour) * 3600 + minute * 60 + second;
}

TimeZone TimeZoneSystem::derive(int64_t unixSeconds) {
    TimeZone zone{TimeZone::Unread()};
    zone.defined_ = true;

    LocalTimeFields now;
    int64_t first = 0;
    int64_t last = 0;
    if (!ZarvelPlatform::localTimeOf(unixSeconds, now) ||
        !ZarvelPlatform::secondsOfLocalTime(now.year, 1, 1, 0, 0, 0, first) ||
        !ZarvelPlatform::secondsOfLocalTime(now.year, 12, 31, 23, 0, 0, last)) {
        return zone;
    }

    // Probe the local year hour by hour; a step of the wall clock other than one hour
    // forward is a daylight change.
    LocalTimeFields previous;
    ZarvelPlatform::localTimeOf(first, previous);
    bool haveStandardOffset = false;
    for (int64_t probe = first + secondsPerHour; probe < last; probe += secondsPerHour) {
        LocalTimeFields current;
        if (!ZarvelPlatform::localTimeOf(probe, current)) {
            break;
        }
        const int p = previous.hour;
        const int c = current.hour;
        bool changed = false;
        if ((p >= c && p - c < 5) || c - p >= 20) {
            zone.daylightShift_ = (p - c + 1 + (c - p >= 20 ? 24 : 0)) * secondsPerHour * 1000;
            zone.endRule_ = ruleFrom(previous);
            changed = true;
        } else if (c > p + 1 || (p - c >= 6 && p - c <= 17) || (p - c >= 19 && p - c <= 22)) {
            // 19 to 22 hours back on the clock face: a jump forward across midnight.
            zone.daylightShift_ = (c - p - 1 + (p - c > 18 ? 24 : 0)) * secondsPerHour * 1000;
            zone.startRule_ = ruleFrom(previous);
            // The wall clock just before the start shows standard time.
            zone.standardOffset_ = previous.utcOffsetSeconds * 1000;
            haveStandardOffset = true;
            changed = true;
        }
        if (changed) {
            if (previous.month > 9) {
                break;
            }
            probe += probeJump;
            if (!ZarvelPlatform::localTimeOf(probe, current)) {
                break;
            }
        }
        previous = current;
    }

    if (!haveStandardOffset) {
        // Without a daylight start: the local offset in January of the year, at the
        // current day of the month (kept inside January) and hour.
        int64_t hour = unixSeconds - TimeArithmetic::floorMod(unixSeconds, secondsPerHour);
        int64_t year = 0;
        int64_t month = 0;
        int64_t day = 0;
        dateFromDayNumber(std::max<int64_t>(TimeArithmetic::floorDiv(hour, 86400) + unixEpochDay, 1), year,
                          month, day);
        int64_t utc = secondsFromFields(year, 1, day, TimeArithmetic::floorMod(hour, 86400) / 3600, 0, 0);
        LocalTimeFields local;
        if (ZarvelPlatform::localTimeOf(utc, local)) {
            zone.standardOffset_ = local.utcOffsetSeconds * 1000;
        }
    }
    zone.dropInvalidRule();
    return zone;
}

} // namespace ZarvelCorelib
