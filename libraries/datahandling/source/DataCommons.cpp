/*
 * Keeps the meta entries of a log and the values derived from them in step. Setters end in
 * MetaEntries::set, which refreshes the cached log type and rotation period; setMetaEntry then
 * refreshes the version fields too, while setLogType and setSource assign those themselves. When
 * the entries of one file replace those of another, map nodes are reused in place as long as the
 * keys arrive in map order, and the first key out of step turns the rest into ordinary inserts.
 * The span and time getters parse the stored text on every call.
 */
#include "DataCommons.h"

#include "HostInfo.h"
#include "StringTools.h"

#include <cstring>
#include <iterator>
#include <new>

namespace ZarvelCorelib {

namespace {

// Indexed by LogType. setLogType writes these texts and MetaEntries::set compares against them, so
// their order must follow the enum.
const char* const logTypeNames[] = {"zarvel", "raw"};

// The value set again: a value of the size stored before (as one key's value usually is
// from file to file) is copied over the stored bytes.
void assignValue(std::string& stored, std::string_view value) {
    // The memmove permits overlap, so value may be a view into stored itself. An empty value goes
    // to assign, since its view may hold a null pointer.
    if (value.size() == stored.size() && !value.empty())
        std::memmove(stored.data(), value.data(), value.size());
    else
        stored.assign(value);
}

// StringTools::toUInt of a version text, worked out directly for a few digits (a number
// below 2^32 then).
std::uint32_t versionNumber(const std::string& text) {
    // Nine digits reach at most 999999999, which fits 32 bits, while ten could exceed 4294967295.
    // "12" is worked out below as 0, 1, 12.
    if (text.empty() || text.size() > 9)
        return StringTools::toUInt(text);
    std::uint32_t number = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9')
            return StringTools::toUInt(text);
        number = number * 10 + static_cast<std::uint32_t>(digit - '0');
    }
    return number;
}

} // namespace

// The returned reference stays good while other keys are inserted, because map nodes do not move;
// it ends when its own entry is recycled.
const std::string& DataCommons::MetaEntries::set(std::string_view key, std::string_view value) {
    MetaMap::iterator at;
    if (recycled_.replacing && recycled_.kept != entries_.end() && recycled_.kept->first == key) {
        // The first entry not set again has this key: it stays where it is.
        at = recycled_.kept++;
        assignValue(at->second, value);
    } else {
        // Any other key ends the replacing in place: the entries not set again go first.
        dropNotSetAgain();
        // With a, b and c present in a replacement, setting a keeps its node and moves kept to b.
        // Setting c then differs from b, so b and c are both recycled and c is inserted anew,
        // which leaves a and c.
        at = insertOrAssign(key, value);
    }
    // Both caches follow the stored text, whichever path stored it; a key other than these two
    // leaves them alone.
    const std::string& stored = at->second;
    if (key == "log.type")
        logType_ = stored == logTypeNames[LogTypeRecords] ? LogTypeRecords
                   : stored == logTypeNames[LogTypeRaw]   ? LogTypeRaw
                                                          : LogTypeOther;
    else if (key == "source.rotation-period")
        rotationPeriod_ = StringTools::toInt64(stored);
    return stored;
}

DataCommons::MetaMap::iterator DataCommons::MetaEntries::insertOrAssign(std::string_view key,
                                                                        std::string_view value) {
    // A block's keys usually come in order: a key after the last one goes at the end.
    auto at = entries_.end();
    // When the last key is smaller than the new one, the end is already the right place and the
    // search is skipped. Otherwise lower_bound finds the equal key or the entry to insert before.
    if (!entries_.empty() && !(std::prev(at)->first < key))
        at = entries_.lower_bound(key);
    if (at != entries_.end() && at->first == key) {
        at->second.assign(value);
        return at;
    }
    if (recycled_.nodes.empty())
        return entries_.emplace_hint(at, key, value);
    // An extracted node lets its key be changed, so both strings can reuse their old storage. The
    // key must be final before the insert, as the map orders by it.
    MetaMap::node_type entry = std::move(recycled_.nodes.back());
    recycled_.nodes.pop_back();
    entry.key().assign(key);
    entry.mapped().assign(value);
    return entries_.insert(at, std::move(entry));
}

// Entries cleared earlier move to the spare nodes first, so that the swap leaves entries_ empty
// and the set just cleared whole, in order, for startReplacing.
void DataCommons::MetaEntries::clear() {
    recycled_.replacing = false;
    // The entries are kept as they are for a replacement that may follow.
    recycle(recycled_.cleared, recycled_.cleared.begin());
    entries_.swap(recycled_.cleared);
    logType_ = LogTypeOther;
    rotationPeriod_ = StringTools::toInt64(std::string());
}

// A replacement still running is ended first. Until this one ends, lookups still find old entries
// that were not set again, although the cached log type and rotation period are already reset.
void DataCommons::MetaEntries::startReplacing() {
    dropNotSetAgain();
    // The entries are replaced, cleared or not: those cleared last may be set again.
    if (entries_.empty())
        entries_.swap(recycled_.cleared);
    recycled_.replacing = true;
    recycled_.kept = entries_.begin();
    // As after clear, until their entries are set again.
    logType_ = LogTypeOther;
    rotationPeriod_ = StringTools::toInt64(std::string());
}

// Does nothing when set has already ended the replacement, so the destructor of Replacement can
// call it in either case. When every entry was set again, kept is the end and nothing is removed.
void DataCommons::MetaEntries::dropNotSetAgain() {
    if (!recycled_.replacing)
        return;
    recycled_.replacing = false;
    recycle(entries_, recycled_.kept);
}

void DataCommons::MetaEntries::recycle(MetaMap& map, MetaMap::iterator from) {
    // Without room to keep them the entries are dropped.
    try {
        // The map's size is an upper bound for the nodes moved, so push_back below needs no
        // further memory once this succeeds.
        recycled_.nodes.reserve(recycled_.nodes.size() + map.size());
    } catch (const std::bad_alloc&) {
        map.erase(from, map.end());
    }
    while (from != map.end()) {
        // The successor is taken before extract, after which from no longer belongs to the map.
        const auto next = std::next(from);
        recycled_.nodes.push_back(map.extract(from));
        from = next;
    }
}

DataCommons::DataCommons() = default;

DataCommons::~DataCommons() = default;

// On a new log, setLogType(1) stores "raw" and version "2", since a version of 0 keeps the present
// one. The version also selects the field separator, so it must be settled before a column line is
// parsed or written.
void DataCommons::setLogType(std::int32_t kind, std::uint32_t version) {
    meta_.set("log.type", kind == LogTypeRecords || kind == LogTypeRaw ? logTypeNames[kind] : "undef");
    if (version != 0)
        logVersion_ = version;
    meta_.set("log.version", StringTools::toString(logVersion_));
}

// Unlike in setLogType, a version of 0 is stored as given. The time entry is the moment of this
// call, not that of opening a file.
void DataCommons::setSource(const std::string& application, const std::string& module,
                            const std::string& datatype, const TimeSpan& collectionInterval,
                            const TimeSpan& rotationPeriod, std::uint32_t version) {
    TimeZone systemZone;
    systemZone.setToSystem();
    meta_.set("source.application", application);
    meta_.set("source.module", module);
    meta_.set("source.datatype", datatype);
    meta_.set("source.host", HostInfo::getHostName());
    meta_.set("source.domain", HostInfo::getDomain());
    meta_.set("source.architecture", HostInfo::getArch());
    meta_.set("source.os", HostInfo::getOs());
    meta_.set("source.tz", systemZone.toString());
    meta_.set("source.timeformat", "1900epoch");
    meta_.set("source.time",
              StringTools::toString(static_cast<unsigned long long>(DateTime::now().getMilliseconds())));
    meta_.set("source.collection-interval",
              StringTools::toString(static_cast<long long>(collectionInterval.toMilliseconds(true))));
    meta_.set("source.rotation-period",
              StringTools::toString(static_cast<long long>(rotationPeriod.toMilliseconds(true))));
    sourceVersion_ = version;
    meta_.set("source.version", StringTools::toString(sourceVersion_));
}

void DataCommons::setMeta(const std::string& section, const std::string& key, const std::string& value) {
    setMetaEntry(section + "." + key, value);
}

void DataCommons::setSourceMeta(const std::string& key, const std::string& value) {
    setMeta("source", key, value);
}

void DataCommons::setMetaEntry(std::string_view fullKey, std::string_view value) {
    // The version fields are read back from the stored text, so that they agree with the entry.
    const std::string& stored = meta_.set(fullKey, value);
    if (fullKey == "log.version")
        logVersion_ = versionNumber(stored);
    else if (fullKey == "source.version")
        sourceVersion_ = versionNumber(stored);
}

// An absent key and an empty value look the same here; hasMeta tells them apart.
std::string DataCommons::getMeta(std::string_view fullKey) const {
    auto found = meta_.find(fullKey);
    return found == meta_.end() ? std::string() : found->second;
}

std::string DataCommons::getMeta(const std::string& section, const std::string& key) const {
    return getMeta(section + "." + key);
}

bool DataCommons::hasMeta(const std::string& section, const std::string& key) const {
    return meta_.count(section + "." + key) != 0;
}

std::string DataCommons::getLogMeta(const std::string& key) const {
    return getMeta("log", key);
}

std::string DataCommons::getSourceMeta(const std::string& key) const {
    return getMeta("source", key);
}

std::uint64_t DataCommons::unsignedMeta(const std::string& fullKey) const {
    return StringTools::toUInt64(getMeta(fullKey));
}

TimeSpan DataCommons::getRotationPeriod() const {
    return TimeSpan(static_cast<std::int64_t>(unsignedMeta("source.rotation-period")));
}

TimeSpan DataCommons::getCollectionInterval() const {
    return TimeSpan(static_cast<std::int64_t>(unsignedMeta("source.collection-interval")));
}

TimeZone DataCommons::getTimeZone() const {
    return TimeZone(getMeta("source.tz"));
}

// The zone recorded in "source.tz" is not used here; getTimeZone gives that one.
DateTime DataCommons::getSourceTime() const {
    TimeZone systemZone;
    systemZone.setToSystem();
    return DateTime(unsignedMeta("source.time"), systemZone);
}

// The index, the time column and the key columns hold positions in columns_, so they are emptied
// with it. The version fields are kept; DataLog::restart sets them back.
void DataCommons::clearCommons() {
    meta_.clear();
    columns_.clear();
    nameIndex_.clear();
    timeColumn_ = -1;
    keyColumns_.clear();
}

} // namespace ZarvelCorelib
