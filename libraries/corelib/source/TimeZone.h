#pragma once
// An offset from UTC with an optional yearly daylight-saving rule.
//
// Every DateTime carries one for display and truncation. The process has one default
// zone: the zone given by ZARVEL_TZ when that is set, else the system's local zone
// derived from the C library's local-time functions (cached for the current hour).
//
// Text forms (toString writes the first and the third, parse reads all):
//   +01:00 / -05:30                       offset with colon
//   +0100                                 offset without colon
//   +01:00 (+01:00 3M5W6D2H-10M5W6D3H)   standard offset (daylight shift start-end)
//   60, 3600000                           minutes when |value| <= 1000000, else ms
// A rule reads month "M", week "W" (1-4 the n-th, 5 the last), weekday "D" (0 Monday to
// 6 Sunday) and hour "H" (local wall-clock hour of the change).
//
// Instants are DateTime milliseconds (1900-01-01T00:00:00.000 = 86400000).

#include <cstdint>
#include <string>

namespace ZarvelCorelib {

class DateTime;

class TimeZone {
public:
    // One transition rule; month 0 means no rule.
    struct Rule {
        uint8_t month = 0;
        uint8_t week = 0;
        uint8_t weekday = 0;
        uint8_t hour = 0;
    };

    // Daylight states of local wall-clock time (localDaylightState).
    enum DaylightState {
        InDaylight = 1, // daylight time
        InStandard = 2, // standard time
        NearStart = 3,  // within one shift of the start, nearer to it
        NearEnd = 4,    // within one shift of the end, nearer to it
    };

    // Not defined, offsets and rules 0. Reads the process default zone on first use.
    TimeZone();
    // The copy is always defined, whatever the source.
    TimeZone(const TimeZone& other);
    TimeZone& operator=(const TimeZone& other);
    // The text read at the current instant (see parse).
    explicit TimeZone(const std::string& text);
    virtual ~TimeZone();

    // A zone of one fixed offset without daylight time, defined.
    static TimeZone fixedOffset(int64_t offsetMilliseconds);

    void clear();
    // Reads ZARVEL_TZ into the process default zone (only the first call unless forced).
    static void initialiseDefault(bool force);
    // This := the process default zone (from ZARVEL_TZ, else the system zone, derived anew
    // when the cache is older than the current hour or when refresh is set).
    void setToSystem(bool refresh = false);
    // A zone set to the process default zone, as a new zone after setToSystem is.
    static TimeZone processDefault();

    // Kept by a caller with a zone that setToSystem(stamp) set: which publication of the
    // process default zone it holds, and the coarse Unix seconds before which that is
    // surely still the zone that setToSystem gives.
    struct SystemStamp {
        bool known = false;
        uint32_t count = 0;
        int64_t until = 0;
    };
    // As setToSystem(), unless the stamp kept with this zone (a new stamp at first) shows
    // at a glance that the process default zone is still the one this holds: then nothing
    // is read. True when this was left as it was.
    bool setToSystem(SystemStamp& stamp);
    // Whether setToSystem(stamp) would answer true now, without its call: for a caller that
    // looks at the zone for every one of many values.
    static bool isSystemUnchanged(const SystemStamp& stamp);

    // Reads any text form. An offset or a number states the offset in force at the
    // instant at, and the zone takes the daylight rule of at's zone.
    void parse(const std::string& text, const DateTime& at);
    // Reads the zone of a date-time text: the full rule form as parse does; any other form
    // names one fixed offset without daylight time, so that the text means one instant.
    void parseFixed(const std::string& text);
    std::string toString() const;

    // Offset east of UTC in force at the instant (ms).
    int64_t offsetAt(const DateTime& at) const;
    // That offset as "+hh:mm" (basic: "+hhmm").
    std::string offsetText(const DateTime& at, bool basic) const;
    bool isDaylightSaving(const DateTime& at) const;
    // State of a local wall-clock time: at holds the local fields read as if they were UTC.
    int localDaylightState(const DateTime& at) const;
    // The instants [from, to) around the instant t (>= 0) at which isDaylightSaving answers
    // as it does at t: the whole range without daylight time.
    void daylightSpan(int64_t t, int64_t& from, int64_t& to) const;
    // DateTime milliseconds of the year's daylight start and end; 0 without daylight time.
    int64_t startInstant(int64_t year) const;
    int64_t endInstant(int64_t year) const;

    bool isDefined() const { return defined_; }
    int64_t getStandardOffset() const { return standardOffset_; }
    int64_t getDaylightShift() const { return daylightShift_; }
    const Rule& getStartRule() const { return startRule_; }
    const Rule& getEndRule() const { return endRule_; }

    // "-hh:mm" for a negative value, "+hh:mm" otherwise.
    static std::string formatOffset(int64_t milliseconds);
    // "+hh:mm", "-hh:mm", "+hhmm", "-hhmm" to ms; any other text gives 0.
    static int64_t parseOffset(const std::string& text);
    static std::string ruleText(const Rule& rule);
    static Rule parseRule(const std::string& text);

private:
    friend class TimeZoneSystem;
    friend struct ProcessZones;

    // A zone that does not read the process default zone (for the process state itself).
    struct Unread {};
    explicit TimeZone(Unread);

    void parseRuleForm(const std::string& text);
    void setOffsetAt(const std::string& text, const DateTime& at);
    void setNumericOffset(const std::string& text, const DateTime& at);
    void applyOffsetAt(int64_t offset, const DateTime& at);
    void dropInvalidRule();
    int64_t transitionInstant(int64_t year, const Rule& rule) const;
    // startInstant and endInstant of the UTC year that holds the instant t (>= 0), kept
    // per thread for the next instants of that year.
    void yearTransitions(int64_t t, int64_t& start, int64_t& end) const;
    bool hasRule() const;
    // Both rules in one value, a byte a field, and back.
    uint64_t packedRules() const;
    void setPackedRules(uint64_t bits);

    bool defined_ = false;
    int64_t standardOffset_ = 0;
    int64_t daylightShift_ = 0;
    Rule startRule_;
    Rule endRule_;
};

} // namespace ZarvelCorelib
