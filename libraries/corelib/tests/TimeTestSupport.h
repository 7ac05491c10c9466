#pragma once
// Helpers of the date and zone tests: a scoped TZ / ZARVEL_TZ setting and UTC instants
// computed by the C library (timegm), independent of the code under test.

#include "SystemTimeZone.h"
#include "TimeZone.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace ZarvelTest {

// Unix seconds of UTC fields.
inline int64_t unixSeconds(int year, int month, int day, int hour, int minute = 0, int second = 0) {
    struct tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<int64_t>(timegm(&fields));
}

// DateTime milliseconds (1970-01-01 = 2209075200000) of UTC fields.
inline uint64_t utcMilliseconds(int year, int month, int day, int hour, int minute, int second, int ms) {
    return static_cast<uint64_t>(unixSeconds(year, month, day, hour, minute, second) * 1000 + ms +
                                 2209075200000LL);
}

// Sets TZ and ZARVEL_TZ for one test and makes the zone code read them again; restores
// both (and the zone state) afterwards.
class ZoneEnvironment {
public:
    // An empty zarvelTz leaves ZARVEL_TZ unset.
    ZoneEnvironment(const std::string& tz, const std::string& zarvelTz)
        : oldTz_(read("TZ")), oldZarvelTz_(read("ZARVEL_TZ")) {
        apply(tz, zarvelTz);
    }
    ~ZoneEnvironment() {
        restore("TZ", oldTz_);
        restore("ZARVEL_TZ", oldZarvelTz_);
        reload();
    }
    ZoneEnvironment(const ZoneEnvironment&) = delete;
    ZoneEnvironment& operator=(const ZoneEnvironment&) = delete;

    void apply(const std::string& tz, const std::string& zarvelTz) {
        setenv("TZ", tz.c_str(), 1);
        if (zarvelTz.empty()) {
            unsetenv("ZARVEL_TZ");
        } else {
            setenv("ZARVEL_TZ", zarvelTz.c_str(), 1);
        }
        reload();
    }

private:
    static std::optional<std::string> read(const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr ? std::nullopt : std::optional<std::string>(value);
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    static void reload() {
        ZarvelPlatform::refreshSystemTimeZone();
        ZarvelCorelib::TimeZone::initialiseDefault(true);
        ZarvelCorelib::TimeZone zone;
        zone.setToSystem(true);
    }

    std::optional<std::string> oldTz_;
    std::optional<std::string> oldZarvelTz_;
};

} // namespace ZarvelTest
