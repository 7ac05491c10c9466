#pragma once
// The broken-down form of an instant: year to millisecond, the derived calendar fields
// (week, day of week, day of year) and ISO 8601 text in both directions.
//
// The fields are plain members. A caller that changes them one by one sets isComplete to
// false and calls complete() before it reads the derived fields or the instant; every
// constructor leaves the object complete. Valid dates run from 1900-01-01 to 9999-12-31;
// completing a date outside that range resets every field to 1900-01-01T00:00:00.000.

#include "TimeZone.h"

#include <cstdint>
#include <string>

namespace ZarvelCorelib {

class DateTime;
class TimeSpan;

class DateTimeDetails {
public:
    static constexpr int64_t minimumYear = 1900;
    static constexpr int64_t maximumYear = 9999;

    // 1900-01-01T00:00:00.000, week 1, Monday, day of year 1, complete, UTC, zone not
    // defined.
    DateTimeDetails();
    DateTimeDetails(const DateTimeDetails& other);
    DateTimeDetails& operator=(const DateTimeDetails& other);
    // The fields, normalised (a month of 13 is January of the next year, an hour of -1 the
    // last hour of the day before, ...); zone := the process default zone.
    DateTimeDetails(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second,
                    int64_t millisecond, bool zoned);
    // The instant as UTC fields (zoned false), zone copied from the DateTime.
    explicit DateTimeDetails(const DateTime& instant);
    // The same for a value with the process default zone; a negative value counts as 0.
    explicit DateTimeDetails(int64_t milliseconds);
    // A local value (the zone's offset already added) broken down as it is; zoned true.
    DateTimeDetails(int64_t localMilliseconds, const TimeZone& zone);
    // parse(text).
    explicit DateTimeDetails(const std::string& text);
    virtual ~DateTimeDetails();

    // Normalises and derives when not complete; a date outside the valid range resets
    // every field to the default values (zoned is kept).
    void complete();
    // Carries and borrows the fields into their ranges (no range check of the year).
    void normalise();
    // The fields from the current UTC time; flags and zone untouched.
    void setNow();

    // DateTime milliseconds of the fields; local fields (zoned) are read in the zone: in a
    // skipped hour as daylight time, in a repeated hour as daylight time, in the hour
    // before the start (within one shift of it) as standard time. Never below 0.
    uint64_t toMilliseconds() const;
    DateTime toDateTime() const;
    // The same instant as local fields in that zone (zoned true, zone := that zone).
    void toZone(const TimeZone& zone);
    // toZone(own zone); a zone that is not defined becomes the process default zone first.
    void toLocalTime();

    // YYYY-MM-DDTHH:MM:SS[.mmm][Z][+hh:mm]; basic leaves out '-' and ':'. "Z" stands for
    // UTC fields (zoned false); withZone appends the zone's offset at this instant.
    std::string toString(bool withMs = true, bool basic = false, bool withZone = false) const;
    // Reads ISO 8601 date-time text (extended or basic, date only, with 'Z' or an offset).
    // False, with the default values in every field, when a field is out of range.
    bool parse(const std::string& text);

    // Fields plus span, normalised as UTC fields; zone := the process default zone.
    static DateTimeDetails add(const DateTimeDetails& details, const TimeSpan& span);

    int64_t year = 1900;
    int64_t month = 1;
    int64_t day = 1;
    int64_t hour = 0;
    int64_t minute = 0;
    int64_t second = 0;
    int64_t millisecond = 0;
    int64_t week = 1;      // week of the year
    int64_t dayOfWeek = 0; // 0 Monday to 6 Sunday
    int64_t dayOfYear = 1; // 1 to 366
    bool isComplete = true;
    bool zoned = false; // the fields are local time in zone; else UTC
    TimeZone zone;

private:
    void resetFields();
    void derive();
    bool fieldsInRange() const;
    void setFromMilliseconds(uint64_t milliseconds);
    uint64_t fieldMilliseconds() const;
};

} // namespace ZarvelCorelib

#include "DateTime.h"
