#include "CoarseClock.h"

#include <ctime>

namespace ZarvelPlatform {

std::int64_t coarseUnixSeconds() {
    // On Linux time() gives the seconds of the clock's last tick from the vDSO, without
    // reading the time-stamp counter; the exact clock adds the time since that tick.
    return static_cast<std::int64_t>(::time(nullptr));
}

} // namespace ZarvelPlatform
