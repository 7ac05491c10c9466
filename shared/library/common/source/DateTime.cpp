#include "DateTime.h"

#include "Calendar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Zarvel {
namespace {

bool allDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int numberAt(const std::string& text, std::size_t from, std::size_t count) {
    if (from >= text.size())
        return 0;
    return std::atoi(text.substr(from, count).c_str());
}

// Numbers between the separators, as atoi reads them; missing ones are 0.
void splitNumbers(const std::string& text, char separator, int& a, int& b, int& c) {
    int* targets[] = {&a, &b, &c};
    std::size_t from = 0;
    for (int* target : targets) {
        if (from > text.size()) {
            *target = 0;
            continue;
        }
        std::size_t at = text.find(separator, from);
        *target =
            std::atoi(text.substr(from, at == std::string::npos ? std::string::npos : at - from).c_str());
        from = at == std::string::npos ? text.size() + 1 : at + 1;
    }
}

void readDate(const std::string& text, Calendar::Fields& f) {
    if (text.find('-') != std::string::npos) {
        splitNumbers(text, '-', f.year, f.month, f.day);
    } else if (allDigits(text)) {
        f.year = numberAt(text, 0, 4);
        f.month = numberAt(text, 4, 2);
        f.day = numberAt(text, 6, 2);
    }
}

// With ":" the numbers between them; the compact form reads two digits each for hour,
// minute and second, so that a compact text written by toString reads back the same.
void readTime(const std::string& text, Calendar::Fields& f) {
    if (text.find(':') != std::string::npos) {
        splitNumbers(text, ':', f.hour, f.minute, f.second);
        return;
    }
    std::string digits;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        digits += c;
    }
    f.hour = numberAt(digits, 0, 2);
    f.minute = numberAt(digits, 2, 2);
    f.second = numberAt(digits, 4, 2);
}

std::int32_t clampToValue(std::int64_t seconds) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(seconds, INT32_MIN, Calendar::kLatestInstant));
}

} // namespace

DateTime::DateTime() {
    ZoneRule::processDefault();
    setNow();
}

DateTime::DateTime(const DateTime& other) : TimeBase(other), rule_(other.rule_) {
    ZoneRule::processDefault();
}

DateTime::DateTime(std::int32_t seconds) : TimeBase(seconds) {
    ZoneRule::processDefault();
}

DateTime::DateTime(const BrokenDownTime& fields) : rule_(fields.rule) {
    ZoneRule::processDefault();
    Calendar::Fields f;
    f.year = fields.year;
    f.month = fields.month;
    f.day = fields.day;
    f.hour = fields.hour;
    f.minute = fields.minute;
    f.second = fields.second;
    setFromSeconds(Calendar::toSeconds(f, rule_, true));
}

DateTime::DateTime(const std::string& text) {
    ZoneRule::processDefault();
    parse(text);
}

void DateTime::setFromSeconds(std::int64_t seconds) {
    value_ = clampToValue(seconds);
}

void DateTime::setNow() {
    std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    if (now >= Calendar::kLatestInstant)
        now = static_cast<std::int64_t>(std::time(nullptr));
    setFromSeconds(now);
}

DateTime DateTime::plus(const TimeSpan& span) const {
    DateTime moved(*this);
    moved.setFromSeconds(static_cast<std::int64_t>(value_) + span.value());
    return moved;
}

ZoneRule DateTime::ruleInForce() const {
    return rule_.defined ? rule_ : ZoneRule::processDefault();
}

BrokenDownTime DateTime::breakDown() const {
    Calendar::Fields f = Calendar::fieldsOf(value_);
    BrokenDownTime result;
    result.year = f.year;
    result.month = f.month;
    result.day = f.day;
    result.hour = f.hour;
    result.minute = f.minute;
    result.second = f.second;
    result.weekday = Calendar::weekdayOfDays(Calendar::daysFromCivil(f.year, f.month, f.day));
    result.rule = ruleInForce();
    return result;
}

std::string DateTime::toString(bool compact, bool withZone) const {
    Calendar::Fields f = Calendar::fieldsOf(value_);
    char text[64];
    std::snprintf(text, sizeof text, compact ? "%d%02d%02dT%02d%02d%02dZ" : "%d-%02d-%02dT%02d:%02d:%02dZ",
                  f.year, f.month, f.day, f.hour, f.minute, f.second);
    std::string result = text;
    if (withZone) {
        std::int32_t offset = ruleInForce().offsetAt(value_);
        std::int32_t magnitude = offset < 0 ? -offset : offset;
        std::snprintf(text, sizeof text, compact ? "%c%02d%02d" : "%c%02d:%02d", offset < 0 ? '-' : '+',
                      magnitude / 3600, magnitude % 3600 / 60);
        result += text;
    }
    return result;
}

void DateTime::parse(const std::string& text) {
    if (text.empty()) {
        value_ = 0;
        return;
    }
    std::string::size_type split = text.find('T');
    if (split == std::string::npos)
        split = text.find(' ');
    if (split == 0)
        split = std::string::npos;
    std::string datePart = text.substr(0, split);
    std::string rest = split == std::string::npos ? "" : text.substr(split + 1);
    std::string::size_type zoneAt = rest.find_first_of("+-");
    std::string timePart = rest.substr(0, zoneAt);
    std::string zonePart = zoneAt == std::string::npos ? "" : rest.substr(zoneAt);

    Calendar::Fields f;
    readDate(datePart, f);
    readTime(timePart, f);
    if (zonePart.empty()) {
        // No zone: the fields are read in this value's rule, UTC when it has none.
        setFromSeconds(Calendar::toSeconds(f, rule_, true));
        return;
    }
    const std::int32_t given = ZoneRule::offsetOrMinutes(zonePart);
    // The given offset is the one in force at the instant: the instant is exact, and
    // the rule follows the default's daylight saving with the standard offset that
    // gives that offset.
    ZoneRule utc;
    std::int64_t instant = Calendar::toSeconds(f, utc, false) - given;
    ZoneRule rule = ZoneRule::processDefault();
    rule.defined = true;
    rule.standardOffset = given;
    if (rule.isDaylightSaving(instant))
        rule.standardOffset = given - rule.dstAmount;
    rule_ = rule;
    setFromSeconds(instant);
}

void waitSeconds(int seconds) {
    std::time_t until = std::time(nullptr) + seconds;
    while (std::time(nullptr) < until) {
    }
}

} // namespace Zarvel
