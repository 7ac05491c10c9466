/*
 * Pairs each time error code with its text and passes the table to composeMessage under the
 * heading "Time".
 */
#include "TimeException.h"

#include <iterator>

namespace Zarvel {

std::string TimeException::message() const {
    // Every code from 0 to 10 has a row here; a code added to the enumeration needs its own row,
    // while std::size follows the table by itself.
    static const CodeRow rows[] = {
        {TM_NONE, "No exception!"},
        {TM_DAYS, "Days out of range: (0 - 24,855)."},
        {TM_HOURS, "Hours out of range: (0-23)."},
        {TM_MINUTES, "Minutes out of range: (0-59)."},
        {TM_SECONDS, "Seconds out of range: (0-59)."},
        {TM_YEAR, "Year out of range: (1970 - 2037)."},
        {TM_MONTH, "Month out of range: (1 - 12)."},
        {TM_DAY, "Day out of range: (1 - days of the month in question)."},
        {TM_DATETIME, "Illegal date and/or time."},
        {TM_ANCIENT, "Illegal date/time. Cannot have date before 01.01.1970 0:00:00!"},
        {TM_INPUT, "Illegal input format."},
    };
    return composeMessage("Time", rows, std::size(rows));
}

} // namespace Zarvel
