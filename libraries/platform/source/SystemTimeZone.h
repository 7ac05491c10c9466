#pragma once
// The operating system's local time zone, as the C library's local-time functions see
// it: the zone named by TZ, else the system's zone file.

#include <cstdint>

namespace ZarvelPlatform {

// One instant broken down as local wall-clock time.
struct LocalTimeFields {
    int64_t year = 0;
    int month = 0; // 1 to 12
    int day = 0;   // 1 to 31
    int hour = 0;  // 0 to 23
    int minute = 0;
    int second = 0;
    int weekday = 0; // 0 Monday to 6 Sunday
    int64_t utcOffsetSeconds = 0;
    bool daylight = false;
};

// Makes the local-time functions follow the current TZ (or the system's zone file).
void refreshSystemTimeZone();

// Unix seconds broken down as local time; false when the C library cannot.
bool localTimeOf(int64_t unixSeconds, LocalTimeFields& fields);

// Unix seconds of a local wall-clock time, daylight time decided by the C library;
// false when it cannot.
bool secondsOfLocalTime(int64_t year, int month, int day, int hour, int minute, int second,
                        int64_t& unixSeconds);

} // namespace ZarvelPlatform
