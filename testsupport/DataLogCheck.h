#pragma once
// Reading the data logs a poll parser wrote back and checking them: signature, meta block,
// columns and records.

#include "PollParserSandbox.h"

#include <map>
#include <string>
#include <vector>

namespace ZarvelTest {

// A data log that a run must have written: entries of its meta block and its record lines.
struct ExpectedDataLog {
    std::map<std::string, std::string> meta;
    std::vector<std::string> records;
};

// Fails the current test unless the directory holds exactly the data logs expected, in name
// order: each named "<namePrefix>...data", its signature valid, with the meta entries, the
// columns ("name:type") and the records.
void expectDataLogs(const PollParserSandbox& sandbox, const std::string& directory,
                    const std::string& namePrefix, const std::vector<std::string>& columns,
                    const std::vector<ExpectedDataLog>& logs);

} // namespace ZarvelTest
