#include "DateTimeCalendar.h"

#include "TimeArithmetic.h"

namespace ZarvelCorelib {

using TimeArithmetic::floorDiv;
using TimeArithmetic::floorMod;

bool isLeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int64_t daysInMonth(int64_t year, int64_t month) {
    if (month == 4 || month == 6 || month == 9 || month == 11) {
        return 30;
    }
    if (month == 2) {
        return isLeapYear(year) ? 29 : 28;
    }
    return 31;
}

int64_t leapDaysSince1900(int64_t year) {
    return floorDiv(year - 1, 400) - floorDiv(year - 1, 100) + floorDiv(year - 1, 4) - 460;
}

int64_t daysBeforeYear(int64_t year) {
    return (year - 1900) * 365 + leapDaysSince1900(year);
}

namespace {

// Days of the months before month m + 1 in a common year.
constexpr int64_t daysBeforeMonth[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// The days of the first `months` months (0 to 12) of the year.
int64_t daysOfMonths(int64_t year, int64_t months) {
    return daysBeforeMonth[months] + (months >= 2 && isLeapYear(year) ? 1 : 0);
}

} // namespace

int64_t dayOfYear(int64_t year, int64_t month, int64_t day) {
    // The months before the month, at most the twelve of the year.
    const int64_t months = month <= 1 ? 0 : (month > 13 ? 12 : month - 1);
    return day + daysOfMonths(year, months);
}

int64_t dayNumber(int64_t year, int64_t month, int64_t day) {
    // Counted for every year, so that 1899-12-31 is day 0 and earlier days are negative.
    return dayOfYear(year, month, day) + daysBeforeYear(year);
}

int64_t dayOfWeek(int64_t year, int64_t month, int64_t day) {
    return floorMod(dayNumber(year, month, day) + 6, 7);
}

int64_t weekOfYear(int64_t year, int64_t month, int64_t day) {
    int64_t monday = dayNumber(year, 1, 4) - dayOfWeek(year, 1, 4);
    int64_t date = dayNumber(year, month, day);
    if (date < monday) {
        return weekOfYear(year - 1, 12, 31);
    }
    return (date - monday) / 7 + 1;
}

void dateFromDayNumber(int64_t number, int64_t& year, int64_t& month, int64_t& day) {
    // Estimate the year from the mean Gregorian year of 365.2425 days, then correct it.
    year = 1900 + floorDiv(number * 10000, 3652425);
    int64_t inYear = number - daysBeforeYear(year);
    while (inYear <= 0) {
        --year;
        inYear = number - daysBeforeYear(year);
    }
    while (inYear > (isLeapYear(year) ? 366 : 365)) {
        inYear -= isLeapYear(year) ? 366 : 365;
        ++year;
    }
    // No month is longer than 31 days, so the month is the estimate or the one after.
    month = (inYear - 1) / 31 + 1;
    if (month < 12 && inYear > daysOfMonths(year, month)) {
        ++month;
    }
    day = inYear - daysOfMonths(year, month - 1);
}

} // namespace ZarvelCorelib
