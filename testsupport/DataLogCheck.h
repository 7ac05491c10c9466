#pragma once
// Reading the data logs a poll parser wrote back and checking them: signature, meta block,
// columns and records.

#include "PollParserSandbox.h"

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace ZarvelTest {

// A data log that a run must have written: entries of its meta block and its record lines.
struct ExpectedDataLog {
    std::map<std::string, std::string> meta;
    std::vector<std::string> records;
};

// A dump's time at or beyond the ends of a data log's range of instants (a signed count of
// milliseconds from 0), and the time in range that the data log and its rows hold.
struct TimeAtTheLimits {
    std::string name;
    std::string text;
    std::uint64_t milliseconds;
};
std::vector<TimeAtTheLimits> timesAtTheLimits();
inline std::ostream& operator<<(std::ostream& out, const TimeAtTheLimits& time) {
    return out << time.text;
}
// Runs the sandbox's poll parser ("zarvel" format, with the further arguments) on one dump
// of the case's time, and fails the current test unless it writes exactly one data log,
// named after the lead, the base (application, module and data type) and the time in range
// floored to the hour (the collection interval is shorter), with the meta entries and
// "source.time" the time in range, and the records that recordsAt gives for that time.
void expectOneDataLogAtTime(PollParserSandbox& sandbox, const TimeAtTheLimits& time,
                            const std::string& dumpText, const std::vector<std::string>& arguments,
                            const std::string& base, const std::vector<std::string>& columns,
                            std::map<std::string, std::string> meta,
                            const std::function<std::vector<std::string>(const std::string&)>& recordsAt);

// Fails the current test unless the directory holds exactly the data logs expected, in name
// order: each named "<namePrefix>...data", its signature valid, with the meta entries, the
// columns ("name:type") and the records.
void expectDataLogs(const PollParserSandbox& sandbox, const std::string& directory,
                    const std::string& namePrefix, const std::vector<std::string>& columns,
                    const std::vector<ExpectedDataLog>& logs);

} // namespace ZarvelTest
