/*
 * Holds a duration as three separate signed counts, years, months and milliseconds, and converts
 * it to and from duration text. Years and months stay apart because they have no exact length;
 * only toMilliseconds, and compare through it, turns them into milliseconds at an average month.
 * toString splits the millisecond count into days, hours, minutes and seconds, and parse adds such
 * parts up again, so a span within range survives the round trip. Sums go through TimeArithmetic,
 * which stops at the 64-bit limits instead of wrapping.
 */
#include "TimeSpan.h"

#include "StringTools.h"
#include "TimeArithmetic.h"

#include <cinttypes>
#include <cstdio>

namespace ZarvelCorelib {

TimeSpan::TimeSpan() = default;
TimeSpan::TimeSpan(int64_t milliseconds) : milliseconds_(milliseconds) {}
TimeSpan::TimeSpan(int64_t years, int64_t months, int64_t days, int64_t hours, int64_t minutes,
                   int64_t seconds, int64_t milliseconds) {
    setFields(years, months, days, hours, minutes, seconds, milliseconds);
}
TimeSpan::TimeSpan(const TimeSpan& other) = default;
TimeSpan& TimeSpan::operator=(const TimeSpan& other) = default;
TimeSpan::TimeSpan(const std::string& text) {
    parse(text);
}
TimeSpan::~TimeSpan() = default;

void TimeSpan::setFields(int64_t years, int64_t months, int64_t days, int64_t hours, int64_t minutes,
                         int64_t seconds, int64_t milliseconds) {
    years_ = years;
    months_ = months;
    using namespace TimeArithmetic;
    // Works from the largest unit down, each step saturating. 1 day, 2 h, 3 min, 4 s and 5 ms
    // become 26 h, 1563 min, 93784 s and finally 93784005 ms.
    milliseconds_ =
        add(multiply(add(multiply(add(multiply(add(multiply(days, 24), hours), 60), minutes), 60), seconds),
                     1000),
            milliseconds);
}

void TimeSpan::setMilliseconds(int64_t milliseconds) {
    years_ = 0;
    months_ = 0;
    milliseconds_ = milliseconds;
}

int64_t TimeSpan::toMilliseconds(bool withYearsAndMonths) const {
    if (!withYearsAndMonths) {
        return milliseconds_;
    }
    using namespace TimeArithmetic;
    // One year counts 12 x 2629746000 = 31556952000 ms, so compare ranks one month above 30 days
    // (2592000000 ms).
    return add(multiply(add(multiply(years_, 12), months_), millisecondsPerMonth), milliseconds_);
}

int TimeSpan::compare(const TimeSpan& other) const {
    int64_t mine = toMilliseconds(true);
    int64_t theirs = other.toMilliseconds(true);
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

namespace {

std::string number(int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign, plus the terminator.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRId64, value);
    return buffer;
}

// A designator's number, read as C atoi reads it (32 bits).
int64_t wholeNumber(const std::string& digits) {
    // The result widens to int64_t here, so parse can multiply even the largest 32-bit day count
    // by 86400000 without overflow.
    return StringTools::toInt(digits);
}

// Whole milliseconds of a number of seconds with a fraction ("6.5", "-1.001"), cut after
// the third decimal. Read digit by digit rather than through a double, so that a text
// that toString wrote reads back to the same milliseconds.
int64_t secondsAsMilliseconds(const std::string& text) {
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) {
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = TimeArithmetic::add(TimeArithmetic::multiply(value, 10), text[i] - '0');
    }
    value = TimeArithmetic::multiply(value, 1000);
    if (i < text.size() && text[i] == '.') {
        // The first decimal is worth 100 ms, the next 10, then 1; at scale 0 the loop ends. "6.5"
        // gives 6000 + 5 x 100 = 6500.
        int64_t scale = 100;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9' && scale > 0; ++i, scale /= 10) {
            value = TimeArithmetic::add(value, (text[i] - '0') * scale);
        }
    }
    // The sign is applied last, so "-0.5" keeps it although its whole part is 0. The value is
    // never below zero here, so negating it cannot overflow.
    return negative ? -value : value;
}

} // namespace

std::string TimeSpan::toString() const {
    std::string text = "P";
    if (years_ != 0) {
        text += number(years_) + "Y";
    }
    if (months_ != 0) {
        text += number(months_) + "M";
    }
    // Division and remainder both round towards zero, so every part carries the sign of the whole:
    // -90061001 ms prints as "P-1DT-1H-1M-1.001S".
    const int64_t days = milliseconds_ / 86400000;
    if (days != 0) {
        text += number(days) + "D";
    }
    std::string time;
    const int64_t hours = milliseconds_ % 86400000 / 3600000;
    if (hours != 0) {
        time += number(hours) + "H";
    }
    const int64_t minutes = milliseconds_ % 3600000 / 60000;
    if (minutes != 0) {
        time += number(minutes) + "M";
    }
    const int64_t rest = milliseconds_ % 60000;
    if (rest != 0) {
        const int64_t magnitude = rest < 0 ? -rest : rest;
        // The sign is written by hand because the whole seconds may be 0: -500 ms must print as
        // "-0.500S".
        time += (rest < 0 ? "-" : "") + number(magnitude / 1000);
        if (magnitude % 1000 != 0) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, ".%03d", static_cast<int>(magnitude % 1000));
            time += buffer;
        }
        time += "S";
    }
    // The "T" is what lets parse tell minutes from months, as both use "M".
    if (!time.empty()) {
        text += "T" + time;
    }
    return text;
}

void TimeSpan::parse(const std::string& text) {
    years_ = 0;
    months_ = 0;
    milliseconds_ = 0;
    size_t start = text.find('P');
    if (start == std::string::npos) {
        return;
    }
    bool inTime = false;
    std::string collected;
    for (size_t i = start + 1; i < text.size(); ++i) {
        const char ch = text[i];
        if ((ch >= '0' && ch <= '9') || ch == '-' || ch == '.') {
            collected.push_back(ch);
            continue;
        }
        switch (ch) {
        case 'Y':
        case 'y':
            if (!inTime) {
                years_ = wholeNumber(collected);
            }
            break;
        case 'M':
        case 'm':
            if (inTime) {
                // Time parts and days add up, whereas years and months are assigned, so a repeated
                // "Y" or date "M" replaces the earlier value.
                milliseconds_ = TimeArithmetic::add(milliseconds_, wholeNumber(collected) * 60000);
            } else {
                months_ = wholeNumber(collected);
            }
            break;
        case 'D':
        case 'd':
            if (!inTime) {
                milliseconds_ = TimeArithmetic::add(milliseconds_, wholeNumber(collected) * 86400000);
            }
            break;
        case 'T':
        case 't':
            inTime = true;
            break;
        case 'H':
        case 'h':
            if (inTime) {
                milliseconds_ = TimeArithmetic::add(milliseconds_, wholeNumber(collected) * 3600000);
            }
            break;
        case 'S':
        case 's':
            if (inTime) {
                milliseconds_ = TimeArithmetic::add(milliseconds_, secondsAsMilliseconds(collected));
            }
            break;
        default:
            continue; // neither collected nor a designator: skipped
        }
        // A designator uses up its number even when it is ignored, such as "H" before the "T", so
        // the digits cannot run into the next field.
        collected.clear();
    }
}

} // namespace ZarvelCorelib
