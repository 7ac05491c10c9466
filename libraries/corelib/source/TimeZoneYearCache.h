#pragma once
// The daylight start and end of a zone's rule in one UTC year, remembered per thread for
// the last few rules and years asked for. Working them out takes several calendar steps,
// and the truncations and local times of a run ask for the same year again and again.
// Each thread keeps its own entries, so that readers share nothing and take no lock.

#include <cstdint>

namespace ZarvelCorelib {

class TimeZoneYearCache {
public:
    // What an entry was worked out from: everything of the zone that the instants depend on.
    struct Rule {
        int64_t standardOffset = 0;
        int64_t daylightShift = 0;
        uint64_t transitionRules = 0; // start and end rule, a byte a field
    };
    // The instants [yearBegin, yearEnd) of one UTC year and the rule's start and end in it.
    struct Entry {
        Rule rule;
        int64_t yearBegin = 0;
        int64_t yearEnd = 0;
        int64_t start = 0;
        int64_t end = 0;
    };

    // The entry of this rule for the year that holds the instant; nullptr when none is kept.
    static const Entry* find(const Rule& rule, int64_t instant);
    // Keeps the entry in place of the one kept longest.
    static void store(const Entry& entry);
};

} // namespace ZarvelCorelib
