/*
 * Lays out one row's values as a key text, a CSV line, a data-log record or a data-log group
 * header. The walk fills the fields and compares the key with that of the last row made; the
 * outcome decides how much a CSV line repeats. No method here changes the row.
 */
#include "CodeMeterRow.h"

#include "CSVWriter.h"
#include "StringTools.h"
#include "UnixSeconds.h"

#include <initializer_list>

namespace Zarvel {

namespace StringTools = ZarvelCorelib::StringTools;

namespace {

// Appends the values joined by ",", each as a CSV field: one that holds a comma, quote or
// line end is quoted, so that it cannot shift the columns after it.
void appendFields(std::string& line, std::initializer_list<std::string_view> values) {
    bool first = true;
    for (const std::string_view value : values) {
        if (!first)
            line += ',';
        CSVWriter::appendField(line, value);
        first = false;
    }
}

} // namespace

// The order must match csvLine, whose comma counts are positions in this list: 6 columns stand
// before Time, 9 before Firm Code and 11 before Product Code.
const char* const CodeMeterRow::csvHeader =
    "Host,OS,Timezone,Build,Date of Build,Version,"
    "Time,Serial Number,Container Version,"
    "Firm Code,Firm Name,Product Code,Product Item Text,Total Licenses,"
    "Used Licenses";

const char* const CodeMeterRow::columnLine =
    "time:time|dongletype:string|serialnumber:string|product_version:string|"
    "firmname:string|firmcode:string|productcode:string|"
    "productitemtext:string|minimal_version:string|licenses:int32|used_licenses:int32";

void CodeMeterRow::hostKey(std::string& key) const {
    // Plain joining: an empty host still takes its place in front of the first comma.
    key.clear();
    for (const std::string* value : {&host, &os, &tz, &build, &dateOfBuild}) {
        key += *value;
        key += ',';
    }
    key += version;
}

void CodeMeterRow::csvLine(std::string& line, bool sameHost, bool sameContainer, bool sameFirm) const {
    line.clear();
    // The flags count from the outside in: with sameHost false all 15 columns are written, even
    // when the other two are true.
    if (sameHost && sameContainer && sameFirm) {
        line.append(11, ',');
    } else {
        if (sameHost && sameContainer) {
            line.append(9, ',');
        } else {
            if (sameHost) {
                line.append(6, ',');
            } else {
                appendFields(line, {host, os, tz, build, dateOfBuild, version});
                line += ',';
            }
            // The time is held as text in DateTime milliseconds and goes out as Unix seconds.
            CSVWriter::appendNumber(line, static_cast<long long>(unixSecondsOf(StringTools::toInt64(time))));
            line += ',';
            appendFields(line, {serialNumber, containerVersion});
            line += ',';
        }
        appendFields(line, {firmCode, firmName});
        line += ',';
    }
    appendFields(line, {productCode, productItemText, total, used});
}

void CodeMeterRow::addTo(DataLogBatch& group) const {
    // The values follow columnLine, with "codemeter" as the dongletype; the collection interval
    // goes beside them, not as a column.
    group.addRow({time, "codemeter", serialNumber, containerVersion, firmName, firmCode, productCode,
                  productItemText, minimalVersion, total.empty() ? std::string_view("0") : total, used},
                 collectionInterval);
}

// Time and domain are not part of the host key, so a group over several files carries those of its
// opening row.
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
