#include "TimeZoneYearCache.h"

namespace ZarvelCorelib {

namespace {

// A few entries: a process works with one or two zones with daylight time, and the
// instants of a run seldom span more than a year or two.
constexpr unsigned entryCount = 4;

// Plain data without a destructor, so that it costs nothing at thread exit. An empty
// entry holds no instant (yearBegin = yearEnd).
struct ThreadEntries {
    TimeZoneYearCache::Entry entries[entryCount];
    unsigned next = 0;
};

thread_local ThreadEntries threadEntries;

bool sameRule(const TimeZoneYearCache::Rule& a, const TimeZoneYearCache::Rule& b) {
    return a.standardOffset == b.standardOffset && a.daylightShift == b.daylightShift &&
           a.transitionRules == b.transitionRules;
}

} // namespace

const TimeZoneYearCache::Entry* TimeZoneYearCache::find(const Rule& rule, int64_t instant) {
    for (const Entry& entry : threadEntries.entries) {
        if (entry.yearBegin <= instant && instant < entry.yearEnd && sameRule(entry.rule, rule)) {
            return &entry;
        }
    }
    return nullptr;
}

void TimeZoneYearCache::store(const Entry& entry) {
    ThreadEntries& kept = threadEntries;
    kept.entries[kept.next] = entry;
    kept.next = (kept.next + 1) % entryCount;
}

} // namespace ZarvelCorelib
