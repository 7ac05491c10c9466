#pragma once
// The values of one output row of moltrap (one dongle entry with its box, runtime and
// host), all text as the converter's tree holds them, and the layouts that the row takes
// in a CSV file and in a data log.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Zarvel {

struct WibuKeyRow {
    // The CSV file's first line (21 columns).
    static const char* const csvHeader;
    // The data log's column line (13 columns, the first one the time).
    static const char* const columnLine;

    // Host, operating system, runtime library and driver joined by ","; rows of one key
    // share the leading columns of a CSV line and one data-log group.
    std::string hostKey() const;
    // The CSV line (each value a CSV field) into `line`: all 21 columns; from the time column on (9 commas
    // first) for a further box of the same host; only the entry columns (13 commas first) for a further entry
    // of the same box.
    void csvLine(std::string& line, bool sameHost, bool sameBox) const;
    // The 13 values of a data-log record, in column order, into `values`: its texts keep
    // their storage from one row to the next.
    void dataLogValues(std::vector<std::string>& values) const;
    // The source meta of a data-log group opened by this row.
    std::map<std::string, std::string> groupHeader() const;
    // The CSV time column: Unix seconds of the meta time, held as a signed 32-bit number.
    std::int32_t unixSeconds() const;
    // Clears the values that only some entries have.
    void clearFurtherFields();

    std::string host;
    std::string os;
    std::string tz;
    std::string domain;
    std::string time; // the source file's meta time, DateTime milliseconds
    std::string collectionInterval;
    std::string dllVersion;
    std::string dllDate;
    std::string dllBuild;
    std::string driverVersion;
    std::string driverDate;
    std::string driverBuild;
    std::string port;
    std::string serial;
    std::string hardwareVersion;
    std::string usageId;
    std::string type;
    std::string firmCode;
    std::string userCode;
    std::string furtherFieldType;
    std::string additionalData2;
    std::string additionalData1;
    std::string limitEntry;
    std::string expirationDate;
};

} // namespace Zarvel
