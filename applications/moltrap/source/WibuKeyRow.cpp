#include "WibuKeyRow.h"

#include "CSVWriter.h"
#include "StringTools.h"
#include "UnixSeconds.h"

#include <cstdint>
#include <initializer_list>

namespace Zarvel {

namespace StringTools = ZarvelCorelib::StringTools;

namespace {

// Appends the values as CSV fields, joined by "," as StringTools::join joins: no comma
// before a value while nothing has been appended yet. A value that holds a comma, quote or
// line end is quoted, so that it cannot shift the columns after it.
void appendFields(std::string& line, std::initializer_list<const std::string_view*> values) {
    const std::size_t start = line.size();
    for (const std::string_view* value : values) {
        if (line.size() != start)
            line += ',';
        // Most entries leave some columns empty.
        if (!value->empty())
            CSVWriter::appendField(line, *value);
    }
}

} // namespace

const char* const WibuKeyRow::csvHeader =
    "Hostname,OS,Timezone,DLL Version,DLL Date,DLL Build,Driver Version,Driver Date,Driver Build,"
    "Time,Port,Serial,Hardware Version,"
    "Usage ID,Type,Firmcode,Usercode,Additional Data 2,Additional Data 1,Limit Entry,Expiration Date";

const char* const WibuKeyRow::columnLine =
    "time:time|dongletype:string|port:string|serialnumber:string|product_version:string|"
    "usageid:string|type:string|firmcode:string|usercode:string|additionaldata2:string|"
    "additionaldata1:string|limitentry:string|expirationdate:string";

void WibuKeyRow::hostKey(std::string& key) const {
    // Joined as StringTools::join joins (no comma while the key is empty), without copies.
    key.clear();
    for (const std::string_view* value :
         {&host, &os, &tz, &dllVersion, &dllDate, &dllBuild, &driverVersion, &driverDate, &driverBuild}) {
        if (!key.empty())
            key += ',';
        key += *value;
    }
}

std::int32_t WibuKeyRow::unixSeconds() const {
    return static_cast<std::int32_t>(unixSecondsOf(StringTools::toInt64(time)));
}

void WibuKeyRow::csvLine(std::string& line, bool sameHost, bool sameBox) const {
    line.clear();
    if (sameBox) {
        line.append(13, ',');
    } else {
        if (sameHost) {
            line.append(9, ',');
        } else {
            appendFields(line, {&host, &os, &tz, &dllVersion, &dllDate, &dllBuild, &driverVersion,
                                &driverDate, &driverBuild});
            line += ',';
        }
        // The time column is never empty: each value after it has its comma. The rows of a
        // source file share their time: it is worked out once.
        if (!secondsKnown_ || time != secondsTime_) {
            const std::int32_t seconds = unixSeconds();
            secondsText_.clear();
            CSVWriter::appendNumber(secondsText_, seconds);
            secondsTime_ = time;
            secondsKnown_ = true;
        }
        line += secondsText_;
        for (const std::string_view* value : {&port, &serial, &hardwareVersion}) {
            line += ',';
            CSVWriter::appendField(line, *value);
        }
        line += ',';
    }
    appendFields(line, {&usageId, &type, &firmCode, &userCode, &additionalData2, &additionalData1,
                        &limitEntry, &expirationDate});
}

void WibuKeyRow::addTo(DataLogBatch& group) const {
    group.addRow({time, "wibukey", port, serial, hardwareVersion, usageId, type, firmCode, userCode,
                  additionalData2, additionalData1, limitEntry, expirationDate},
                 collectionInterval);
}

std::map<std::string, std::string> WibuKeyRow::groupHeader() const {
    return {{"host", std::string(host)},
            {"os", std::string(os)},
            {"tz", std::string(tz)},
            {"domain", std::string(domain)},
            {"build", std::string(dllBuild)},
            {"dateofbuild", std::string(dllDate)},
            {"buildversion", std::string(dllVersion)},
            {"driverbuild", std::string(driverBuild)},
            {"driverdateofbuild", std::string(driverDate)},
            {"driverversion", std::string(driverVersion)},
            {"time", time}};
}

void WibuKeyRow::clearFurtherFields() {
    additionalData2 = {};
    additionalData1 = {};
    limitEntry = {};
    expirationDate = {};
}

} // namespace Zarvel
