#pragma once
// An instant in seconds since 1970-01-01 00:00:00 UTC (at most 2038-01-19 03:14:07 UTC)
// with a zone rule; an instant whose rule is not defined uses the process default rule
// when it is shown.

#include "TimeBase.h"
#include "TimeSpan.h"
#include "ZoneRule.h"

#include <string>

namespace Zarvel {

struct BrokenDownTime {
    int year = 1970;
    int month = 1; // 1-12
    int day = 1;
    int weekday = 3; // 0 Monday to 6 Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
    ZoneRule rule;
};

class DateTime : public TimeBase {
public:
    DateTime(); // now
    DateTime(const DateTime& other);
    DateTime& operator=(const DateTime& other) = default;
    explicit DateTime(std::int32_t seconds);
    // From the fields, read in the record's rule (UTC when the rule is not defined).
    explicit DateTime(const BrokenDownTime& fields);
    explicit DateTime(const std::string& text);

    void setNow();
    DateTime plus(const TimeSpan& span) const;
    bool isBefore(const DateTime& other) const { return value_ < other.value_; }
    // The UTC fields and the rule in force (its own when defined, else the default).
    BrokenDownTime breakDown() const;
    // "YYYY-MM-DDTHH:MM:SSZ" (compact: "YYYYMMDDTHHMMSSZ"), with the zone followed by
    // the offset in force, "+HH:MM" (compact "+HHMM").
    std::string toString(bool compact, bool withZone) const;
    // Never fails: what cannot be read keeps its default.
    void parse(const std::string& text);

    const ZoneRule& rule() const { return rule_; }
    void setRule(const ZoneRule& rule) { rule_ = rule; }

private:
    ZoneRule ruleInForce() const;
    void setFromSeconds(std::int64_t seconds);

    ZoneRule rule_;
};

// Waits until the clock has reached the start time plus `seconds`, without sleeping.
void waitSeconds(int seconds);

} // namespace Zarvel
