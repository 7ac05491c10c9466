#pragma once
// The system's instant: an unsigned 64-bit count of milliseconds on the system's own
// epoch, with a TimeZone attached for display and truncation.
//
//   1900-01-01T00:00:00.000 (day number 1)  = 86400000
//   1970-01-01T00:00:00.000 (the Unix epoch) = 2209075200000
//   0                                        = not set (shows as 1900-01-01T00:00:00.000)
//
// Unix milliseconds = value - 2209075200000. The zone never changes the instant.
// Including this header also gives DateTimeDetails (the broken-down form).

#include "TimeZone.h"

#include <cstdint>
#include <string>

namespace ZarvelCorelib {

class DateTimeDetails;
class TimeSpan;

class DateTime {
public:
    static constexpr uint64_t millisecondsPerDay = 86400000ULL;
    static constexpr uint64_t unixEpoch = 2209075200000ULL;

    // 0 ms with the process default zone.
    DateTime();
    explicit DateTime(uint64_t milliseconds);
    DateTime(uint64_t milliseconds, const TimeZone& zone);
    DateTime(const DateTime& other);
    DateTime& operator=(const DateTime& other);
    // The instant of the details, with their zone.
    explicit DateTime(const DateTimeDetails& details);
    virtual ~DateTime();

    void setMilliseconds(uint64_t milliseconds);
    uint64_t getMilliseconds() const { return milliseconds_; }
    const uint64_t& getMillisecondsRef() const { return milliseconds_; }
    TimeZone getZone() const { return zone_; }

    // -1, 0 or 1 by the values alone.
    int compare(const DateTime& other) const;
    // The current UTC time, with the process default zone.
    static DateTime now();

    // Truncates the instant to a multiple of interval ms on the zone's local wall clock;
    // one week (604800000) truncates to the local midnight that starts the Monday.
    void truncate(uint64_t interval, const TimeZone& zone);

    // Local fields in that zone / in the own zone (zoned true).
    DateTimeDetails toDetails(const TimeZone& zone) const;
    DateTimeDetails toDetails() const;
    // UTC fields (zoned false), zone copied.
    DateTimeDetails toUtcDetails() const;
    // ISO 8601 text of the local time in the own zone; withZone appends the offset in force
    // at this instant.
    std::string toString(bool withMs = true, bool basic = false, bool withZone = false) const;

    // The instant broken down in UTC plus the span's fields (months keep the day of the
    // month and a too-large day runs into the next month); zone: the process default zone.
    static DateTime add(const DateTime& instant, const TimeSpan& span);

    // 1 to 12 for an English, French or Italian month abbreviation (any ASCII case), 0 when
    // unknown.
    static int monthFromName(const std::string& name);

private:
    uint64_t milliseconds_ = 0;
    TimeZone zone_;
};

} // namespace ZarvelCorelib

#include "DateTimeDetails.h"
