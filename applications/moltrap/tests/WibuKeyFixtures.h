#pragma once
// Dumps used by several tests, with the CSV text that moltrap makes of them.

#include "MoltrapSandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MoltrapTest {

// 2024-01-15T10:00:00Z, the meta time of most dumps.
const long long jan15 = 1705312800;

using ZarvelTest::dumpAt;

// The CSV file's first line.
extern const std::string csvHeader;

// Two boxes on LPT1: three firm-code entries (one with a limit, one with an expiration
// date), then a master firm-code entry and two user-data entries (one with additional
// data).
extern const std::string twoBoxes;

// A dump of `boxes` USB boxes of ten firm-code entries each (serials "1-0", "1-1", ...).
std::string manyEntries(int boxes);

// A dump whose runtime could not be used: no boxes, so no rows.
extern const std::string noBoxes;

// The host, operating system, zone and versions of twoBoxes with DumpMeta's defaults.
std::string hostKey(const std::string& host = "hostA");

// The CSV lines of twoBoxes for a meta time; the first line leaves the host columns out
// (nine commas) when the row before was of the same host.
std::string twoBoxesRows(bool sameHost, long long unixSeconds, const std::string& host = "hostA");

// The columns of moltrap's data logs ("name:type").
extern const std::vector<std::string> dataLogColumns;

} // namespace MoltrapTest
