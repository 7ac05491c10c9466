#include "CodeMeterRow.h"

#include "CSVWriter.h"
#include "StringTools.h"
#include "UnixSeconds.h"

namespace Zarvel {

namespace StringTools = ZarvelCorelib::StringTools;

namespace {

// The values joined by ",", each as a CSV field: one that holds a comma, quote or line end
// is quoted, so that it cannot shift the columns after it.
std::string csvFields(std::initializer_list<std::string> values) {
    std::string line;
    bool first = true;
    for (const std::string& value : values) {
        if (!first)
            line += ',';
        line += CSVWriter::field(value);
        first = false;
    }
    return line;
}

} // namespace

const char* const CodeMeterRow::csvHeader =
    "Host,OS,Timezone,Build,Date of Build,Version,"
    "Time,Serial Number,Container Version,"
    "Firm Code,Firm Name,Product Code,Product Item Text,Total Licenses,"
    "Used Licenses";

const char* const CodeMeterRow::columnLine =
    "time:time|dongletype:string|serialnumber:string|product_version:string|"
    "firmname:string|firmcode:string|productcode:string|"
    "productitemtext:string|minimal_version:string|licenses:int32|used_licenses:int32";

std::string CodeMeterRow::hostKey() const {
    // Plain joining: an empty host still takes its place in front of the first comma.
    return host + ',' + os + ',' + tz + ',' + build + ',' + dateOfBuild + ',' + version;
}

std::string CodeMeterRow::csvLine(bool sameHost, bool sameContainer, bool sameFirm) const {
    const std::string product = csvFields({productCode, productItemText, total, used});
    if (sameHost && sameContainer && sameFirm)
        return std::string(11, ',') + product;
    const std::string firm = csvFields({firmCode, firmName}) + "," + product;
    if (sameHost && sameContainer)
        return std::string(9, ',') + firm;
    const std::string seconds =
        StringTools::toString(static_cast<long long>(unixSecondsOf(StringTools::toInt64(time))));
    const std::string container = csvFields({seconds, serialNumber, containerVersion}) + "," + firm;
    if (sameHost)
        return std::string(6, ',') + container;
    return csvFields({host, os, tz, build, dateOfBuild, version}) + "," + container;
}

std::vector<std::string> CodeMeterRow::dataLogValues() const {
    return {time,     "codemeter", serialNumber,    containerVersion, firmName,
            firmCode, productCode, productItemText, minimalVersion,   total.empty() ? "0" : total,
            used};
}

StandardLogWriter::Headers CodeMeterRow::groupHeader() const {
    return {{"host", host},
            {"os", os},
            {"tz", tz},
            {"domain", domain},
            {"build", build},
            {"dateofbuild", dateOfBuild},
            {"buildversion", version},
            {"time", time}};
}

} // namespace Zarvel
