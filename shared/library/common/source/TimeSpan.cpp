/*
 * Builds a duration from its parts, checking all of them before value_ changes, so a throw leaves
 * the old duration in place.
 */
#include "TimeSpan.h"

#include "TimeException.h"

namespace Zarvel {

void TimeSpan::set(int days, int hours, int minutes, int seconds) {
    if (days < -24855 || days > 24855)
        ZARVEL_THROW(TimeException, TimeException::TM_DAYS, "");
    if (hours < 0 || hours > 23)
        ZARVEL_THROW(TimeException, TimeException::TM_HOURS, "");
    if (minutes < 0 || minutes > 59)
        ZARVEL_THROW(TimeException, TimeException::TM_MINUTES, "");
    if (seconds < 0 || seconds > 59)
        ZARVEL_THROW(TimeException, TimeException::TM_SECONDS, "");
    // Only the days carry a sign: -1 day and 23 hours give -86400 + 82800 = -3600.
    value_ = days * 86400 + hours * 3600 + minutes * 60 + seconds;
}

} // namespace Zarvel
