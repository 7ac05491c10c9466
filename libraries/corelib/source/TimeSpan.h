#pragma once
// A duration of years, months and milliseconds with ISO 8601 duration text
// ("P1Y2M3DT4H5M6.5S"). Days, hours, minutes and seconds are folded into the
// milliseconds. Where years and months become milliseconds a month counts 2629746000 ms
// (365.2425 / 12 days).

#include <cstdint>
#include <string>

namespace ZarvelCorelib {

class TimeSpan {
public:
    static constexpr int64_t millisecondsPerMonth = 2629746000LL;

    TimeSpan();
    explicit TimeSpan(int64_t milliseconds);
    TimeSpan(int64_t years, int64_t months, int64_t days, int64_t hours, int64_t minutes, int64_t seconds,
             int64_t milliseconds);
    TimeSpan(const TimeSpan& other);
    TimeSpan& operator=(const TimeSpan& other);
    explicit TimeSpan(const std::string& text);
    virtual ~TimeSpan();

    // years, months; ms := (((days x 24 + hours) x 60 + minutes) x 60 + seconds) x 1000 + ms
    void setFields(int64_t years, int64_t months, int64_t days, int64_t hours, int64_t minutes,
                   int64_t seconds, int64_t milliseconds);
    // Years and months 0, the milliseconds as given.
    void setMilliseconds(int64_t milliseconds);

    int64_t getYears() const { return years_; }
    int64_t getMonths() const { return months_; }
    int64_t getMilliseconds() const { return milliseconds_; }

    // Without: the millisecond field alone; with: years and months counted in as well.
    int64_t toMilliseconds(bool withYearsAndMonths) const;
    // -1, 0 or 1 by the whole length with years and months counted.
    int compare(const TimeSpan& other) const;

    // ISO 8601 duration text; a zero span prints "P".
    std::string toString() const;
    // Reads duration text; without a capital 'P' the span stays zero.
    void parse(const std::string& text);

private:
    int64_t years_ = 0;
    int64_t months_ = 0;
    int64_t milliseconds_ = 0;
};

} // namespace ZarvelCorelib
