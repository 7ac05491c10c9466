#include "TimeZone.h"

#include "CoarseClock.h"
#include "DateTime.h"
#include "DateTimeCalendar.h"
#include "StringTools.h"
#include "SystemTimeZone.h"
#include "TimeArithmetic.h"
#include "TimeZoneSystem.h"
#include "TimeZoneYearCache.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace ZarvelCorelib {

namespace {

constexpr int64_t msPerHour = 3600000;
constexpr int64_t msPerDay = 86400000;
// Offsets and shifts beyond a day are not zones: they read as 0.
constexpr int64_t largestOffset = msPerDay;
// Every transition of a year this far from 1900 lies beyond the instants of 64 bits.
constexpr int64_t yearsBeyondTheInstants = 300000000;

int64_t unixSecondsNow() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Whether the hour that began at Unix seconds `hour` is over. The coarse clock is never
// ahead of the exact one and only a tick behind, so a coarse reading more than a second
// before the hour's end settles it without the costlier exact reading.
bool hourOver(int64_t hour) {
    return ZarvelPlatform::coarseUnixSeconds() - hour >= 3599 && unixSecondsNow() - hour >= 3600;
}

} // namespace

// The process-wide zone state: the zone from ZARVEL_TZ and the cached system zone. Taken
// by the logger and the threads alike, so it is guarded; the lock is recursive because
// reading ZARVEL_TZ parses a zone, which asks for the current instant and its zone.
//
// Every time value reads it, so what setToSystem hands out is also published for readers
// without the lock: a copy of the zone in force, written under the lock as a sequence
// lock (the count is odd while the copy is written) and read without waiting.
struct ProcessZones {
    std::recursive_mutex lock;
    bool environmentRead = false;
    bool haveDefault = false;
    TimeZone defaultZone{TimeZone::Unread()};
    bool haveSystemZone = false;
    TimeZone systemZone{TimeZone::Unread()};
    int64_t systemZoneHour = 0; // Unix seconds of the hour the cache was made in

    // Set once ZARVEL_TZ has been read; cleared while a forced reading is under way.
    std::atomic<bool> environmentReady{false};

    enum Published : int { PublishedNone, PublishedDefault, PublishedSystem };
    std::atomic<uint32_t> publishedCount{0};
    std::atomic<int> published{PublishedNone};
    std::atomic<int64_t> publishedHour{0};
    std::atomic<int64_t> publishedStandardOffset{0};
    std::atomic<int64_t> publishedDaylightShift{0};
    std::atomic<uint64_t> publishedRules{0};

    // Publishes the state as it is now (under the lock); nothing while ZARVEL_TZ is being
    // read, so that readers wait for the reading as they would for the lock.
    void publish() {
        const int kind =
            !environmentReady.load(std::memory_order_relaxed)
                ? PublishedNone
                : (haveDefault ? PublishedDefault : (haveSystemZone ? PublishedSystem : PublishedNone));
        const TimeZone& zone = haveDefault ? defaultZone : systemZone;
        const uint32_t count = publishedCount.load(std::memory_order_relaxed);
        publishedCount.store(count + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        published.store(kind, std::memory_order_relaxed);
        publishedHour.store(systemZoneHour, std::memory_order_relaxed);
        publishedStandardOffset.store(zone.standardOffset_, std::memory_order_relaxed);
        publishedDaylightShift.store(zone.daylightShift_, std::memory_order_relaxed);
        publishedRules.store(zone.packedRules(), std::memory_order_relaxed);
        publishedCount.store(count + 2, std::memory_order_release);
    }

    // Sets target to the published zone while that is still what setToSystem would give,
    // with its stamp when asked; false (target untouched) when only the lock can tell.
    bool readPublished(TimeZone& target, TimeZone::SystemStamp* stamp = nullptr) {
        const uint32_t count = publishedCount.load(std::memory_order_acquire);
        if ((count & 1) != 0) {
            return false;
        }
        const int kind = published.load(std::memory_order_relaxed);
        const int64_t hour = publishedHour.load(std::memory_order_relaxed);
        const int64_t standardOffset = publishedStandardOffset.load(std::memory_order_relaxed);
        const int64_t daylightShift = publishedDaylightShift.load(std::memory_order_relaxed);
        const uint64_t rules = publishedRules.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (publishedCount.load(std::memory_order_relaxed) != count || kind == PublishedNone ||
            (kind == PublishedSystem && hourOver(hour))) {
            return false;
        }
        target.defined_ = true;
        target.standardOffset_ = standardOffset;
        target.daylightShift_ = daylightShift;
        target.setPackedRules(rules);
        if (stamp != nullptr) {
            *stamp = stampOf(count, kind, hour);
        }
        return true;
    }

    // The published zone of that stamp is still the one that setToSystem gives: nothing
    // was published since and the hour of a system zone is surely not over (hourOver).
    bool stillPublished(const TimeZone::SystemStamp& stamp) const {
        return stamp.known && publishedCount.load(std::memory_order_acquire) == stamp.count &&
               (stamp.until == std::numeric_limits<int64_t>::max() ||
                ZarvelPlatform::coarseUnixSeconds() < stamp.until);
    }

    // Under the lock: target := what setToSystem gives (the system zone derived anew when
    // its hour is over or refresh is set), with the stamp of the state then published.
    void setLocked(TimeZone& target, bool refresh, TimeZone::SystemStamp& stamp) {
        if (!haveDefault) {
            const int64_t now = unixSecondsNow();
            if (refresh || !haveSystemZone || now - systemZoneHour >= 3600) {
                systemZone = TimeZoneSystem::derive(now);
                haveSystemZone = true;
                systemZoneHour = now - TimeArithmetic::floorMod(now, 3600);
                publish();
            }
        }
        target = haveDefault ? defaultZone : systemZone;
        stamp =
            stampOf(publishedCount.load(std::memory_order_relaxed), published.load(std::memory_order_relaxed),
                    publishedHour.load(std::memory_order_relaxed));
    }

    static TimeZone::SystemStamp stampOf(uint32_t count, int kind, int64_t hour) {
        TimeZone::SystemStamp stamp;
        stamp.known = kind != PublishedNone;
        stamp.count = count;
        // A coarse reading before the hour's last second settles that it is not over.
        stamp.until = kind == PublishedSystem ? hour + 3599 : std::numeric_limits<int64_t>::max();
        return stamp;
    }
};

namespace {

// Lives until the process ends and is never destroyed, so that a time value made by a
// destructor at exit still finds it.
ProcessZones& processZones() {
    static ProcessZones* zones = new ProcessZones();
    return *zones;
}

// Sign, hours of at least two digits, the colon when asked, two digits of minutes.
std::string offsetTextOf(int64_t milliseconds, bool withColon) {
    uint64_t magnitude = milliseconds < 0 ? 0ULL - static_cast<uint64_t>(milliseconds) : milliseconds;
    const uint64_t hours = magnitude / msPerHour;
    const unsigned minutes = static_cast<unsigned>(magnitude % msPerHour / 60000);
    char buffer[32];
    char* at = buffer;
    *at++ = milliseconds < 0 ? '-' : '+';
    if (hours < 10)
        *at++ = '0';
    at = std::to_chars(at, buffer + sizeof buffer, hours).ptr;
    if (withColon)
        *at++ = ':';
    *at++ = static_cast<char>('0' + minutes / 10);
    *at++ = static_cast<char>('0' + minutes % 10);
    return std::string(buffer, at);
}

// "+????*" or "-????*" as a wildcard pattern: a sign and at least four characters.
bool isOffsetForm(const std::string& text) {
    return text.size() >= 5 && (text[0] == '+' || text[0] == '-');
}

bool isRuleForm(const std::string& text) {
    // The pattern's characters other than '*' take one character of the text each: a
    // shorter text, such as a plain offset, cannot match.
    constexpr std::size_t fixedCharacters = 25;
    if (text.size() < fixedCharacters)
        return false;
    return StringTools::wildcardMatch(text, "???:?? (???:?? *M*W*D*H-*M*W*D*H)");
}

// The wildcard patterns "+??:??" and "-??:??" ("+????" and "-????" without the colon).
bool isSignedClock(const std::string& text, bool withColon) {
    return text.size() == (withColon ? 6u : 5u) && (text[0] == '+' || text[0] == '-') &&
           (!withColon || text[3] == ':');
}

// "<number><letter>" for each of the rule's four fields.
char* ruleFieldText(char* at, char* end, unsigned value, char letter) {
    at = std::to_chars(at, end, value).ptr;
    if (at != end)
        *at++ = letter;
    return at;
}

// The offset that a number states: minutes up to a magnitude of 1000000, else ms.
int64_t numericOffset(const std::string& text) {
    int64_t value = StringTools::toInt64(text);
    if (value >= -1000000 && value <= 1000000) {
        return value * 60000;
    }
    return value;
}

int64_t boundedOffset(int64_t offset) {
    return (offset < -largestOffset || offset > largestOffset) ? 0 : offset;
}

bool ruleInRange(const TimeZone::Rule& rule) {
    return rule.month >= 1 && rule.month <= 12 && rule.week >= 1 && rule.week <= 5 && rule.weekday <= 6 &&
           rule.hour <= 24;
}

} // namespace

TimeZone::TimeZone() {
    initialiseDefault(false);
}

TimeZone::TimeZone(Unread) {}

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
    zone.standardOffset_ = boundedOffset(offsetMilliseconds);
    return zone;
}

void TimeZone::clear() {
    defined_ = false;
    standardOffset_ = 0;
    daylightShift_ = 0;
    startRule_ = Rule();
    endRule_ = Rule();
}

void TimeZone::initialiseDefault(bool force) {
    ProcessZones& zones = processZones();
    if (!force && zones.environmentReady.load(std::memory_order_acquire)) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(zones.lock);
    if (zones.environmentRead && !force) {
        return;
    }
    zones.environmentReady.store(false, std::memory_order_relaxed);
    zones.publish();
    zones.environmentRead = true;
    zones.haveDefault = false;
    if (force) {
        // A forced reading starts over: the system zone is read again as well.
        zones.haveSystemZone = false;
        ZarvelPlatform::refreshSystemTimeZone();
    }
    const char* text = std::getenv("ZARVEL_TZ");
    if (text != nullptr && *text != '\0') {
        zones.defaultZone = TimeZone(text);
        zones.haveDefault = true;
    } else {
        ZarvelPlatform::refreshSystemTimeZone();
    }
    zones.environmentReady.store(true, std::memory_order_release);
    zones.publish();
}

void TimeZone::setToSystem(bool refresh) {
    ProcessZones& zones = processZones();
    if (!refresh && zones.readPublished(*this)) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(zones.lock);
    SystemStamp unused;
    zones.setLocked(*this, refresh, unused);
}

bool TimeZone::setToSystem(SystemStamp& stamp) {
    ProcessZones& zones = processZones();
    if (zones.stillPublished(stamp)) {
        return true;
    }
    if (zones.readPublished(*this, &stamp)) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(zones.lock);
    zones.setLocked(*this, false, stamp);
    return false;
}

bool TimeZone::isSystemUnchanged(const SystemStamp& stamp) {
    return processZones().stillPublished(stamp);
}

TimeZone TimeZone::processDefault() {
    // A published zone means that ZARVEL_TZ has been read: that check is only needed
    // before the lock is taken.
    TimeZone zone{Unread()};
    if (!processZones().readPublished(zone)) {
        initialiseDefault(false);
        zone.setToSystem();
    }
    return zone;
}

void TimeZone::parse(const std::string& text, const DateTime& at) {
    clear();
    if (isRuleForm(text)) {
        parseRuleForm(text);
    } else if (isOffsetForm(text)) {
        setOffsetAt(text, at);
    } else {
        setNumericOffset(text, at);
    }
}

void TimeZone::parseFixed(const std::string& text) {
    clear();
    if (isRuleForm(text)) {
        parseRuleForm(text);
        return;
    }
    defined_ = true;
    standardOffset_ = boundedOffset(isOffsetForm(text) ? parseOffset(text) : numericOffset(text));
}

void TimeZone::parseRuleForm(const std::string& text) {
    std::string rest = text;
    standardOffset_ = boundedOffset(parseOffset(StringTools::popToken(rest, ' ')));
    StringTools::popToken(rest, '(');
    daylightShift_ = parseOffset(StringTools::popToken(rest, ' '));
    startRule_ = parseRule(StringTools::popToken(rest, '-'));
    endRule_ = parseRule(StringTools::popToken(rest, ')'));
    defined_ = true;
    dropInvalidRule();
}

void TimeZone::setOffsetAt(const std::string& text, const DateTime& at) {
    applyOffsetAt(parseOffset(text), at);
}

void TimeZone::setNumericOffset(const std::string& text, const DateTime& at) {
    applyOffsetAt(numericOffset(text), at);
}

void TimeZone::applyOffsetAt(int64_t offset, const DateTime& at) {
    const TimeZone atZone = at.getZone();
    daylightShift_ = atZone.daylightShift_;
    startRule_ = atZone.startRule_;
    endRule_ = atZone.endRule_;
    standardOffset_ = boundedOffset(offset);
    defined_ = true;
    dropInvalidRule();
    if (isDaylightSaving(at)) {
        standardOffset_ -= daylightShift_;
    }
}

void TimeZone::dropInvalidRule() {
    bool noRule = startRule_.month == 0 && endRule_.month == 0;
    bool valid = ruleInRange(startRule_) && ruleInRange(endRule_) && daylightShift_ >= -largestOffset &&
                 daylightShift_ <= largestOffset;
    if (noRule || !valid) {
        daylightShift_ = 0;
        startRule_ = Rule();
        endRule_ = Rule();
    }
}

uint64_t TimeZone::packedRules() const {
    auto packed = [](const Rule& rule) {
        return uint64_t(rule.month) | uint64_t(rule.week) << 8 | uint64_t(rule.weekday) << 16 |
               uint64_t(rule.hour) << 24;
    };
    return packed(startRule_) | packed(endRule_) << 32;
}

void TimeZone::setPackedRules(uint64_t bits) {
    auto unpacked = [](uint64_t rule) {
        return Rule{static_cast<uint8_t>(rule), static_cast<uint8_t>(rule >> 8),
                    static_cast<uint8_t>(rule >> 16), static_cast<uint8_t>(rule >> 24)};
    };
    startRule_ = unpacked(bits);
    endRule_ = unpacked(bits >> 32);
}

bool TimeZone::hasRule() const {
    return startRule_.month != 0 && endRule_.month != 0 && daylightShift_ != 0;
}

std::string TimeZone::toString() const {
    std::string text = formatOffset(standardOffset_);
    if (daylightShift_ != 0) {
        text +=
            " (" + formatOffset(daylightShift_) + " " + ruleText(startRule_) + "-" + ruleText(endRule_) + ")";
    }
    return text;
}

int64_t TimeZone::offsetAt(const DateTime& at) const {
    if (standardOffset_ == 0 && daylightShift_ == 0) {
        return 0;
    }
    return standardOffset_ + (isDaylightSaving(at) ? daylightShift_ : 0);
}

std::string TimeZone::offsetText(const DateTime& at, bool basic) const {
    return offsetTextOf(offsetAt(at), !basic);
}

namespace {

// The UTC year of an instant given as DateTime milliseconds (read as signed).
int64_t yearOf(int64_t milliseconds) {
    int64_t year = 0;
    int64_t month = 0;
    int64_t day = 0;
    dateFromDayNumber(TimeArithmetic::floorDiv(milliseconds, msPerDay), year, month, day);
    return year;
}

// The first instant of the UTC year (DateTime milliseconds, saturated).
int64_t yearBegin(int64_t year) {
    return TimeArithmetic::multiply(dayNumber(year, 1, 1), msPerDay);
}

} // namespace

void TimeZone::yearTransitions(int64_t t, int64_t& start, int64_t& end) const {
    const TimeZoneYearCache::Rule rule{standardOffset_, daylightShift_, packedRules()};
    if (const TimeZoneYearCache::Entry* kept = TimeZoneYearCache::find(rule, t)) {
        start = kept->start;
        end = kept->end;
        return;
    }
    const int64_t year = yearOf(t);
    start = startInstant(year);
    end = endInstant(year);
    TimeZoneYearCache::store({rule, yearBegin(year), yearBegin(year + 1), start, end});
}

bool TimeZone::isDaylightSaving(const DateTime& at) const {
    if (!hasRule()) {
        return false;
    }
    const int64_t t = TimeArithmetic::toSigned(at.getMilliseconds());
    int64_t s = 0;
    int64_t e = 0;
    yearTransitions(t, s, e);
    if (s == e) {
        return false;
    }
    if (s < e) {
        return s <= t && t < e;
    }
    return t >= s || t < e;
}

int TimeZone::localDaylightState(const DateTime& at) const {
    if (startRule_.month == 0 || endRule_.month == 0) {
        return InStandard;
    }
    const int64_t t = TimeArithmetic::toSigned(at.getMilliseconds());
    int64_t s = 0;
    int64_t e = 0;
    yearTransitions(t, s, e);
    const int64_t h = daylightShift_;
    if (s == e) {
        return InStandard;
    }
    // Near the ends of the range the sums saturate instead of wrapping round.
    using TimeArithmetic::add;
    using TimeArithmetic::subtract;
    const int64_t afterShift = add(t, h);
    const int64_t beforeShift = subtract(t, h);
    const int64_t toStart = t < s ? subtract(s, t) : subtract(t, s);
    const int64_t toEnd = t < e ? subtract(e, t) : subtract(t, e);
    const int nearState = toStart < toEnd ? NearStart : NearEnd;
    if (s < e) {
        if (afterShift < s) {
            return InStandard;
        }
        if (s <= t && beforeShift < e) {
            return InDaylight;
        }
        if (beforeShift >= e) {
            return InStandard;
        }
        return nearState;
    }
    if (t >= s) {
        return InDaylight;
    }
    if (afterShift < e) {
        return InDaylight;
    }
    // From the end of daylight time on the wall clock (t - h = e) the time is standard,
    // as it is for a northern rule.
    if (beforeShift >= e && afterShift < s) {
        return InStandard;
    }
    return nearState;
}

int64_t TimeZone::transitionInstant(int64_t year, const Rule& rule) const {
    // A transition beyond the instants saturates, like every sum below.
    if (year > 1900 + yearsBeyondTheInstants) {
        return std::numeric_limits<int64_t>::max();
    }
    if (year < 1900 - yearsBeyondTheInstants) {
        return std::numeric_limits<int64_t>::min();
    }
    const int64_t first = dayNumber(year, rule.month, 1);
    const int64_t firstWeekday = dayOfWeek(year, rule.month, 1);
    const int64_t firstOccurrence = 1 + TimeArithmetic::floorMod(rule.weekday - firstWeekday, 7);
    const int64_t occurrences = (daysInMonth(year, rule.month) - firstOccurrence) / 7 + 1;
    // Week 5 (and any week past the month's occurrences) is the last one.
    const int64_t occurrence = std::min<int64_t>(rule.week, occurrences);
    const int64_t day = firstOccurrence + (occurrence - 1) * 7;
    using TimeArithmetic::add;
    return TimeArithmetic::subtract(
        add(TimeArithmetic::multiply(first + day - 1, msPerDay), rule.hour * msPerHour), standardOffset_);
}

int64_t TimeZone::startInstant(int64_t year) const {
    return hasRule() ? transitionInstant(year, startRule_) : 0;
}

int64_t TimeZone::endInstant(int64_t year) const {
    return hasRule() ? TimeArithmetic::subtract(transitionInstant(year, endRule_), daylightShift_) : 0;
}

std::string TimeZone::formatOffset(int64_t milliseconds) {
    return offsetTextOf(milliseconds, true);
}

int64_t TimeZone::parseOffset(const std::string& text) {
    uint64_t hours = 0;
    uint64_t minutes = 0;
    if (isSignedClock(text, true)) {
        hours = StringTools::toUInt64(text.substr(1, 2));
        minutes = StringTools::toUInt64(text.substr(4, 2));
    } else if (isSignedClock(text, false)) {
        hours = StringTools::toUInt64(text.substr(1, 2));
        minutes = StringTools::toUInt64(text.substr(3, 2));
    } else {
        return 0;
    }
    int64_t value = static_cast<int64_t>(hours) * msPerHour + static_cast<int64_t>(minutes) * 60000;
    return text[0] == '-' ? -value : value;
}

std::string TimeZone::ruleText(const Rule& rule) {
    char buffer[32];
    char* const end = buffer + sizeof buffer;
    char* at = ruleFieldText(buffer, end, rule.month, 'M');
    at = ruleFieldText(at, end, rule.week, 'W');
    at = ruleFieldText(at, end, rule.weekday, 'D');
    at = ruleFieldText(at, end, rule.hour, 'H');
    return std::string(buffer, at);
}

TimeZone::Rule TimeZone::parseRule(const std::string& text) {
    // A field that does not fit into a byte is kept as 255, which no rule field allows.
    auto field = [](const std::string& digits) {
        int value = StringTools::toInt(digits);
        return static_cast<uint8_t>(value < 0 || value > 255 ? 255 : value);
    };
    Rule rule;
    std::string collected;
    for (char ch : text) {
        switch (ch) {
        case 'M':
            rule.month = field(collected);
            break;
        case 'W':
            rule.week = field(collected);
            break;
        case 'D':
            rule.weekday = field(collected);
            break;
        case 'H':
            rule.hour = field(collected);
            break;
        default:
            collected.push_back(ch);
            continue;
        }
        collected.clear();
    }
    return rule;
}

void TimeZone::daylightSpan(int64_t t, int64_t& from, int64_t& to) const {
    from = std::numeric_limits<int64_t>::min();
    to = std::numeric_limits<int64_t>::max();
    if (!hasRule()) {
        return;
    }
    // Within the UTC year the answer changes only at the year's start and end of daylight time.
    const int64_t year = yearOf(t);
    from = yearBegin(year);
    to = yearBegin(year + 1);
    int64_t start = 0;
    int64_t end = 0;
    yearTransitions(t, start, end);
    if (start == end) {
        return;
    }
    for (const int64_t change : {start, end}) {
        if (change <= t) {
            from = std::max(from, change);
        } else {
            to = std::min(to, change);
        }
    }
}

} // namespace ZarvelCorelib
