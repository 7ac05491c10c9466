/*
 * Turns a zone text or the C library's local time into a ZoneRule and answers from it which offset
 * holds at an instant. Queries work out the start and end instants anew for the UTC year of the
 * instant asked about, and offsetAt() adds the daylight amount when isDaylightSaving() finds it
 * between them. Month 0 in either transition means that there is no daylight saving.
 * processDefault() is the one function here that keeps state between calls, under a mutex.
 */
#include "ZoneRule.h"

#include "Calendar.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace Zarvel {
namespace {

// The instant of a rule's transition day and hour in `year`, the hour read in the
// rule's standard time.
std::int64_t transitionInstant(const ZoneRule& rule, const TransitionRule& when, int year) {
    int month = std::clamp(when.month, 1, 12);
    int firstWeekday = Calendar::weekdayOfDays(Calendar::daysFromCivil(year, month, 1));
    int daysToSunday = firstWeekday == 6 ? 1 : 7 - firstWeekday;
    // Counts the month's Sundays, the upper limit for the week. March 2024 starts on a Friday (4),
    // so its first Sunday is day 3 and 1 + 28 / 7 = 5; week 5, weekday 6 then gives day 1 + 2 + 28
    // = 31.
    int maxWeek = 1 + (Calendar::daysInMonth(year, month) - daysToSunday) / 7;
    int week = std::clamp(when.week, 1, maxWeek);
    int day = 1 + ((when.weekday - firstWeekday) % 7 + 7) % 7 + (week - 1) * 7;
    Calendar::Fields f;
    f.year = year;
    f.month = month;
    f.day = day;
    f.hour = when.hour;
    return Calendar::toSeconds(f, rule, false);
}

// Digits are collected; at 'M', 'W', 'D' or 'H' they are read into that field.
TransitionRule parseTransition(const std::string& text) {
    TransitionRule rule;
    std::string collected;
    for (char c : text) {
        int value = std::atoi(collected.c_str());
        switch (c) {
        case 'M':
            rule.month = value;
            break;
        case 'W':
            rule.week = value;
            break;
        case 'D':
            rule.weekday = value;
            break;
        case 'H':
            rule.hour = value;
            break;
        default:
            // A character other than the four letters is collected, and continue skips the clear()
            // below. "10M5W6D3H" gives month 10, week 5, weekday 6, hour 3; a field without its
            // letter stays 0.
            collected += c;
            continue;
        }
        collected.clear();
    }
    return rule;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

void ZoneRule::transitions(int year, std::int64_t& startInstant, std::int64_t& endInstant) const {
    startInstant = endInstant = 0;
    if (standardOffset == 0 && dstAmount == 0)
        return;
    startInstant = transitionInstant(*this, start, year);
    // The end hour is daylight time but was read as standard time, so the instant lies dstAmount
    // too late. At +01:00 with one hour of daylight saving, 3:00 is first taken as 02:00 UTC and
    // corrected to 01:00 UTC.
    endInstant = std::max<std::int64_t>(0, transitionInstant(*this, end, year) - dstAmount);
}

bool ZoneRule::isDaylightSaving(std::int64_t instant) const {
    if (start.month == 0 || end.month == 0 || dstAmount == 0)
        return false;
    std::int64_t s, e;
    transitions(Calendar::fieldsOf(instant).year, s, e);
    if (s == e)
        return false;
    if (s < e)
        return instant >= s && instant < e;
    // The period runs over the turn of the year, as in the southern hemisphere: with a start in
    // October and an end in April, January lies before the end and counts, July does not.
    return instant >= s || instant < e;
}

ZoneRule::DstState ZoneRule::dstState(std::int64_t instant) const {
    if (start.month == 0 || end.month == 0 || dstAmount == 0)
        return DST_OUTSIDE;
    std::int64_t s, e;
    transitions(Calendar::fieldsOf(instant).year, s, e);
    // Widened to 64 bits before the sign changes, since the lowest 32-bit value has no positive
    // counterpart.
    std::int64_t amount = dstAmount < 0 ? -static_cast<std::int64_t>(dstAmount) : dstAmount;
    if (s != e && instant > s - amount && instant < s + amount)
        return DST_NEAR_START;
    if (s != e && instant > e - amount && instant < e + amount)
        return DST_NEAR_END;
    return isDaylightSaving(instant) ? DST_INSIDE : DST_OUTSIDE;
}

std::int32_t ZoneRule::offsetAt(std::int64_t instant) const {
    return standardOffset + (isDaylightSaving(instant) ? dstAmount : 0);
}

bool ZoneRule::parseOffset(const std::string& text, std::int32_t& seconds) {
    if (text.size() < 5 || (text[0] != '+' && text[0] != '-'))
        return false;
    std::string digits;
    std::size_t i = 1;
    // Stops at the fourth digit and ignores what follows, which parse() relies on when it falls
    // back to the plain offset. A colon is accepted only after two digits.
    for (; i < text.size() && digits.size() < 4; ++i) {
        if (isDigit(text[i]))
            digits += text[i];
        else if (!(text[i] == ':' && digits.size() == 2))
            return false;
    }
    if (digits.size() != 4)
        return false;
    int hours = (digits[0] - '0') * 10 + (digits[1] - '0');
    int minutes = (digits[2] - '0') * 10 + (digits[3] - '0');
    seconds = (hours * 3600 + minutes * 60) * (text[0] == '-' ? -1 : 1);
    return true;
}

std::int32_t ZoneRule::offsetOrMinutes(const std::string& text) {
    std::int32_t seconds = 0;
    // Tried first, so "+0130" is 1 hour 30 minutes, while "90" has no sign and is read as 90
    // minutes; both give 5400.
    if (parseOffset(text, seconds))
        return seconds;
    // strtoll stops at its limits where atoi's int would overflow.
    const long long minutes = std::strtoll(text.c_str(), nullptr, 10);
    const long long minutesPerDay = 24 * 60;
    if (minutes < -minutesPerDay || minutes > minutesPerDay)
        return 0;
    return static_cast<std::int32_t>(minutes * 60);
}

ZoneRule ZoneRule::parse(const std::string& text) {
    ZoneRule rule;
    rule.defined = true;
    std::string::size_type open = text.find(" (");
    std::string::size_type close = text.rfind(')');
    if (open != std::string::npos && close != std::string::npos && close > open &&
        parseOffset(text.substr(0, open), rule.standardOffset)) {
        std::string inner = text.substr(open + 2, close - open - 2);
        std::string::size_type blank = inner.find(' ');
        // Searched from the blank on, so that the minus sign of a negative daylight amount is not
        // taken for the dash between start and end.
        std::string::size_type dash = inner.find('-', blank == std::string::npos ? 0 : blank);
        if (blank != std::string::npos && dash != std::string::npos &&
            parseOffset(inner.substr(0, blank), rule.dstAmount)) {
            rule.start = parseTransition(inner.substr(blank + 1, dash - blank - 1));
            rule.end = parseTransition(inner.substr(dash + 1));
            return rule;
        }
        rule.dstAmount = 0;
    }
    // Reached when the rule in parentheses is absent or unreadable: "+01:00 (x)" still gives 3600,
    // without daylight saving. Text with no number gives 0, and the rule counts as defined all the
    // same.
    rule.standardOffset = offsetOrMinutes(text);
    return rule;
}

ZoneRule ZoneRule::fromLocalTime(std::int64_t now) {
    // localtime_r need not read the time zone setting itself, so it is loaded here.
    tzset();
    time_t t = static_cast<time_t>(now);
    struct tm local {};
    localtime_r(&t, &local);
    struct tm jan1 {};
    jan1.tm_year = local.tm_year;
    jan1.tm_mday = 1;
    jan1.tm_isdst = -1;
    time_t step = mktime(&jan1);

    ZoneRule rule;
    rule.defined = true;
    localtime_r(&step, &local);
    long previous = local.tm_gmtoff;
    long lowest = previous;
    const int year = local.tm_year;
    // Samples the offset hour by hour from local 1 January until the local year changes; each
    // change of offset is a transition.
    for (time_t at = step + 3600;; at += 3600) {
        localtime_r(&at, &local);
        if (local.tm_year != year)
            break;
        long offset = local.tm_gmtoff;
        if (offset != previous) {
            // The wall clock just before the jump: standard time for the start, daylight
            // time for the end.
            Calendar::Fields wall = Calendar::fieldsOf(static_cast<std::int64_t>(at) + previous);
            TransitionRule when;
            when.month = wall.month;
            when.week = (wall.day - 1) / 7 + 1;
            // Week 5 is lowered to the last one by transitionInstant(): 27 October 2024 gives 26 /
            // 7 + 1 = 4, is kept as 5 and comes out as day 27 again.
            if (when.week == 4)
                when.week = 5;
            when.weekday = Calendar::weekdayOfDays(Calendar::daysFromCivil(wall.year, wall.month, wall.day));
            when.hour = wall.hour;
            if (offset > previous) {
                rule.start = when;
                rule.dstAmount = static_cast<std::int32_t>(offset - previous);
            } else {
                rule.end = when;
            }
            previous = offset;
        }
        lowest = std::min(lowest, offset);
    }
    // The lowest offset of the year is standard time, even where 1 January falls in daylight
    // saving.
    rule.standardOffset = static_cast<std::int32_t>(lowest);
    // A single change in the year makes no period, so both transitions and the amount are dropped.
    if (rule.start.month == 0 || rule.end.month == 0) {
        rule.start = rule.end = TransitionRule();
        rule.dstAmount = 0;
    }
    return rule;
}

ZoneRule ZoneRule::fromEnvironment(std::int64_t now) {
    const char* text = std::getenv("ZARVEL_TZ");
    if (text != nullptr && *text != '\0')
        return parse(text);
    return fromLocalTime(now);
}

ZoneRule ZoneRule::processDefault() {
    static std::mutex guard;
    static bool made = false;
    static bool fromText = false;
    static ZoneRule rule;
    static std::int64_t computedAt = 0;
    std::lock_guard<std::mutex> lock(guard);
    std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    if (!made) {
        const char* text = std::getenv("ZARVEL_TZ");
        fromText = text != nullptr && *text != '\0';
        rule = fromText ? parse(text) : fromLocalTime(now);
        computedAt = now;
        made = true;
    } else if (!fromText && now - computedAt >= 3600) {
        rule = fromLocalTime(now);
        computedAt = now;
    }
    return rule;
}

} // namespace Zarvel
