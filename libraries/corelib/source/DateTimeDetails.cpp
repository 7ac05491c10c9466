#include "DateTimeDetails.h"

#include "DateTimeCalendar.h"
#include "TimeSpan.h"

namespace ZarvelCorelib {

DateTimeDetails::DateTimeDetails() = default;
DateTimeDetails::DateTimeDetails(const DateTimeDetails& other) = default;
DateTimeDetails& DateTimeDetails::operator=(const DateTimeDetails& other) = default;
DateTimeDetails::DateTimeDetails(int64_t year_, int64_t month_, int64_t day_, int64_t hour_, int64_t minute_,
                                 int64_t second_, int64_t millisecond_, bool zoned_)
    : year(year_), month(month_), day(day_), hour(hour_), minute(minute_), second(second_),
      millisecond(millisecond_), isComplete(false), zoned(zoned_) {
    complete();
    zone.setToSystem();
}
DateTimeDetails::DateTimeDetails(const DateTime& instant) : zone(instant.getZone()) {}
DateTimeDetails::DateTimeDetails(int64_t) { zone.setToSystem(); }
DateTimeDetails::DateTimeDetails(int64_t, const TimeZone& zone_) : zoned(true), zone(zone_) {}
DateTimeDetails::DateTimeDetails(const std::string& text) { parse(text); }
DateTimeDetails::~DateTimeDetails() = default;

void DateTimeDetails::complete() { isComplete = true; }
void DateTimeDetails::normalise() {}
void DateTimeDetails::setNow() {}
uint64_t DateTimeDetails::toMilliseconds() const { return 0; }
DateTime DateTimeDetails::toDateTime() const { return DateTime(toMilliseconds(), zone); }
void DateTimeDetails::toZone(const TimeZone& zone_) {
    zone = zone_;
    zoned = true;
}
void DateTimeDetails::toLocalTime() { toZone(zone); }
std::string DateTimeDetails::toString(bool, bool, bool) const { return "1900-01-01T00:00:00.000Z"; }
bool DateTimeDetails::parse(const std::string&) { return true; }
DateTimeDetails DateTimeDetails::add(const DateTimeDetails& details, const TimeSpan&) { return details; }

void DateTimeDetails::resetFields() {}
void DateTimeDetails::derive() {}
bool DateTimeDetails::fieldsInRange() const { return true; }
void DateTimeDetails::setFromMilliseconds(uint64_t) {}
uint64_t DateTimeDetails::fieldMilliseconds() const { return 0; }

} // namespace ZarvelCorelib
