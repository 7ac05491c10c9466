#include "Calendar.h"

#include "ZoneRule.h"

#include <algorithm>

namespace Zarvel {
namespace Calendar {

std::int64_t daysFromCivil(int year, int month, int day) {
    std::int64_t y = year - (month <= 2 ? 1 : 0);
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    std::int64_t mp = (month + 9) % 12;
    std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t days, int& year, int& month, int& day) {
    days += 719468;
    std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    std::int64_t doe = days - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

int weekdayOfDays(std::int64_t days) {
    // 1970-01-01 was a Thursday (3).
    std::int64_t w = (days + 3) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

int daysInMonth(int year, int month) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && (year - 1968) % 4 == 0)
        return 29;
    return lengths[std::clamp(month, 1, 12) - 1];
}

Fields fieldsOf(std::int64_t instant) {
    std::int64_t days = instant >= 0 ? instant / 86400 : (instant - 86399) / 86400;
    std::int64_t rest = instant - days * 86400;
    Fields f;
    civilFromDays(days, f.year, f.month, f.day);
    f.hour = static_cast<int>(rest / 3600);
    f.minute = static_cast<int>(rest % 3600 / 60);
    f.second = static_cast<int>(rest % 60);
    return f;
}

namespace {

bool afterLatest(const Fields& f) {
    const Fields latest = fieldsOf(kLatestInstant);
    const int a[] = {f.year, f.month, f.day, f.hour, f.minute, f.second};
    const int b[] = {latest.year, latest.month, latest.day, latest.hour, latest.minute, latest.second};
    return std::lexicographical_compare(b, b + 6, a, a + 6);
}

} // namespace

std::int64_t toSeconds(Fields f, const ZoneRule& rule, bool dstCheck) {
    f.year = std::max(f.year, 1970);
    f.month = std::clamp(f.month, 1, 12);
    f.day = std::clamp(f.day, 1, daysInMonth(f.year, f.month));
    f.hour = std::clamp(f.hour, 0, 23);
    f.minute = std::clamp(f.minute, 0, 59);
    f.second = std::clamp(f.second, 0, 59);
    if (afterLatest(f))
        f = fieldsOf(kLatestInstant);
    std::int64_t value =
        daysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
    if (rule.defined) {
        value -= rule.standardOffset;
        if (dstCheck) {
            ZoneRule::DstState state = rule.dstState(value);
            if (state == ZoneRule::DST_INSIDE || state == ZoneRule::DST_NEAR_END)
                value -= rule.dstAmount;
        }
    }
    return value;
}

} // namespace Calendar
} // namespace Zarvel
