#include "WibuKeyRow.h"

#include "CSVWriter.h"
#include "StringTools.h"
#include "UnixSeconds.h"

#include <cstdint>

namespace Zarvel {

namespace StringTools = ZarvelCorelib::StringTools;

namespace {

std::string joined(const std::vector<std::string>& values) {
    return StringTools::join(values, ',');
}

// The values as CSV fields: one that holds a comma, quote or line end is quoted, so that it
// cannot shift the columns after it.
std::string csvFields(const std::vector<std::string>& values) {
    std::vector<std::string> fields;
    fields.reserve(values.size());
    for (const std::string& value : values)
        fields.push_back(CSVWriter::field(value));
    return joined(fields);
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

std::string WibuKeyRow::hostKey() const {
    return joined({host, os, tz, dllVersion, dllDate, dllBuild, driverVersion, driverDate, driverBuild});
}

std::string WibuKeyRow::unixSeconds() const {
    const auto seconds = static_cast<std::int32_t>(unixSecondsOf(StringTools::toInt64(time)));
    return StringTools::toString(seconds);
}

std::string WibuKeyRow::csvLine(bool sameHost, bool sameBox) const {
    const std::string entry = csvFields(
        {usageId, type, firmCode, userCode, additionalData2, additionalData1, limitEntry, expirationDate});
    if (sameBox)
        return std::string(13, ',') + entry;
    const std::string box = csvFields({unixSeconds(), port, serial, hardwareVersion}) + "," + entry;
    if (sameHost)
        return std::string(9, ',') + box;
    return csvFields({host, os, tz, dllVersion, dllDate, dllBuild, driverVersion, driverDate, driverBuild}) +
           "," + box;
}

std::vector<std::string> WibuKeyRow::dataLogValues() const {
    return {time,          "wibukey", port,     serial,          hardwareVersion, usageId,
            type,          firmCode,  userCode, additionalData2, additionalData1, limitEntry,
            expirationDate};
}

std::map<std::string, std::string> WibuKeyRow::groupHeader() const {
    return {{"host", host},
            {"os", os},
            {"tz", tz},
            {"domain", domain},
            {"build", dllBuild},
            {"dateofbuild", dllDate},
            {"buildversion", dllVersion},
            {"driverbuild", driverBuild},
            {"driverdateofbuild", driverDate},
            {"driverversion", driverVersion},
            {"time", time}};
}

void WibuKeyRow::clearFurtherFields() {
    additionalData2.clear();
    additionalData1.clear();
    limitEntry.clear();
    expirationDate.clear();
}

} // namespace Zarvel
