/*
 * Keeps an instant as a count of milliseconds together with the zone in which it is shown.
 * Comparison uses the count alone. Calendar fields are made on demand by adding the zone's offset
 * for that instant, and truncation does the same shift, cuts, and shifts back.
 */
#include "DateTime.h"

#include "StringTools.h"
#include "TimeArithmetic.h"
#include "TimeSpan.h"

#include <chrono>
#include <map>

namespace ZarvelCorelib {

namespace {

// 7 times 86400000 milliseconds; truncate handles this length separately because it goes by the
// weekday.
constexpr uint64_t oneWeek = 604800000ULL;

// Lower-case month abbreviations: English, French (Latin-1 bytes) and Italian.
const std::map<std::string, int>& monthNames() {
    // Built once, on the first call. The literal after \xE9 is split before "c" because c is a hex
    // digit and would be read as part of the escape.
    static const std::map<std::string, int> names = {
        {"jan", 1},
        {"feb", 2},
        {"mar", 3},
        {"apr", 4},
        {"may", 5},
        {"jun", 6},
        {"jul", 7},
        {"aug", 8},
        {"sep", 9},
        {"oct", 10},
        {"nov", 11},
        {"dec", 12},
        {"janv", 1},
        {"f\xE9vr", 2},
        {"mars", 3},
        {"avri", 4},
        {"mai", 5},
        {"juin", 6},
        {"juil", 7},
        {"ao\xFBt", 8},
        {"sept", 9},
        {"d\xE9"
         "c",
         12},
        {"gen", 1},
        {"mag", 5},
        {"giu", 6},
        {"lug", 7},
        {"ago", 8},
        {"set", 9},
        {"ott", 10},
        {"dic", 12},
    };
    return names;
}

} // namespace

DateTime::DateTime() : zone_(TimeZone::processDefault()) {}

DateTime::DateTime(uint64_t milliseconds) : milliseconds_(milliseconds), zone_(TimeZone::processDefault()) {}

DateTime::DateTime(uint64_t milliseconds, const TimeZone& zone) : milliseconds_(milliseconds), zone_(zone) {}

DateTime::DateTime(const DateTime& other) = default;

DateTime& DateTime::operator=(const DateTime& other) = default;

// Takes over the zone of the details instead of the process default.
DateTime::DateTime(const DateTimeDetails& details)
    : milliseconds_(details.toMilliseconds()), zone_(details.zone) {}

DateTime::~DateTime() = default;

void DateTime::setMilliseconds(uint64_t milliseconds) {
    milliseconds_ = milliseconds;
}

// Two equal instants in different zones compare as 0.
int DateTime::compare(const DateTime& other) const {
    return milliseconds_ < other.milliseconds_ ? -1 : (milliseconds_ > other.milliseconds_ ? 1 : 0);
}

DateTime DateTime::now() {
    using namespace std::chrono;
    int64_t unixMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // The system clock counts from 1970; adding unixEpoch moves the value to this class's own
    // starting point.
    return DateTime(TimeArithmetic::toUnsigned(TimeArithmetic::add(unixMs, static_cast<int64_t>(unixEpoch))));
}

void DateTime::truncate(uint64_t interval, const TimeZone& zone) {
    // There is nothing to cut, and a length of 0 must not reach the modulo below.
    if (interval <= 1) {
        return;
    }
    if (interval == oneWeek) {
        truncate(millisecondsPerDay, zone);
        // After the cut to the day, goes back one day per weekday number: 3 gives 259200000
        // milliseconds.
        int64_t back = toDetails(zone).dayOfWeek * static_cast<int64_t>(millisecondsPerDay);
        milliseconds_ = TimeArithmetic::toUnsigned(
            TimeArithmetic::subtract(TimeArithmetic::toSigned(milliseconds_), back));
        return;
    }
    // Work on the local wall clock in signed numbers, so that an offset west of UTC near
    // the start of the count cannot wrap around.
    const bool wasDaylight = zone.isDaylightSaving(*this);
    // offsetAt, from the state just asked for.
    const int64_t offset = zone.getStandardOffset() + (wasDaylight ? zone.getDaylightShift() : 0);
    const int64_t length = TimeArithmetic::toSigned(interval);
    int64_t local = TimeArithmetic::add(TimeArithmetic::toSigned(milliseconds_), offset);
    // With an offset of 3600000 and a day's length, 84600000 becomes 88200000 local, is cut to
    // 86400000 and ends as 82800000, which is local midnight.
    int64_t result = TimeArithmetic::subtract(local - TimeArithmetic::floorMod(local, length), offset);
    milliseconds_ = TimeArithmetic::toUnsigned(result);
    // A zone without a daylight shift is never in daylight time: no instant to ask with.
    const bool daylight =
        zone.getDaylightShift() != 0 && zone.isDaylightSaving(DateTime(milliseconds_, zone));
    // The start of the interval lies across a daylight switch, so the offset taken back was the
    // wrong one. From summer into winter it was too large by the shift, which is added again.
    if (daylight != wasDaylight) {
        int64_t shift = zone.getDaylightShift();
        result = wasDaylight ? TimeArithmetic::add(result, shift) : TimeArithmetic::subtract(result, shift);
        milliseconds_ = TimeArithmetic::toUnsigned(result);
    }
}

DateTimeDetails DateTime::toDetails(const TimeZone& zone) const {
    int64_t local = TimeArithmetic::add(TimeArithmetic::toSigned(milliseconds_), zone.offsetAt(*this));
    // Near the start of the count a negative offset can push the local time below zero; it is then
    // held at 0.
    return DateTimeDetails(local < 0 ? 0 : local, zone);
}

DateTimeDetails DateTime::toDetails() const {
    return toDetails(zone_);
}

DateTimeDetails DateTime::toUtcDetails() const {
    return DateTimeDetails(*this);
}

std::string DateTime::toString(bool withMs, bool basic, bool withZone) const {
    // The offset is the one of this instant: the local fields alone cannot tell the two
    // passes through a repeated hour apart.
    std::string text = toDetails().toString(withMs, basic, false);
    return withZone ? text + zone_.offsetText(*this, basic) : text;
}

// Adds on UTC fields, so the instant's own zone and its daylight switches play no part.
DateTime DateTime::add(const DateTime& instant, const TimeSpan& span) {
    return DateTime(DateTimeDetails::add(instant.toUtcDetails(), span));
}

// Matches whole abbreviations regardless of ASCII case: "JAN" gives 1, while "january" gives 0,
// the result for an unknown name.
int DateTime::monthFromName(const std::string& name) {
    const std::map<std::string, int>& names = monthNames();
    auto found = names.find(StringTools::toLowerCopy(name));
    return found == names.end() ? 0 : found->second;
}

} // namespace ZarvelCorelib
