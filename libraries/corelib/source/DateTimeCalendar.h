#pragma once
// Calendar arithmetic of the proleptic Gregorian calendar (no leap seconds) on the
// system's day numbers: 1900-01-01 is day number 1.

#include <cstdint>

namespace ZarvelCorelib {

// Divisible by 4 and not by 100, or divisible by 400.
bool isLeapYear(int64_t year);
// 30 for months 4, 6, 9 and 11, 28 or 29 for month 2, 31 for every other value.
int64_t daysInMonth(int64_t year, int64_t month);
// Leap days from 1900 up to (not including) the year.
int64_t leapDaysSince1900(int64_t year);
// Days from 1900-01-01 to January 1 of the year.
int64_t daysBeforeYear(int64_t year);
// The day plus the lengths of the months before it (1 for January 1).
int64_t dayOfYear(int64_t year, int64_t month, int64_t day);
// dayOfYear plus daysBeforeYear for years after 1900.
int64_t dayNumber(int64_t year, int64_t month, int64_t day);
// 0 Monday to 6 Sunday.
int64_t dayOfWeek(int64_t year, int64_t month, int64_t day);
// Week 1 starts on the Monday on or before January 4; a date before it takes the week of
// December 31 of the previous year; dates at the end of December keep counting (up to 53)
// and are not moved into week 1 of the next year.
int64_t weekOfYear(int64_t year, int64_t month, int64_t day);

// The date of a day number (>= 1).
void dateFromDayNumber(int64_t dayNumber, int64_t& year, int64_t& month, int64_t& day);

} // namespace ZarvelCorelib
