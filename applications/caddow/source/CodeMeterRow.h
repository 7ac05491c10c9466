#pragma once
// The values of one output row of caddow (one product item of a firm of a container, with
// the runtime and the host), trimmed as the walk reads them from the tree, and the layouts
// that the row takes in a CSV file and in a data log. The values that only a data log holds
// (domain, collection interval, minimal version) are read in data-log runs only.

#include "DataLogBatch.h"
#include "StandardLogWriter.h"

#include <string>
#include <string_view>

namespace Zarvel {

struct CodeMeterRow {
    // The CSV file's first line (15 columns; the minimal version is not among them).
    static const char* const csvHeader;
    // The data log's column line (11 columns, the time first, the two licence counts last).
    static const char* const columnLine;

    // Host, operating system, zone and the runtime's build, date and version joined by
    // ","; rows of one key share the leading columns of a CSV line and one data-log group.
    // Made in `key`, which keeps its storage.
    void hostKey(std::string& key) const;
    // The CSV line (each value a CSV field) into `line` by what it shares with the row before: all 15
    // columns; from the time on (6 commas first) for a further container of the same host;
    // from the firm code on (9 commas) for a further firm of the same container; from the
    // product code on (11 commas) for a further product of the same firm.
    void csvLine(std::string& line, bool sameHost, bool sameContainer, bool sameFirm) const;
    // Adds the row to the group as a data-log record: the 11 values in column order, an
    // empty total counted as "0".
    void addTo(DataLogBatch& group) const;
    // The source meta of a data-log group opened by this row.
    StandardLogWriter::Headers groupHeader() const;

    std::string host;
    std::string os;
    std::string tz;
    std::string domain;
    std::string time; // the source file's meta time, DateTime milliseconds
    std::string collectionInterval;
    std::string build;
    std::string dateOfBuild;
    std::string version;
    // The values of the container, firm and product: views of the attribute texts of the
    // converter's tree, which lives until the output is written, so that a row copies none.
    std::string_view containerVersion;
    std::string_view serialNumber;
    std::string_view firmCode;
    std::string_view firmName;
    std::string_view productCode;
    std::string_view total;
    std::string_view used;
    std::string_view productItemText;
    std::string_view minimalVersion;
};

} // namespace Zarvel
