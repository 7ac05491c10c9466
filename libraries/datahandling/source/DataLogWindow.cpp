// The rotation window of a record time: the start that truncation gives it, kept with the
// times that share it, so that the records of one window need no zone work each.

#include "DataLog.h"

#include "TimeArithmetic.h"

#include <algorithm>
#include <cstring>

namespace ZarvelCorelib {

std::uint64_t DataLog::windowStart(std::uint64_t milliseconds, std::int64_t period) {
    // The zone is looked at for every record, so that a change of it is seen at once; a time
    // in the window of an earlier one in the same zone needs no more of the zone's work. The
    // window was made or checked with the zone of the last look: while the process zone has
    // not changed since, it is that zone still.
    const bool sameZone = systemZone_.setToSystem(zoneStamp_);
    const TimeZone& zone = systemZone_;
    const TimeZone::Rule& startRule = zone.getStartRule();
    const TimeZone::Rule& endRule = zone.getEndRule();
    const Window& kept = window_;
    if (milliseconds >= kept.from && milliseconds < kept.to && period == kept.period &&
        (sameZone ||
         (zone.getStandardOffset() == kept.standardOffset && zone.getDaylightShift() == kept.daylightShift &&
          std::memcmp(&startRule, &kept.startRule, sizeof startRule) == 0 &&
          std::memcmp(&endRule, &kept.endRule, sizeof endRule) == 0)))
        return kept.start;
    DateTime instant(milliseconds, zone);
    instant.truncate(static_cast<std::uint64_t>(period), zone);
    window_ = Window();
    // Truncation takes the offset in force at the time and floors the wall clock to the
    // period: every time with the same daylight state and the same floor gets the same
    // start. Kept only where no sum can saturate (a week truncates to a Monday instead).
    constexpr std::int64_t limit = std::int64_t(1) << 40;
    const std::int64_t standard = zone.getStandardOffset(), shift = zone.getDaylightShift();
    if (period <= 1 || period >= limit || period == 604800000 || milliseconds >= (1ULL << 61) ||
        standard <= -limit || standard >= limit || shift <= -limit || shift >= limit)
        return instant.getMilliseconds();
    const std::int64_t t = static_cast<std::int64_t>(milliseconds);
    const std::int64_t offset = standard + (zone.isDaylightSaving(DateTime(milliseconds, zone)) ? shift : 0);
    const std::int64_t floor = TimeArithmetic::floorDiv(t + offset, period) * period - offset;
    std::int64_t from = 0, to = 0;
    zone.daylightSpan(t, from, to);
    from = std::max<std::int64_t>({from, floor, 0});
    to = std::min(to, floor + period);
    if (from <= t && t < to)
        window_ = Window{static_cast<std::uint64_t>(from),
                         static_cast<std::uint64_t>(to),
                         period,
                         standard,
                         shift,
                         startRule,
                         endRule,
                         instant.getMilliseconds()};
    return instant.getMilliseconds();
}

bool DataLog::staysInFile() {
    // updateWriteFile would find the file open and call rotate; writeDataHeader and the
    // column line would have nothing left to write.
    if (linesWritten_ <= 1 || !file_ || !openForWriting_ || rotationMode_ != RotateByRecordTime)
        return false;
    // rotate would not look at the record.
    if (openTime_.getMilliseconds() == 0 || currentPath_.empty())
        return true;
    // rotationDue without a record time or a period, or for the first record.
    std::uint64_t record = 0;
    const std::int64_t period = rotationPeriodMilliseconds();
    if (!recordTime(record) || period <= 0)
        return true;
    if (lastRecordTime_ == 0) {
        lastRecordTime_ = record;
        return true;
    }
    // windowStart from the kept window in the zone of the last look, and no rotation due.
    const Window& kept = window_;
    if (lastRecordTime_ < kept.from || lastRecordTime_ >= kept.to || period != kept.period ||
        !TimeZone::isSystemUnchanged(zoneStamp_) || record > kept.start + static_cast<std::uint64_t>(period))
        return false;
    lastRecordTime_ = record;
    return true;
}

} // namespace ZarvelCorelib
