#include "DateTime.h"

#include "TimeSpan.h"

namespace ZarvelCorelib {

DateTime::DateTime() { zone_.setToSystem(); }
DateTime::DateTime(uint64_t milliseconds) : milliseconds_(milliseconds) { zone_.setToSystem(); }
DateTime::DateTime(uint64_t milliseconds, const TimeZone& zone) : milliseconds_(milliseconds), zone_(zone) {}
DateTime::DateTime(const DateTime& other) = default;
DateTime& DateTime::operator=(const DateTime& other) = default;
DateTime::DateTime(const DateTimeDetails& details) : milliseconds_(details.toMilliseconds()), zone_(details.zone) {}
DateTime::~DateTime() = default;

void DateTime::setMilliseconds(uint64_t milliseconds) { milliseconds_ = milliseconds; }
int DateTime::compare(const DateTime& other) const {
    return milliseconds_ < other.milliseconds_ ? -1 : (milliseconds_ > other.milliseconds_ ? 1 : 0);
}
DateTime DateTime::now() { return DateTime(0); }
void DateTime::truncate(uint64_t, const TimeZone&) {}
DateTimeDetails DateTime::toDetails(const TimeZone& zone) const {
    return DateTimeDetails(static_cast<int64_t>(milliseconds_), zone);
}
DateTimeDetails DateTime::toDetails() const { return toDetails(zone_); }
DateTimeDetails DateTime::toUtcDetails() const { return DateTimeDetails(*this); }
std::string DateTime::toString(bool withMs, bool basic, bool withZone) const {
    return toDetails().toString(withMs, basic, withZone);
}
DateTime DateTime::add(const DateTime& instant, const TimeSpan&) { return instant; }
int DateTime::monthFromName(const std::string&) { return 0; }

} // namespace ZarvelCorelib
