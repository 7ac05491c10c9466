#pragma once
// The names of a poll parser's CSV output in its target directory: the monthly CSV files
// "<device>-<month>-<year>.csv" (month and year in plain decimals, March as "3") and the
// one status file, with the temporary it is written under.

#include <cstdint>
#include <string>

namespace Zarvel {

struct CsvOutputNames {
    // The device the CSV files are named after ("WibuKey").
    std::string device;
    // The status file's name ("wibukey.status").
    std::string statusFile;
};

// The name of the device's CSV file of a month.
std::string csvFileName(const std::string& device, std::int64_t month, std::int64_t year);
// Whether the name is one that csvFileName gives for the device (a month from 1 to 12).
bool isCsvFileName(const std::string& name, const std::string& device);
// Whether the name is one of the CSV files, the status file or its temporary.
bool isCsvOutputName(const std::string& name, const CsvOutputNames& names);

} // namespace Zarvel
