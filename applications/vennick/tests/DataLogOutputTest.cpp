// Data-log output end to end: raw Vector dumps in, signed data logs out, each one opened
// with the data-log reader (signature, meta block, columns) and its records compared.

#include "FileContents.h"
#include "VectorFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace VennickTest {
namespace {

// The records of a dump of one device with licences L1 and L2, at a time (DateTime
// milliseconds).
std::vector<std::string> twoLicenceRecords(const std::string& time) {
    const std::string lead = time + "|vector|000001-000002|55|Device Channel 1|8.2.40|2|";
    return {lead + "L1|0x001", lead + "L2|0x002"};
}

// The same at a meta time.
std::vector<std::string> twoLicenceRecords(long long unixSeconds) {
    return twoLicenceRecords(metaTime(unixSeconds));
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

DumpMeta withInterval(DumpMeta meta, const std::string& milliseconds) {
    meta.intervalMilliseconds = milliseconds;
    return meta;
}

// The meta entries of a batch of a host: the run's first time and the batch's interval.
std::map<std::string, std::string> batchMeta(const std::string& host, long long firstTime,
                                             const std::string& interval = "300000") {
    return {{"source.application", "Vennick"},
            {"source.module", "license"},
            {"source.datatype", "vector"},
            {"source.collection-interval", interval},
            {"source.host", host},
            {"source.domain", "example.net"},
            {"source.tz", "+01:00"},
            {"source.dllversion", "8.2.46"},
            {"source.dllchannels", "4"},
            {"source.time", metaTime(firstTime)},
            {"log.type", "zarvel"}};
}

struct DataLogCase {
    std::string name;
    std::vector<Dump> dumps;
    std::vector<ExpectedDataLog> logs; // in the order of their names
};

std::ostream& operator<<(std::ostream& out, const DataLogCase& c) {
    return out << c.name;
}

std::vector<DataLogCase> dataLogCases() {
    const std::string twoLicences = dump(device("000001-000002", {"L1 (0x001)", "L2 (0x002)"}));
    const std::string noLicences = dump(device("000001-000002", {}));
    return {
        {"hosts A, A, B: a batch per host, each with the run's first time and its files' interval",
         {{twoLicences, withInterval(dumpAt(jan15 + 300, "hostB"), "900000")},
          {twoLicences, withInterval(dumpAt(jan15 + 300), "600000")},
          {twoLicences, withInterval(dumpAt(jan15), "600000")}},
         {{batchMeta("hostA", jan15, "600000"),
           joined(twoLicenceRecords(jan15), twoLicenceRecords(jan15 + 300))},
          {batchMeta("hostB", jan15, "900000"), twoLicenceRecords(jan15 + 300)}}},
        {"the last batch after a file without rows describes its own host",
         {{twoLicences, dumpAt(jan15, "hostA")},
          {noLicences, dumpAt(jan15, "hostB")},
          {twoLicences, dumpAt(jan15 + 300, "hostC")}},
         {{batchMeta("hostA", jan15), twoLicenceRecords(jan15)},
          {batchMeta("hostC", jan15), twoLicenceRecords(jan15 + 300)}}},
        {"no licences, no data log", {{noLicences, dumpAt(jan15)}}, {}},
    };
}

class DataLogOutput : public testing::TestWithParam<DataLogCase> {};

TEST_P(DataLogOutput, WritesSignedDataLogs) {
    const DataLogCase& c = GetParam();
    Sandbox sandbox;
    sandbox.addDumps(c.dumps);

    const ZarvelTest::ProcessResult result = sandbox.convert("zarvel", {"--srcfilehandling", "leave"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");

    expectDataLogs(sandbox, sandbox.targetDir(), c.logs);
}

INSTANTIATE_TEST_SUITE_P(Vennick, DataLogOutput, testing::ValuesIn(dataLogCases()), caseName<DataLogCase>);

// A dump whose time lies at or beyond the ends of a data log's range gives one data log, whose
// name, "source.time" and rows hold the time taken in range.
class DataLogTimeLimits : public testing::TestWithParam<ZarvelTest::TimeAtTheLimits> {};

TEST_P(DataLogTimeLimits, OneDataLogWithTheTimeInRange) {
    Sandbox sandbox;
    ZarvelTest::expectOneDataLogAtTime(
        sandbox, GetParam(), dump(device("000001-000002", {"L1 (0x001)", "L2 (0x002)"})),
        {"--srcfilehandling", "leave"}, "Vennick.license.vector", dataLogColumns, batchMeta("hostA", jan15),
        [](const std::string& time) { return twoLicenceRecords(time); });
}

INSTANTIATE_TEST_SUITE_P(Vennick, DataLogTimeLimits, testing::ValuesIn(ZarvelTest::timesAtTheLimits()),
                         caseName<ZarvelTest::TimeAtTheLimits>);

} // namespace
} // namespace VennickTest
