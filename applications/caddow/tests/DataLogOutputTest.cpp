// Data-log output end to end: raw CodeMeter dumps in, signed data logs out, each one
// opened with the data-log reader (signature, meta block, columns) and its record lines
// compared: the licence counts are numbers in their int32 columns.

#include "CodeMeterFixtures.h"
#include "DataLogCheck.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace CaddowTest {
namespace {

// The records of twoContainers at a time (DateTime milliseconds).
std::vector<std::string> twoContainersRecords(const std::string& dateTime) {
    const std::string time = dateTime + "|codemeter|";
    return {time + "3-2000123|1.18|Example Firm|100001|11|Product One||5|0",
            time + "3-2000123|1.18|Example Firm|100001|12|Product Two||1|1",
            time + "3-2000123|1.18|Second Firm|100002|21|Suite|2.0|10|2",
            time + "3-2000124|2.01|Example Firm|100001|11|Product One||4|3"};
}

// The records of twoContainers at a meta time.
std::vector<std::string> twoContainersRecords(long long unixSeconds) {
    return twoContainersRecords(metaTime(unixSeconds));
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The source meta of a group opened by a dump of a host at a meta time.
std::map<std::string, std::string> groupMeta(const std::string& host, long long unixSeconds,
                                             const std::string& interval = "300000") {
    return {{"source.application", "Caddow"},
            {"source.module", "license"},
            {"source.datatype", "codemeter"},
            {"source.collection-interval", interval},
            {"source.host", host},
            {"source.os", "Linux 6.1"},
            {"source.tz", "+01:00"},
            {"source.domain", "example.net"},
            {"source.build", "1867"},
            {"source.dateofbuild", "2015-12-03"},
            {"source.buildversion", "6.10"},
            {"source.time", metaTime(unixSeconds)},
            {"log.type", "zarvel"}};
}

DumpMeta withInterval(DumpMeta meta, const std::string& milliseconds) {
    meta.intervalMilliseconds = milliseconds;
    return meta;
}

// A firm without products has no licence counts: 0 and 0. A count that is no number and
// an empty total (here on the dump's last line) are 0 as well.
const std::string countEdges = dump("serial=3-5; hardware_version=1.0;\n"
                                    "FC=4; firmname=Empty;\n"
                                    "FC=5; firmname=F;\n"
                                    "PC=52; used=x; total=7; ProductItemText=Q >= 3\n"
                                    "PC=51; used=2; total=");

struct DataLogCase {
    std::string name;
    std::vector<Dump> dumps;
    std::vector<ZarvelTest::ExpectedDataLog> logs; // in the order of their names
};

std::ostream& operator<<(std::ostream& out, const DataLogCase& c) {
    return out << c.name;
}

std::vector<DataLogCase> dataLogCases() {
    const std::string counts = metaTime(jan15) + "|codemeter|3-5|1.0|";
    return {
        {"one dump",
         {{twoContainers, dumpAt(jan15)}},
         {{groupMeta("hostA", jan15), twoContainersRecords(jan15)}}},
        {"hosts A, A, B make two groups, each with its first file's time and last file's interval",
         {{twoContainers, dumpAt(jan15, "hostB")},
          {twoContainers, withInterval(dumpAt(jan15 + 300), "600000"), "b.data"},
          {twoContainers, dumpAt(jan15), "a.data"}},
         {{groupMeta("hostA", jan15, "600000"),
           joined(twoContainersRecords(jan15), twoContainersRecords(jan15 + 300))},
          {groupMeta("hostB", jan15), twoContainersRecords(jan15)}}},
        {"a file without rows does not join the next host's rows to the group before",
         {{twoContainers, dumpAt(jan15)},
          {noContainers, dumpAt(jan15, "hostB")},
          {twoContainers, dumpAt(jan15 + 300, "hostB")}},
         {{groupMeta("hostA", jan15), twoContainersRecords(jan15)},
          {groupMeta("hostB", jan15 + 300), twoContainersRecords(jan15 + 300)}}},
        {"licence counts",
         {{countEdges, dumpAt(jan15)}},
         {{groupMeta("hostA", jan15),
           {counts + "Empty|4||||0|0", counts + "F|5|52|Q|3|7|0", counts + "F|5|51|||0|2"}}}},
        {"no containers, no data log", {{noContainers, dumpAt(jan15)}}, {}},
    };
}

class DataLogOutput : public testing::TestWithParam<DataLogCase> {};

TEST_P(DataLogOutput, WritesSignedDataLogs) {
    const DataLogCase& c = GetParam();
    Sandbox sandbox;
    sandbox.addDumps(c.dumps);

    const ZarvelTest::ProcessResult result = sandbox.convert("zarvel");
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");

    ZarvelTest::expectDataLogs(sandbox, sandbox.targetDir(), "Zarvel-Caddow", dataLogColumns, c.logs);
}

INSTANTIATE_TEST_SUITE_P(Caddow, DataLogOutput, testing::ValuesIn(dataLogCases()), caseName<DataLogCase>);

// A dump whose time lies at or beyond the ends of a data log's range gives one data log, whose
// name, "source.time" and rows hold the time taken in range.
class DataLogTimeLimits : public testing::TestWithParam<ZarvelTest::TimeAtTheLimits> {};

TEST_P(DataLogTimeLimits, OneDataLogWithTheTimeInRange) {
    Sandbox sandbox;
    ZarvelTest::expectOneDataLogAtTime(sandbox, GetParam(), twoContainers, {}, "Caddow.license.codemeter",
                                       dataLogColumns, groupMeta("hostA", jan15),
                                       [](const std::string& time) { return twoContainersRecords(time); });
}

INSTANTIATE_TEST_SUITE_P(Caddow, DataLogTimeLimits, testing::ValuesIn(ZarvelTest::timesAtTheLimits()),
                         caseName<ZarvelTest::TimeAtTheLimits>);

} // namespace
} // namespace CaddowTest
