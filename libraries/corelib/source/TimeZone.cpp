#include "TimeZone.h"

#include "DateTime.h"

namespace ZarvelCorelib {

TimeZone::TimeZone() { initialiseDefault(false); }
TimeZone::TimeZone(const TimeZone& other)
    : defined_(true), standardOffset_(other.standardOffset_), daylightShift_(other.daylightShift_),
      startRule_(other.startRule_), endRule_(other.endRule_) {}
TimeZone& TimeZone::operator=(const TimeZone& other) {
    defined_ = true;
    standardOffset_ = other.standardOffset_;
    daylightShift_ = other.daylightShift_;
    startRule_ = other.startRule_;
    endRule_ = other.endRule_;
    return *this;
}
TimeZone::TimeZone(const std::string& text) {
    initialiseDefault(false);
    parse(text, DateTime::now());
}
TimeZone::~TimeZone() = default;

TimeZone TimeZone::fixedOffset(int64_t offsetMilliseconds) {
    TimeZone zone;
    zone.defined_ = true;
    zone.standardOffset_ = offsetMilliseconds;
    return zone;
}

void TimeZone::clear() { *this = TimeZone(); }
void TimeZone::initialiseDefault(bool) {}
void TimeZone::setToSystem(bool) { defined_ = true; }
void TimeZone::parse(const std::string&, const DateTime&) { clear(); }
void TimeZone::parseFixed(const std::string&) { clear(); }
std::string TimeZone::toString() const { return formatOffset(standardOffset_); }
int64_t TimeZone::offsetAt(const DateTime&) const { return standardOffset_; }
std::string TimeZone::offsetText(const DateTime& at, bool) const { return formatOffset(offsetAt(at)); }
bool TimeZone::isDaylightSaving(const DateTime&) const { return false; }
int TimeZone::localDaylightState(const DateTime&) const { return InStandard; }
int64_t TimeZone::startInstant(int64_t) const { return 0; }
int64_t TimeZone::endInstant(int64_t) const { return 0; }
std::string TimeZone::formatOffset(int64_t) { return "+00:00"; }
int64_t TimeZone::parseOffset(const std::string&) { return 0; }
std::string TimeZone::ruleText(const Rule&) { return ""; }
TimeZone::Rule TimeZone::parseRule(const std::string&) { return Rule(); }

} // namespace ZarvelCorelib
