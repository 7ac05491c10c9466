#pragma once
// The CSV Time column of the poll parsers: a source file's meta time (DateTime
// milliseconds, counted from 1900) as Unix seconds, and back.

#include <cstdint>

namespace Zarvel {

// (milliseconds - DateTime::unixEpoch) / 1000, truncated towards zero.
std::int64_t unixSecondsOf(std::int64_t dateTimeMilliseconds);
// The DateTime milliseconds of a Unix second.
std::int64_t dateTimeMillisecondsOf(std::int64_t unixSeconds);

} // namespace Zarvel
