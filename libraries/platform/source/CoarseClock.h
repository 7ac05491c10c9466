#pragma once
// A cheap reading of the wall clock for deciding whether a period is surely not over yet.

#include <cstdint>

namespace ZarvelPlatform {

// Unix seconds of the wall clock as the system kept it at its last timer tick: never
// later than std::chrono::system_clock, and behind it by at most a tick (a few
// milliseconds). Much cheaper to read than the exact clock.
std::int64_t coarseUnixSeconds();

} // namespace ZarvelPlatform
