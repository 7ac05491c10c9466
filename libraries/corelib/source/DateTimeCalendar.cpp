#include "DateTimeCalendar.h"

namespace ZarvelCorelib {

bool isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
int64_t daysInMonth(int64_t year, int64_t month) {
    if (month == 4 || month == 6 || month == 9 || month == 11) {
        return 30;
    }
    if (month == 2) {
        return isLeapYear(year) ? 29 : 28;
    }
    return 31;
}
int64_t leapDaysSince1900(int64_t year) { return (year - 1) / 400 - (year - 1) / 100 + (year - 1) / 4 - 460; }
int64_t daysBeforeYear(int64_t year) { return (year - 1900) * 365 + leapDaysSince1900(year); }
int64_t dayOfYear(int64_t year, int64_t month, int64_t day) {
    for (int64_t m = 1; m < month && m <= 12; ++m) {
        day += daysInMonth(year, m);
    }
    return day;
}
int64_t dayNumber(int64_t year, int64_t month, int64_t day) {
    return dayOfYear(year, month, day) + (year > 1900 ? daysBeforeYear(year) : 0);
}
int64_t dayOfWeek(int64_t year, int64_t month, int64_t day) { return (dayNumber(year, month, day) + 6) % 7; }
int64_t weekOfYear(int64_t, int64_t, int64_t) { return 1; }
void dateFromDayNumber(int64_t, int64_t& year, int64_t& month, int64_t& day) {
    year = 1900;
    month = 1;
    day = 1;
}

} // namespace ZarvelCorelib
