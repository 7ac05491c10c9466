/*
 * Converts between a millisecond count, separate calendar fields and ISO 8601 text. Millisecond
 * counts enter through setFromMilliseconds, text through parse, and loose field values through
 * complete, which normalises first and derives second because carrying can change the date. On the
 * way out, toMilliseconds and toString work on a completed copy if isComplete is false. The zoned
 * flag decides whether the fields are read as local time in zone or as UTC. Resetting the fields
 * leaves zoned and zone alone.
 */
#include "DateTimeDetails.h"

#include "DateTimeCalendar.h"
#include "StringTools.h"
#include "TimeArithmetic.h"
#include "TimeSpan.h"

#include <cinttypes>
#include <cstdio>

namespace ZarvelCorelib {

namespace {

constexpr int64_t msPerDay = 86400000;

// Reads up to three numbers of the given widths from a token; each number ends at the
// separator (consumed), at the end of the token or at its width. A missing number is
// empty text.
void splitNumbers(const std::string& token, char separator, const int (&widths)[4], int count,
                  std::string (&numbers)[4]) {
    size_t position = 0;
    for (int i = 0; i < count; ++i) {
        numbers[i].clear();
        while (position < token.size() && numbers[i].size() < static_cast<size_t>(widths[i])) {
            char ch = token[position++];
            if (ch == separator) {
                break;
            }
            numbers[i].push_back(ch);
        }
        // A number that filled its width stopped before the separator, so it is skipped here;
        // otherwise the month of "2024-03-05" would begin at the '-' and come out empty.
        if (numbers[i].size() == static_cast<size_t>(widths[i]) && position < token.size() &&
            token[position] == separator) {
            ++position;
        }
    }
}

// A fraction of a second: its digits are tenths, hundredths and thousandths.
int64_t fractionMilliseconds(const std::string& digits) {
    int64_t value = 0;
    size_t count = 0;
    for (; count < digits.size() && count < 3 && digits[count] >= '0' && digits[count] <= '9'; ++count) {
        value = value * 10 + (digits[count] - '0');
    }
    // Pads on the right, because the digits count from the tenths: "5" becomes 500 and "12"
    // becomes 120.
    for (size_t i = count; i < 3; ++i) {
        value *= 10;
    }
    return value;
}

} // namespace

DateTimeDetails::DateTimeDetails() = default;

DateTimeDetails::DateTimeDetails(const DateTimeDetails& other) = default;

DateTimeDetails& DateTimeDetails::operator=(const DateTimeDetails& other) = default;

// isComplete starts as false because complete() returns at once when it is true. Normalising
// doesn't use the zone, so it can be set afterwards.
DateTimeDetails::DateTimeDetails(int64_t year_, int64_t month_, int64_t day_, int64_t hour_, int64_t minute_,
                                 int64_t second_, int64_t millisecond_, bool zoned_)
    : year(year_), month(month_), day(day_), hour(hour_), minute(minute_), second(second_),
      millisecond(millisecond_), isComplete(false), zoned(zoned_) {
    complete();
    zone.setToSystem();
}

DateTimeDetails::DateTimeDetails(const DateTime& instant) : zone(instant.getZone()) {
    setFromMilliseconds(instant.getMilliseconds());
}

DateTimeDetails::DateTimeDetails(int64_t milliseconds) {
    zone.setToSystem();
    setFromMilliseconds(milliseconds < 0 ? 0 : static_cast<uint64_t>(milliseconds));
}

DateTimeDetails::DateTimeDetails(int64_t localMilliseconds, const TimeZone& zone_)
    : zoned(true), zone(zone_) {
    setFromMilliseconds(localMilliseconds < 0 ? 0 : static_cast<uint64_t>(localMilliseconds));
}

DateTimeDetails::DateTimeDetails(const std::string& text) {
    parse(text);
}

DateTimeDetails::~DateTimeDetails() = default;

// The derived values match the date: day number 1 gives (1 + 6) mod 7 = 0, a Monday. UTC fields
// reset this way convert back to 86400000, not to 0.
void DateTimeDetails::resetFields() {
    year = 1900;
    month = 1;
    day = 1;
    hour = 0;
    minute = 0;
    second = 0;
    millisecond = 0;
    week = 1;
    dayOfWeek = 0;
    dayOfYear = 1;
    isComplete = true;
}

void DateTimeDetails::derive() {
    dayOfWeek = ZarvelCorelib::dayOfWeek(year, month, day);
    dayOfYear = ZarvelCorelib::dayOfYear(year, month, day);
    week = weekOfYear(year, month, day);
}

bool DateTimeDetails::fieldsInRange() const {
    return year >= minimumYear && year <= maximumYear && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
           second >= 0 && second <= 59 && millisecond >= 0 && millisecond <= 999;
}

void DateTimeDetails::complete() {
    if (isComplete) {
        return;
    }
    normalise();
    derive();
    isComplete = true;
}

void DateTimeDetails::normalise() {
    // Carry and borrow with floor division, so that any field values take constant time.
    // Months are brought into range before the days are counted, so that a day of 0 is
    // always the last day of the month before.
    bool ok = TimeArithmetic::carry(millisecond, second, 1000) && TimeArithmetic::carry(second, minute, 60) &&
              TimeArithmetic::carry(minute, hour, 60) && TimeArithmetic::carry(hour, day, 24);
    // Months are carried from zero: month 13 gives index 12, which becomes index 0 of the next
    // year, so January.
    int64_t monthIndex = 0;
    ok = ok && !__builtin_sub_overflow(month, 1, &monthIndex) && TimeArithmetic::carry(monthIndex, year, 12);
    // One year either side is let through because the days can still bring the date back:
    // 1899-12-32 is 1900-01-01 and 10000-01-00 is 9999-12-31.
    if (!ok || year < minimumYear - 1 || year > maximumYear + 1) {
        resetFields();
        return;
    }
    month = monthIndex + 1;
    int64_t number = 0;
    // Counting from the first of the month lets the day lie outside it: day 0 of March 2024 is one
    // day before March 1, so February 29.
    if (__builtin_add_overflow(dayNumber(year, month, 1), day - 1, &number) || number < 1 ||
        number > dayNumber(maximumYear, 12, 31)) {
        resetFields();
        return;
    }
    dateFromDayNumber(number, year, month, day);
}

void DateTimeDetails::setFromMilliseconds(uint64_t milliseconds) {
    // 0 means not set; dividing it would give day number 0, which is 1899-12-31.
    if (milliseconds == 0) {
        resetFields();
        return;
    }
    int64_t number = static_cast<int64_t>(milliseconds / msPerDay);
    int64_t rest = static_cast<int64_t>(milliseconds % msPerDay);
    dateFromDayNumber(number, year, month, day);
    hour = rest / 3600000;
    minute = rest % 3600000 / 60000;
    second = rest % 60000 / 1000;
    millisecond = rest % 1000;
    derive();
}

uint64_t DateTimeDetails::fieldMilliseconds() const {
    // Unsigned, so that every value that a DateTime can hold comes back exactly.
    int64_t number = dayNumber(year, month, day);
    // Day 0 is allowed, since values from 1 to 86399999 break down to 1899-12-31 and must convert
    // back.
    if (number < 0) {
        return 0;
    }
    uint64_t days = static_cast<uint64_t>(number);
    return (((days * 24 + static_cast<uint64_t>(hour)) * 60 + static_cast<uint64_t>(minute)) * 60 +
            static_cast<uint64_t>(second)) *
               1000 +
           static_cast<uint64_t>(millisecond);
}

void DateTimeDetails::setNow() {
    setFromMilliseconds(DateTime::now().getMilliseconds());
}

uint64_t DateTimeDetails::toMilliseconds() const {
    if (!isComplete) {
        DateTimeDetails copy(*this);
        copy.complete();
        return copy.toMilliseconds();
    }
    uint64_t local = fieldMilliseconds();
    if (!zoned) {
        return local;
    }
    // Treats the fields as standard time first, since the zone needs an instant to judge daylight
    // time. With an offset and a shift of 3600000 each, 12:00 in summer becomes 11:00 here and
    // 10:00 below.
    int64_t t = TimeArithmetic::subtract(TimeArithmetic::toSigned(local), zone.getStandardOffset());
    int state = zone.localDaylightState(DateTime(TimeArithmetic::toUnsigned(t), zone));
    // In a repeated local hour, subtracting a positive shift picks the earlier of its two
    // instants.
    if (state == TimeZone::InDaylight || state == TimeZone::NearEnd) {
        t = TimeArithmetic::subtract(t, zone.getDaylightShift());
    }
    return TimeArithmetic::toUnsigned(t);
}

DateTime DateTimeDetails::toDateTime() const {
    return DateTime(toMilliseconds(), zone);
}

// The new details are finished before *this is overwritten, because toLocalTime passes this
// object's own zone as the target.
void DateTimeDetails::toZone(const TimeZone& target) {
    DateTimeDetails local = DateTime(toMilliseconds(), target).toDetails(target);
    *this = local;
}

void DateTimeDetails::toLocalTime() {
    if (!zone.isDefined()) {
        zone.setToSystem();
    }
    toZone(zone);
}

std::string DateTimeDetails::toString(bool withMs, bool basic, bool withZone) const {
    if (!isComplete) {
        DateTimeDetails copy(*this);
        copy.complete();
        return copy.toString(withMs, basic, withZone);
    }
    const char* dateSeparator = basic ? "" : "-";
    const char* timeSeparator = basic ? "" : ":";
    // Room for six numbers of up to 20 characters, the length of the lowest int64_t, with five
    // one-character separators and the end mark: 126 in all.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer,
                  "%0*" PRId64 "%s%0*" PRId64 "%s%0*" PRId64 "T%0*" PRId64 "%s%0*" PRId64 "%s%0*" PRId64, 4,
                  year, dateSeparator, 2, month, dateSeparator, 2, day, 2, hour, timeSeparator, 2, minute,
                  timeSeparator, 2, second);
    std::string text = buffer;
    if (withMs) {
        std::snprintf(buffer, sizeof buffer, ".%0*" PRId64, 3, millisecond);
        text += buffer;
    }
    if (!zoned) {
        text += "Z";
    }
    if (withZone) {
        text += zone.offsetText(DateTime(toMilliseconds(), zone), basic);
    }
    return text;
}

bool DateTimeDetails::parse(const std::string& text) {
    resetFields();
    zoned = true;

    std::string dateToken;
    std::string timeToken;
    std::string zoneToken;
    enum { InDate, InTime, InZone } part = InDate;
    // Splits by state, because '-' is a separator in the date but begins an offset after the time.
    for (char ch : text) {
        if (part == InDate) {
            if (ch == 'T') {
                part = InTime;
            } else {
                dateToken.push_back(ch);
            }
        } else if (part == InTime) {
            if (ch == ' ' || ch == 'Z') {
                // 'Z' marks the fields as UTC; a blank just ends the time. What follows either is
                // taken as the zone.
                zoned = zoned && ch != 'Z';
                part = InZone;
            } else if (ch == '+' || ch == '-') {
                zoneToken.push_back(ch);
                part = InZone;
            } else {
                timeToken.push_back(ch);
            }
        } else {
            zoneToken.push_back(ch);
        }
    }
    if (dateToken.empty() && timeToken.empty() && zoneToken.empty()) {
        return false;
    }

    static const int dateWidths[4] = {4, 2, 2, 0};
    std::string numbers[4];
    splitNumbers(dateToken, '-', dateWidths, 3, numbers);
    year = StringTools::toInt64(numbers[0]);
    month = StringTools::toInt64(numbers[1]);
    day = StringTools::toInt64(numbers[2]);

    if (!timeToken.empty()) {
        // Makes the fraction a fourth number: "12:34:56.7" gives 7 as its last part, which becomes
        // 700. Digits after the third are not read.
        StringTools::replaceChar(timeToken, '.', ':');
        static const int timeWidths[4] = {2, 2, 2, 3};
        splitNumbers(timeToken, ':', timeWidths, 4, numbers);
        hour = StringTools::toInt64(numbers[0]);
        minute = StringTools::toInt64(numbers[1]);
        second = StringTools::toInt64(numbers[2]);
        millisecond = fractionMilliseconds(numbers[3]);
    }

    if (!zoneToken.empty()) {
        zone.parseFixed(zoneToken);
    } else if (!timeToken.empty() && !zone.isDefined()) {
        // A zone the object had before the call is kept, and a date alone sets none.
        zone.setToSystem();
    }

    // Unlike the field constructor, parse doesn't carry: 2023-02-29 is refused here, while the
    // constructor turns it into 2023-03-01.
    if (!fieldsInRange()) {
        resetFields();
        return false;
    }
    derive();
    return true;
}

DateTimeDetails DateTimeDetails::add(const DateTimeDetails& details, const TimeSpan& span) {
    // Signed division truncates towards zero, so a negative span has no positive parts: -90000000
    // ms adds -1 day and -1 hour, and the constructor borrows. Months change the month field
    // alone, so 2023-01-31 plus one month is February 31, carried to 2023-03-03.
    const int64_t ms = span.getMilliseconds();
    using TimeArithmetic::add;
    return DateTimeDetails(add(details.year, span.getYears()), add(details.month, span.getMonths()),
                           add(details.day, ms / msPerDay), details.hour + ms % msPerDay / 3600000,
                           details.minute + ms % 3600000 / 60000, details.second + ms % 60000 / 1000,
                           details.millisecond + ms % 1000, false);
}

} // namespace ZarvelCorelib
