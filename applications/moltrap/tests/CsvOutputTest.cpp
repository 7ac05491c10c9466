// CSV output end to end: raw dumps in, the exact bytes of the monthly CSV files and of the
// status file out.

#include "FileContents.h"
#include "MoltrapSandbox.h"
#include "WibuKeyFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace MoltrapTest {
namespace {

const long long jan31 = 1706743800; // 2024-01-31T23:30:00Z
const long long feb01 = 1706747400; // 2024-02-01T00:30:00Z
const std::string january = "WibuKey-1-2024.csv";
const std::string february = "WibuKey-2-2024.csv";
const std::string status = "wibukey.status";

using ZarvelTest::CsvCase;

// The CSV rows of manyEntries.
std::string manyEntriesRows(int boxes) {
    std::string rows;
    for (int box = 0; box < boxes; ++box)
        for (int entry = 0; entry < 10; ++entry) {
            const std::string values = std::to_string(entry) + ",standard_firmcode_usercode," +
                                       std::to_string(box) + "," + std::to_string(entry) + ",,,,\n";
            if (entry > 0)
                rows += std::string(13, ',') + values;
            else
                rows += (box == 0 ? hostKey() + "," : std::string(9, ',')) + std::to_string(jan15) +
                        ",USB,1-" + std::to_string(box) + ",2," + values;
        }
    return rows;
}

// A dump of the converter's edge cases: no driver line (a runtime that gives only the dll
// line), a box without entries, an entry that is only a further field, an expiration
// date "<expired>; " as the dumper prints it (read as a date of three empty parts), one
// "<expired>;" stored without the blank, a date whose month loses its leading zero while
// the day keeps it, and a limit entry as the last field.
const std::string edgeCases = "# dll=Version 6.30 of 2023-Nov-07 (Build 3045)\n"
                              "port=USB; serial=3-55001; hardware_version=7; \n"
                              "port=USB; serial=3-55002; hardware_version=7; additional_data[3]=5-6; \n"
                              "standard_firmcode_usercode[0]=1001:1; expiration_date[0]=<expired>; \n"
                              "standard_firmcode_usercode[2]=1001:3; expiration_date[2]=<expired>;\n"
                              "standard_firmcode_usercode[4]=1001:5; expiration_date[4]=05.01.2015; \n"
                              "standard_firmcode_usercode[1]=1001:2; additional_limit_entry[1]=25; \n"
                              "#\n# exitcode=0\n";
const std::string edgeCaseRows = "hostA,Linux 6.1,+01:00,6.30,2023-11-07,3045,,,," + std::to_string(jan15) +
                                 ",USB,3-55002,7,3,additional_data,5,-6,,,,\n" + std::string(13, ',') +
                                 "0,standard_firmcode_usercode,1001,1,,,,--\n" + std::string(13, ',') +
                                 "2,standard_firmcode_usercode,1001,3,,,,expired\n" + std::string(13, ',') +
                                 "4,standard_firmcode_usercode,1001,5,,,,2015-1-05\n" + std::string(13, ',') +
                                 "1,standard_firmcode_usercode,1001,2,,,25,\n";

std::vector<CsvCase> csvCases() {
    const std::string keyA = hostKey() + "\n";
    return {
        {"one dump of two boxes",
         {{twoBoxes, dumpAt(jan15), ""}},
         {},
         {{january, csvHeader + twoBoxesRows(false, jan15)}, {status, keyA}}},
        {"second file of the same host leaves the host columns out",
         {{twoBoxes, dumpAt(jan15), ""}, {twoBoxes, dumpAt(jan15 + 300), ""}},
         {},
         {{january, csvHeader + twoBoxesRows(false, jan15) + twoBoxesRows(true, jan15 + 300)},
          {status, keyA}}},
        {"status file of the same host from the run before",
         {{twoBoxes, dumpAt(jan15), ""}},
         {{status, keyA}},
         {{january, csvHeader + twoBoxesRows(true, jan15)}, {status, keyA}}},
        {"status file of another host",
         {{twoBoxes, dumpAt(jan15), ""}},
         {{status, hostKey("hostB") + "\n"}},
         {{january, csvHeader + twoBoxesRows(false, jan15)}, {status, keyA}}},
        {"rows of another month go to another file, which starts with the header",
         {{twoBoxes, dumpAt(jan31), ""}, {twoBoxes, dumpAt(feb01), ""}},
         {},
         {{january, csvHeader + twoBoxesRows(false, jan31)},
          {february, csvHeader + twoBoxesRows(true, feb01)},
          {status, keyA}}},
        {"existing file of the month is appended to without a second header",
         {{twoBoxes, dumpAt(jan15), ""}},
         {{january, csvHeader + "earlier,row\n"}},
         {{january, csvHeader + "earlier,row\n" + twoBoxesRows(false, jan15)}, {status, keyA}}},
        {"files sorted by host, then by time, whatever their names",
         {{twoBoxes, dumpAt(jan15, "hostB"), "a.data"},
          {twoBoxes, dumpAt(jan15 + 300), "b.data"},
          {twoBoxes, dumpAt(jan15), "c.data"}},
         {},
         {{january, csvHeader + twoBoxesRows(false, jan15) + twoBoxesRows(true, jan15 + 300) +
                        twoBoxesRows(false, jan15, "hostB")},
          {status, hostKey("hostB") + "\n"}}},
        {"file without rows does not change the host that later rows leave out",
         {{twoBoxes, dumpAt(jan15), ""},
          {noBoxes, dumpAt(jan15, "hostB"), ""},
          {twoBoxes, dumpAt(jan15 + 300, "hostB"), ""}},
         {},
         {{january, csvHeader + twoBoxesRows(false, jan15) + twoBoxesRows(false, jan15 + 300, "hostB")},
          {status, hostKey("hostB") + "\n"}}},
        {"no rows at all consume the status of the run before",
         {{noBoxes, dumpAt(jan15), ""}},
         {{status, keyA}},
         {}},
        {"converter edge cases",
         {{edgeCases, dumpAt(jan15), ""}},
         {},
         {{january, csvHeader + edgeCaseRows}, {status, "hostA,Linux 6.1,+01:00,6.30,2023-11-07,3045,,,\n"}}},
        {"a thousand rows, an exact multiple of the batch size",
         {{manyEntries(100), dumpAt(jan15), ""}},
         {},
         {{january, csvHeader + manyEntriesRows(100)}, {status, keyA}}},
        {"two thousand five hundred rows",
         {{manyEntries(250), dumpAt(jan15), ""}},
         {},
         {{january, csvHeader + manyEntriesRows(250)}, {status, keyA}}},
    };
}

class CsvOutput : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvOutput, WritesTheFilesByteForByte) {
    Sandbox sandbox;
    ZarvelTest::runCsvCase(sandbox, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Moltrap, CsvOutput, testing::ValuesIn(csvCases()), caseName<CsvCase>);

// Two runs in a row: the second run appends to the month's file and, through the status
// file, leaves out the host columns of its first row.
TEST(CsvRuns, TwoRunsInARowCarryTheStatusFileOver) {
    Sandbox sandbox;
    sandbox.addDump(twoBoxes, dumpAt(jan15));
    ZarvelTest::ProcessResult result = sandbox.convert("csv", {"--srcfilehandling", "delete"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(sandbox.names(sandbox.sourceDir()).empty());

    sandbox.addDump(twoBoxes, dumpAt(jan15 + 300));
    result = sandbox.convert("csv", {"--srcfilehandling", "delete"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(sandbox.names(sandbox.sourceDir()).empty());
    EXPECT_EQ(ZarvelTest::readFile(sandbox.targetDir() + "/" + january),
              csvHeader + twoBoxesRows(false, jan15) + twoBoxesRows(true, jan15 + 300));
    EXPECT_EQ(ZarvelTest::readFile(sandbox.targetDir() + "/" + status), hostKey() + "\n");
}

// Without "trgdir" the files go to "temp/Moltrap" in the start-up log directory (which the
// CSV output expects to exist).
TEST(CsvRuns, DefaultTargetIsBelowTheStartupLogDirectory) {
    Sandbox sandbox;
    sandbox.addDump(twoBoxes, dumpAt(jan15));
    const std::string target = sandbox.path("logs/temp/Moltrap");
    ASSERT_EQ(mkdir(sandbox.path("logs/temp").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    const ZarvelTest::ProcessResult result =
        sandbox.run({"--srcdir", sandbox.sourceDir(), "--format", "csv"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(sandbox.names(target), (std::vector<std::string>{january, status}));
    EXPECT_EQ(ZarvelTest::readFile(target + "/" + january), csvHeader + twoBoxesRows(false, jan15));
}

// A raw data log cut off right after its last box line (no empty line, no signature line):
// the box collected when the data ends is still converted.
TEST(CsvRuns, BoxAtTheEndOfTheDataIsConverted) {
    Sandbox sandbox;
    const std::string path = sandbox.addDump(twoBoxes, dumpAt(jan15));
    const std::string text = ZarvelTest::readFile(path);
    const std::size_t end = text.rfind("# exitcode=0\n");
    ASSERT_NE(end, std::string::npos);
    ZarvelTest::writeFile(path, text.substr(0, end + 13));

    const ZarvelTest::ProcessResult result = sandbox.convert("csv");
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(ZarvelTest::readFile(sandbox.targetDir() + "/" + january),
              csvHeader + twoBoxesRows(false, jan15));
}

} // namespace
} // namespace MoltrapTest
