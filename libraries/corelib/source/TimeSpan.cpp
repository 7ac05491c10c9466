#include "TimeSpan.h"

namespace ZarvelCorelib {

TimeSpan::TimeSpan() = default;
TimeSpan::TimeSpan(int64_t milliseconds) : milliseconds_(milliseconds) {}
TimeSpan::TimeSpan(int64_t years, int64_t months, int64_t days, int64_t hours, int64_t minutes, int64_t seconds,
                   int64_t milliseconds) {
    setFields(years, months, days, hours, minutes, seconds, milliseconds);
}
TimeSpan::TimeSpan(const TimeSpan& other) = default;
TimeSpan& TimeSpan::operator=(const TimeSpan& other) = default;
TimeSpan::TimeSpan(const std::string& text) { parse(text); }
TimeSpan::~TimeSpan() = default;

void TimeSpan::setFields(int64_t years, int64_t months, int64_t days, int64_t hours, int64_t minutes,
                         int64_t seconds, int64_t milliseconds) {
    years_ = years;
    months_ = months;
    milliseconds_ = (((days * 24 + hours) * 60 + minutes) * 60 + seconds) * 1000 + milliseconds;
}

void TimeSpan::setMilliseconds(int64_t milliseconds) {
    years_ = 0;
    months_ = 0;
    milliseconds_ = milliseconds;
}

int64_t TimeSpan::toMilliseconds(bool withYearsAndMonths) const {
    if (!withYearsAndMonths) {
        return milliseconds_;
    }
    return (years_ * 12 + months_) * millisecondsPerMonth + milliseconds_;
}

int TimeSpan::compare(const TimeSpan& other) const {
    int64_t mine = toMilliseconds(true);
    int64_t theirs = other.toMilliseconds(true);
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

std::string TimeSpan::toString() const { return "P"; }

void TimeSpan::parse(const std::string&) {}

} // namespace ZarvelCorelib
