#pragma once
// Reading the data logs a poll parser wrote back and checking them: signature, meta block,
// columns and records.

#include "PollParserSandbox.h"

#include <cstdint>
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
// The prefix of the name of the first data log of a poll parser's application, module and
// data type for a group of that time and a collection interval below an hour (the name's
// time is floored to the hour).
std::string firstDataLogName(const std::string& base, std::uint64_t milliseconds);

// Fails the current test unless the directory holds exactly the data logs expected, in name
// order: each named "<namePrefix>...data", its signature valid, with the meta entries, the
// columns ("name:type") and the records.
void expectDataLogs(const PollParserSandbox& sandbox, const std::string& directory,
                    const std::string& namePrefix, const std::vector<std::string>& columns,
                    const std::vector<ExpectedDataLog>& logs);

} // namespace ZarvelTest
