#pragma once
// Helpers of the data-log tests. Every test of this program runs with its own empty
// local-settings store, the zone UTC (TZ and ZARVEL_TZ) and the shipped signature key
// file (ZARVEL_SIGNATURE_KEYS); a test that needs other settings changes them for itself.

#include "DataLog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZarvelTest {

// DateTime milliseconds of a UTC wall-clock time on 2024-03-04 (a Monday).
std::uint64_t at(int hour, int minute, int second = 0, int millisecond = 0);

// The lines of a text split at line feeds; a final line feed ends the last line.
std::vector<std::string> linesOf(const std::string& text);

// A record log with fixed meta (no host facts): log type "zarvel", application "App",
// module "mod", data type "kind", the interval and period in milliseconds, source time
// `sourceTime`, and the columns; rotation by record time.
void setUpRecordLog(ZarvelCorelib::DataLog& log, const std::string& columns, std::int64_t interval = 300000,
                    std::int64_t period = 3600000, std::uint64_t sourceTime = 0);

// The signature line that the writer puts under these bytes (own MD5 start words, AES).
std::string signatureLineOf(const std::string& bytes);

// The record lines of a finished record log (the lines after its column line, without
// the closing empty lines and the signature line).
std::vector<std::string> recordLinesOf(const std::string& path);

// The class names of an error and of its first nested errors, joined by "/".
std::string chainOf(const ZarvelCorelib::Exception& error);
// The error itself when it wraps nothing, else the innermost of its first nested errors.
const ZarvelCorelib::Exception& innermostOf(const ZarvelCorelib::Exception& error);

// The names in a directory that end in `ending`, sorted.
std::vector<std::string> namesEndingIn(const std::string& directory, const std::string& ending);

} // namespace ZarvelTest
