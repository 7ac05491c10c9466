#include "DataCommons.h"

#include "HostInfo.h"
#include "StringTools.h"

namespace ZarvelCorelib {

namespace {

const char* const logTypeNames[] = {"zarvel", "raw"};

} // namespace

DataCommons::DataCommons() = default;

DataCommons::~DataCommons() = default;

void DataCommons::setLogType(std::int32_t kind, std::uint32_t version) {
    meta_["log.type"] = kind == LogTypeRecords || kind == LogTypeRaw ? logTypeNames[kind] : "undef";
    if (version != 0)
        logVersion_ = version;
    meta_["log.version"] = StringTools::toString(logVersion_);
}

void DataCommons::setSource(const std::string& application, const std::string& module,
                            const std::string& datatype, const TimeSpan& collectionInterval,
                            const TimeSpan& rotationPeriod, std::uint32_t version) {
    TimeZone systemZone;
    systemZone.setToSystem();
    meta_["source.application"] = application;
    meta_["source.module"] = module;
    meta_["source.datatype"] = datatype;
    meta_["source.host"] = HostInfo::getHostName();
    meta_["source.domain"] = HostInfo::getDomain();
    meta_["source.architecture"] = HostInfo::getArch();
    meta_["source.os"] = HostInfo::getOs();
    meta_["source.tz"] = systemZone.toString();
    meta_["source.timeformat"] = "1900epoch";
    meta_["source.time"] =
        StringTools::toString(static_cast<unsigned long long>(DateTime::now().getMilliseconds()));
    meta_["source.collection-interval"] =
        StringTools::toString(static_cast<long long>(collectionInterval.toMilliseconds(true)));
    meta_["source.rotation-period"] =
        StringTools::toString(static_cast<long long>(rotationPeriod.toMilliseconds(true)));
    sourceVersion_ = version;
    meta_["source.version"] = StringTools::toString(sourceVersion_);
}

void DataCommons::setMeta(const std::string& section, const std::string& key, const std::string& value) {
    setMetaEntry(section + "." + key, value);
}

void DataCommons::setSourceMeta(const std::string& key, const std::string& value) {
    setMeta("source", key, value);
}

void DataCommons::setMetaEntry(const std::string& fullKey, const std::string& value) {
    meta_[fullKey] = value;
    if (fullKey == "log.version")
        logVersion_ = StringTools::toUInt(value);
    else if (fullKey == "source.version")
        sourceVersion_ = StringTools::toUInt(value);
}

std::string DataCommons::getMeta(const std::string& fullKey) const {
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

std::int32_t DataCommons::getLogType() const {
    // Asked for every field and record written: the stored text is compared where it is.
    static const std::string key = "log.type";
    const auto found = meta_.find(key);
    if (found == meta_.end())
        return LogTypeOther;
    if (found->second == logTypeNames[LogTypeRecords])
        return LogTypeRecords;
    if (found->second == logTypeNames[LogTypeRaw])
        return LogTypeRaw;
    return LogTypeOther;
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

DateTime DataCommons::getSourceTime() const {
    TimeZone systemZone;
    systemZone.setToSystem();
    return DateTime(unsignedMeta("source.time"), systemZone);
}

void DataCommons::clearCommons() {
    meta_.clear();
    columns_.clear();
    nameIndex_.clear();
    keyColumns_.clear();
}

} // namespace ZarvelCorelib
