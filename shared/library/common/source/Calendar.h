#pragma once
// Proleptic Gregorian calendar arithmetic on day numbers (day 0 = 1970-01-01) and the
// conversion of date-time fields to seconds that the time classes share.

#include <cstdint>

namespace Zarvel {

struct ZoneRule;

namespace Calendar {

struct Fields {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

std::int64_t daysFromCivil(int year, int month, int day);
void civilFromDays(std::int64_t days, int& year, int& month, int& day);
// 0 Monday to 6 Sunday.
int weekdayOfDays(std::int64_t days);
// The client's calendar: February has 29 days when (year - 1968) is divisible by 4.
int daysInMonth(int year, int month);
// UTC fields of an instant.
Fields fieldsOf(std::int64_t instant);

constexpr std::int64_t kLatestInstant = 2147483647; // 2038-01-19 03:14:07 UTC

// Fields to seconds: fields moved into range, a date past the latest instant lowered to
// it, then the rule's standard offset (and with `dstCheck` the daylight amount inside
// daylight saving or in the repeated hour after its end) taken off. A rule that is not
// defined reads the fields as UTC.
std::int64_t toSeconds(Fields fields, const ZoneRule& rule, bool dstCheck);

} // namespace Calendar
} // namespace Zarvel
