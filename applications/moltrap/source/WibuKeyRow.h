#pragma once
// The values of one output row of moltrap (one dongle entry with its box, runtime and
// host), all text as the converter's tree holds them, and the layouts that the row takes
// in a CSV file and in a data log.
//
// The values are views into the tree, which outlives the rows: a row is made without
// copying them. Only the meta time and collection interval, which the outputs take as
// strings, are held as strings.

#include "DataLogBatch.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Zarvel {

struct WibuKeyRow {
    // The CSV file's first line (21 columns).
    static const char* const csvHeader;
    // The data log's column line (13 columns, the first one the time).
    static const char* const columnLine;

    // Host, operating system, runtime library and driver joined by "," into `key`; rows of
    // one key share the leading columns of a CSV line and one data-log group.
    void hostKey(std::string& key) const;
    // The CSV line (each value a CSV field) into `line`: all 21 columns; from the time column on (9 commas
    // first) for a further box of the same host; only the entry columns (13 commas first) for a further entry
    // of the same box.
    void csvLine(std::string& line, bool sameHost, bool sameBox) const;
    // Adds the row's data-log record (13 values in column order) to the group.
    void addTo(DataLogBatch& group) const;
    // The source meta of a data-log group opened by this row.
    std::map<std::string, std::string> groupHeader() const;
    // The CSV time column: Unix seconds of the meta time, held as a signed 32-bit number.
    std::int32_t unixSeconds() const;
    // Clears the values that only some entries have.
    void clearFurtherFields();

    std::string_view host;
    std::string_view os;
    std::string_view tz;
    std::string_view domain;
    std::string time; // the source file's meta time, DateTime milliseconds
    std::string collectionInterval;
    std::string_view dllVersion;
    std::string_view dllDate;
    std::string_view dllBuild;
    std::string_view driverVersion;
    std::string_view driverDate;
    std::string_view driverBuild;
    std::string_view port;
    std::string_view serial;
    std::string_view hardwareVersion;
    std::string_view usageId;
    std::string_view type;
    std::string_view firmCode;
    std::string_view userCode;
    std::string_view furtherFieldType;
    std::string_view additionalData2;
    std::string_view additionalData1;
    std::string_view limitEntry;
    std::string_view expirationDate;

private:
    // The CSV time column of the meta time last printed, once one has been.
    mutable bool secondsKnown_ = false;
    mutable std::string secondsTime_;
    mutable std::string secondsText_;
};

} // namespace Zarvel
