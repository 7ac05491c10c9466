#pragma once
// The scratch machine of the caddow end-to-end tests and the CodeMeter dumps used by
// several of them, with what caddow makes of them.

#include "PollParserSandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace CaddowTest {

using ZarvelTest::caseName;
using ZarvelTest::Dump;
using ZarvelTest::DumpMeta;
using ZarvelTest::metaTime;
using ZarvelTest::recordLines;
using ZarvelTest::runChecked;

class Sandbox : public ZarvelTest::PollParserSandbox {
public:
    Sandbox() : PollParserSandbox("caddow", "codemeter-dump") {}
};

// 2024-01-15T10:00:00Z, the meta time of most dumps.
const long long jan15 = 1705312800;

using ZarvelTest::dumpAt;

// A dump as corbly prints it: the version line, then the lines given.
std::string dump(const std::string& lines);

// The CSV file's first line.
extern const std::string csvHeader;

// One container with two firms (two products, then one) and a second container with one
// firm and product: the four kinds of CSV line.
extern const std::string twoContainers;

// A machine without containers: no rows.
extern const std::string noContainers;

// Host, operating system, zone and runtime of the dumps with DumpMeta's defaults.
std::string hostKey(const std::string& host = "hostA");

// The CSV lines of twoContainers at a meta time; the first line leaves the host columns
// out (six commas) when the row before was of the same host.
std::string twoContainersRows(bool sameHost, long long unixSeconds, const std::string& host = "hostA");

// The columns of caddow's data logs ("name:type").
extern const std::vector<std::string> dataLogColumns;

} // namespace CaddowTest
