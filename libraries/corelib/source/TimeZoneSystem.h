#pragma once
// Derives the system's local zone (offsets and daylight rule) from the C library's
// local-time functions, for the local year of a given instant.

#include "TimeZone.h"

#include <cstdint>

namespace ZarvelCorelib {

class TimeZoneSystem {
public:
    // The zone of the local year that contains the instant (Unix seconds).
    static TimeZone derive(int64_t unixSeconds);

    // Unix seconds of UTC fields, for every year (month 1 to 12).
    static int64_t secondsFromFields(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                                     int64_t second);
};

} // namespace ZarvelCorelib
