#pragma once
// A time-zone rule of the client's time classes: a standard offset and an optional
// daylight-saving period given by month, week, weekday and hour of its start and end.
//
// Weekdays count 0 Monday to 6 Sunday. Week n is the n-th such weekday of the month;
// a number past the month's Sunday count is lowered to it, so 5 means "the last".

#include <cstdint>
#include <string>

namespace Zarvel {

struct TransitionRule {
    int month = 0;
    int week = 0;
    int weekday = 0;
    int hour = 0;
};

struct ZoneRule {
    bool defined = false;
    std::int32_t standardOffset = 0; // seconds east of UTC
    std::int32_t dstAmount = 0;      // seconds added while daylight saving is in force
    TransitionRule start;            // in local standard time
    TransitionRule end;              // in local daylight time

    // Daylight saving near a transition, as the conversion from fields sees it.
    enum DstState { DST_INSIDE = 1, DST_OUTSIDE = 2, DST_NEAR_START = 3, DST_NEAR_END = 4 };

    // Start and end instants of daylight saving in a UTC year (0 and 0 without offsets).
    void transitions(int year, std::int64_t& startInstant, std::int64_t& endInstant) const;
    bool isDaylightSaving(std::int64_t instant) const;
    DstState dstState(std::int64_t instant) const;
    std::int32_t offsetAt(std::int64_t instant) const;

    // A zone text: the full rule form "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)", a plain
    // offset ("+01:00", "-0130"), else a number of minutes.
    static ZoneRule parse(const std::string& text);
    // "+HH:MM" or "+HHMM" (a sign and four digits); false for anything else.
    static bool parseOffset(const std::string& text, std::int32_t& seconds);
    // The offset of parseOffset, else a number of minutes as atoi reads it. A number of
    // minutes beyond a day is no zone: it gives 0, as the core library reads such a
    // ZARVEL_TZ.
    static std::int32_t offsetOrMinutes(const std::string& text);

    // The rule from ZARVEL_TZ when it is set and not empty, else derived from the C
    // library's local time for the year of `now`. Not cached.
    static ZoneRule fromEnvironment(std::int64_t now);
    static ZoneRule fromLocalTime(std::int64_t now);
    // The process default rule: ZARVEL_TZ read once; a rule derived from local time is
    // refreshed when an hour has passed.
    static ZoneRule processDefault();
};

} // namespace Zarvel
