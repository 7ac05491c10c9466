#pragma once
// The scratch machine of vennick's end-to-end runs, and the dumps and CSV texts that
// several tests share.

#include "DataLogCheck.h"
#include "PollParserSandbox.h"

#include <string>
#include <vector>

namespace VennickTest {

using ZarvelTest::caseName;
using ZarvelTest::Dump;
using ZarvelTest::DumpMeta;
using ZarvelTest::metaTime;
using ZarvelTest::recordLines;
using ZarvelTest::runChecked;

class Sandbox : public ZarvelTest::PollParserSandbox {
public:
    Sandbox() : PollParserSandbox("vennick", "vector-dump") {}
};

// 2024-01-15T10:00:00Z, the meta time of most dumps.
const long long jan15 = 1705312800;

using ZarvelTest::dumpAt;

// A dump as vintrey prints it: the library lines, the device lines given, the closing lines.
std::string dump(const std::string& deviceLines);

// A device line with the licences given as "name (0xNNN)" texts; without licences, a line
// cut by a failed licence query (a device node without licence nodes).
std::string device(const std::string& serial, const std::vector<std::string>& licences,
                   const std::string& name = "Device Channel 1");

// The columns of vennick's data logs ("name:type").
extern const std::vector<std::string> dataLogColumns;

using ZarvelTest::ExpectedDataLog;

// Fails the current test unless the directory holds exactly the data logs expected, in name
// order: each a vennick data log, its signature valid, with the meta entries, vennick's
// columns and the records.
void expectDataLogs(const Sandbox& sandbox, const std::string& directory,
                    const std::vector<ExpectedDataLog>& logs);

// The CSV file's first line, with its line end.
extern const std::string csvHeader;

// The six main values of a host with DumpMeta's defaults and the library lines of dump(),
// each followed by ",".
std::string mainValues(const std::string& host = "hostA");

} // namespace VennickTest
