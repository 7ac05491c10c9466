/*
 * Converts between Unix seconds and local wall-clock fields through the C library, shifting its
 * year, month and weekday bases and leaving the output argument untouched when a conversion
 * returns false.
 */
#include "SystemTimeZone.h"

#include <climits>
#include <ctime>

namespace ZarvelPlatform {

void refreshSystemTimeZone() {
    tzset();
}

bool localTimeOf(int64_t unixSeconds, LocalTimeFields& fields) {
    time_t when = static_cast<time_t>(unixSeconds);
    struct tm local {};
    if (localtime_r(&when, &local) == nullptr) {
        return false;
    }
    fields.year = static_cast<int64_t>(local.tm_year) + 1900;
    fields.month = local.tm_mon + 1;
    fields.day = local.tm_mday;
    fields.hour = local.tm_hour;
    fields.minute = local.tm_min;
    fields.second = local.tm_sec;
    // tm_wday counts from Sunday as 0, so Sunday becomes (0 + 6) % 7 = 6 and Monday becomes 0.
    fields.weekday = (local.tm_wday + 6) % 7;
    fields.utcOffsetSeconds = local.tm_gmtoff;
    fields.daylight = local.tm_isdst > 0;
    return true;
}

bool secondsOfLocalTime(int64_t year, int month, int day, int hour, int minute, int second,
                        int64_t& unixSeconds) {
    // tm_year is an int counted from 1900, so the range is checked before the narrowing cast
    // below.
    if (year - 1900 < INT_MIN || year - 1900 > INT_MAX) {
        return false;
    }
    struct tm local {};
    local.tm_year = static_cast<int>(year - 1900);
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    time_t result = mktime(&local);
    if (result == static_cast<time_t>(-1) && local.tm_year != 69) {
        return false;
    }
    unixSeconds = static_cast<int64_t>(result);
    return true;
}

} // namespace ZarvelPlatform
