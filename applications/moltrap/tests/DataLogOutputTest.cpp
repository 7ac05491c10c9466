// Data-log output end to end: raw dumps in, signed data logs out, each one opened with
// the data-log reader (signature, meta block, columns) and its record lines compared.

#include "DataLogCheck.h"
#include "MoltrapSandbox.h"
#include "WibuKeyFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace MoltrapTest {
namespace {

// The records of twoBoxes at a time (DateTime milliseconds).
std::vector<std::string> twoBoxesRecords(const std::string& time) {
    // Unlike the CSV rows, data-log records repeat the time and the box values for a further entry
    // of the same box, so both prefixes are written out in full.
    const std::string first = time + "|wibukey|LPT1|10-1234567|4|";
    const std::string second = time + "|wibukey|LPT1|10-1234568|4|";
    // A record has 13 values, five from the prefix and eight from here. A value that an entry
    // lacks stays as empty text between the bars, which keeps the rest in their columns: the limit
    // 25 is the twelfth value, the expiration date 2024-7-15 the thirteenth.
    return {first + "0|standard_firmcode_usercode|10|13||||",
            first + "1|standard_firmcode_usercode|10|14|||25|",
            first + "2|standard_firmcode_usercode|10|15||||2024-7-15",
            second + "0|master_firmcode_usercode|42|7||||",
            second + "1|userdata|5678|1234||||",
            second + "2|userdata|100|99|100|99||"};
}

// The records of twoBoxes at a meta time.
std::vector<std::string> twoBoxesRecords(long long unixSeconds) {
    // Goes to the overload that takes the time as text, so both forms expect the same six records.
    return twoBoxesRecords(metaTime(unixSeconds));
}

// Takes the first list by value, so the caller's own list stays unchanged. The order matters: the
// records of the earlier file come first.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The source meta of a group opened by twoBoxes of a host at a meta time.
std::map<std::string, std::string> groupMeta(const std::string& host, long long unixSeconds) {
    // Only the host and the time vary; the other values have to match what dumpAt and twoBoxes put
    // into a dump. The month of 2024-1-09 has lost its leading zero while the day keeps it.
    return {{"source.application", "Moltrap"},
            {"source.module", "license"},
            {"source.datatype", "wibukey"},
            {"source.collection-interval", "300000"},
            {"source.host", host},
            {"source.os", "Linux 6.1"},
            {"source.tz", "+01:00"},
            {"source.domain", "example.net"},
            {"source.build", "3045"},
            {"source.dateofbuild", "2023-11-07"},
            {"source.buildversion", "6.30"},
            {"source.driverbuild", "3046"},
            {"source.driverdateofbuild", "2024-1-09"},
            {"source.driverversion", "6.31"},
            {"source.time", metaTime(unixSeconds)},
            {"log.type", "zarvel"}};
}

// Works on a copy of the meta, so one dump of a case can differ from the others.
DumpMeta withInterval(DumpMeta meta, const std::string& milliseconds) {
    meta.intervalMilliseconds = milliseconds;
    return meta;
}

// The expected side of withInterval: overwrites the interval that groupMeta has set and leaves the
// other entries, the group's time among them, as they are.
std::map<std::string, std::string> withIntervalMeta(std::map<std::string, std::string> meta,
                                                    const std::string& milliseconds) {
    meta["source.collection-interval"] = milliseconds;
    return meta;
}

struct DataLogCase {
    std::string name;
    std::vector<Dump> dumps;
    std::vector<ZarvelTest::ExpectedDataLog> logs; // in the order of their names
};

// GoogleTest prints a failing parameter through this operator; without it, the message would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const DataLogCase& c) {
    return out << c.name;
}

std::vector<DataLogCase> dataLogCases() {
    // The dumps are listed out of order on purpose. In the second case a.data is 300 seconds later
    // than b.data, yet the records and the group's time start with b.data, so time decides and not
    // the file name. In the last case the time comes from the first file but the interval, 600000,
    // from the second.
    return {
        {"one dump", {{twoBoxes, dumpAt(jan15)}}, {{groupMeta("hostA", jan15), twoBoxesRecords(jan15)}}},
        {"files of one host make one group with the first file's time",
         {{twoBoxes, dumpAt(jan15 + 300), "a.data"}, {twoBoxes, dumpAt(jan15), "b.data"}},
         {{groupMeta("hostA", jan15), joined(twoBoxesRecords(jan15), twoBoxesRecords(jan15 + 300))}}},
        {"hosts A, A, B make two groups",
         {{twoBoxes, dumpAt(jan15, "hostB")}, {twoBoxes, dumpAt(jan15)}, {twoBoxes, dumpAt(jan15 + 300)}},
         {{groupMeta("hostA", jan15), joined(twoBoxesRecords(jan15), twoBoxesRecords(jan15 + 300))},
          {groupMeta("hostB", jan15), twoBoxesRecords(jan15)}}},
        {"a file without rows does not join the next host's rows to the group before",
         {{twoBoxes, dumpAt(jan15)},
          {noBoxes, dumpAt(jan15, "hostB")},
          {twoBoxes, dumpAt(jan15 + 300, "hostB")}},
         {{groupMeta("hostA", jan15), twoBoxesRecords(jan15)},
          {groupMeta("hostB", jan15 + 300), twoBoxesRecords(jan15 + 300)}}},
        {"no rows, no data log", {{noBoxes, dumpAt(jan15)}}, {}},
        {"a group takes the collection interval of its last file",
         {{twoBoxes, dumpAt(jan15)}, {twoBoxes, withInterval(dumpAt(jan15 + 300), "600000")}},
         {{withIntervalMeta(groupMeta("hostA", jan15), "600000"),
           joined(twoBoxesRecords(jan15), twoBoxesRecords(jan15 + 300))}}},
    };
}

class DataLogOutput : public testing::TestWithParam<DataLogCase> {};

TEST_P(DataLogOutput, WritesSignedDataLogs) {
    const DataLogCase& c = GetParam();
    Sandbox sandbox;
    sandbox.addDumps(c.dumps);

    const ZarvelTest::ProcessResult result = sandbox.convert("zarvel");
    // Stops the test here on a failed run, with the program's output in the message, before data
    // logs are compared.
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");

    // For the case without rows the expected list is empty.
    ZarvelTest::expectDataLogs(sandbox, sandbox.targetDir(), "Zarvel-Moltrap", dataLogColumns, c.logs);
}

INSTANTIATE_TEST_SUITE_P(Moltrap, DataLogOutput, testing::ValuesIn(dataLogCases()), caseName<DataLogCase>);

// A dump whose time lies at or beyond the ends of a data log's range gives one data log, whose
// name, "source.time" and rows hold the time taken in range.
class DataLogTimeLimits : public testing::TestWithParam<ZarvelTest::TimeAtTheLimits> {};

TEST_P(DataLogTimeLimits, OneDataLogWithTheTimeInRange) {
    Sandbox sandbox;
    // The lambda picks the overload that takes text, because the rows are expected to hold the
    // time taken in range, which can differ from the dump's own.
    ZarvelTest::expectOneDataLogAtTime(sandbox, GetParam(), twoBoxes, {}, "Moltrap.license.wibukey",
                                       dataLogColumns, groupMeta("hostA", jan15),
                                       [](const std::string& time) { return twoBoxesRecords(time); });
}

INSTANTIATE_TEST_SUITE_P(Moltrap, DataLogTimeLimits, testing::ValuesIn(ZarvelTest::timesAtTheLimits()),
                         caseName<ZarvelTest::TimeAtTheLimits>);

} // namespace
} // namespace MoltrapTest
