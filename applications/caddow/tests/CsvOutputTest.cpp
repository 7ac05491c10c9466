// CSV output end to end: raw CodeMeter dumps in, the exact bytes of the monthly CSV files
// and of the status file out.

#include "CodeMeterFixtures.h"
#include "FileContents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace CaddowTest {
namespace {

const long long jan31 = 1706743800; // 2024-01-31T23:30:00Z
const long long feb01 = 1706747400; // 2024-02-01T00:30:00Z
const std::string january = "CodeMeter-1-2024.csv";
const std::string february = "CodeMeter-2-2024.csv";
const std::string status = "codemeter.status";

using ZarvelTest::CsvCase;

// A firm without products between two firms, a container without firms, and a second
// container of the same host.
const std::string firmWithoutProducts = dump("serial=3-1; hardware_version=1.0;\n"
                                             "FC=10; firmname=No Products;\n"
                                             "FC=20; firmname=With Product;\n"
                                             "PC=21; used=0; total=1; ProductItemText=P\n"
                                             "serial=3-2; hardware_version=1.0;\n"
                                             "serial=3-3; hardware_version=1.0;\n"
                                             "FC=30; firmname=Third;\n"
                                             "PC=31; used=0; total=2; ProductItemText=Q\n");
const std::string firmWithoutProductsRows = hostKey() + "," + std::to_string(jan15) +
                                            ",3-1,1.0,10,No Products,,,,\n" + std::string(9, ',') +
                                            "20,With Product,21,P,1,0\n" + std::string(6, ',') +
                                            std::to_string(jan15) + ",3-3,1.0,30,Third,31,Q,2,0\n";

// Values with blanks around them lose them; a value with a comma or a quote is quoted; an
// item text of two parts gives the second part's row first; a firm code running straight
// into its product keeps the product; an empty total stays empty in CSV.
const std::string valueEdges = dump("serial= 3-7 ; hardware_version=1.5 ;\n"
                                    "FC=7; firmname= Firm, Inc. ;\n"
                                    "PC=71; used= 1; total=2 ; ProductItemText=A >= 1.0/B \"x\" >= 2.0 \n"
                                    "FC=8; PC=81; used=0; total=; \n"
                                    "FC=9; PC=91; used=0; total=3; ProductItemText=C\n");
const std::string valueEdgesRows = hostKey() + "," + std::to_string(jan15) +
                                   ",3-7,1.5,7,\"Firm, Inc.\",71,\"B \"\"x\"\"\",2,1\n" +
                                   std::string(11, ',') + "71,A,2,1\n" + std::string(9, ',') + "8,,81,,,0\n" +
                                   std::string(9, ',') + "9,,91,C,3,0\n";

// One product whose item text has `rows` parts: as many rows from one product line.
std::string manyParts(int rows) {
    std::string text;
    for (int n = 0; n < rows; ++n)
        text += (n ? "/P" : "P") + std::to_string(n);
    return dump(
        "serial=3-9; hardware_version=1.0;\nFC=5; firmname=F;\nPC=6; used=0; total=1; ProductItemText=" +
        text + "\n");
}
std::string manyPartsRows(int rows) {
    // The last part stays on the product, the parts before it follow in order.
    std::string lines =
        hostKey() + "," + std::to_string(jan15) + ",3-9,1.0,5,F,6,P" + std::to_string(rows - 1) + ",1,0\n";
    for (int n = 0; n + 1 < rows; ++n)
        lines += std::string(11, ',') + "6,P" + std::to_string(n) + ",1,0\n";
    return lines;
}

std::vector<CsvCase> csvCases() {
    const std::string keyA = hostKey() + "\n";
    const std::string keyB = hostKey("hostB") + "\n";
    return {
        {"elision of host, container and firm columns",
         {{twoContainers, dumpAt(jan15)}},
         {},
         {{january, csvHeader + twoContainersRows(false, jan15)}, {status, keyA}}},
        {"second file of the same host leaves the host columns out",
         {{twoContainers, dumpAt(jan15)}, {twoContainers, dumpAt(jan15 + 300)}},
         {},
         {{january, csvHeader + twoContainersRows(false, jan15) + twoContainersRows(true, jan15 + 300)},
          {status, keyA}}},
        {"a firm without products and a container without firms",
         {{firmWithoutProducts, dumpAt(jan15)}},
         {},
         {{january, csvHeader + firmWithoutProductsRows}, {status, keyA}}},
        {"trimmed, quoted and mended values",
         {{valueEdges, dumpAt(jan15)}},
         {},
         {{january, csvHeader + valueEdgesRows}, {status, keyA}}},
        {"status file of the same host from the run before",
         {{twoContainers, dumpAt(jan15)}},
         {{status, keyA}},
         {{january, csvHeader + twoContainersRows(true, jan15)}, {status, keyA}}},
        {"two hosts in two months",
         {{twoContainers, dumpAt(feb01, "hostB")}, {twoContainers, dumpAt(jan31)}},
         {{january, csvHeader + "earlier,row\n"}},
         {{january, csvHeader + "earlier,row\n" + twoContainersRows(false, jan31)},
          {february, csvHeader + twoContainersRows(false, feb01, "hostB")},
          {status, keyB}}},
        {"a file without rows does not change the host that later rows leave out",
         {{twoContainers, dumpAt(jan15)},
          {noContainers, dumpAt(jan15, "hostB")},
          {twoContainers, dumpAt(jan15 + 300, "hostB")}},
         {},
         {{january,
           csvHeader + twoContainersRows(false, jan15) + twoContainersRows(false, jan15 + 300, "hostB")},
          {status, keyB}}},
        {"a machine without containers consumes the status of the run before",
         {{noContainers, dumpAt(jan15)}},
         {{status, keyA}},
         {}},
        {"a thousand rows, an exact multiple of the batch size",
         {{manyParts(1000), dumpAt(jan15)}},
         {},
         {{january, csvHeader + manyPartsRows(1000)}, {status, keyA}}},
    };
}

class CsvOutput : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvOutput, WritesTheFilesByteForByte) {
    Sandbox sandbox;
    ZarvelTest::runCsvCase(sandbox, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Caddow, CsvOutput, testing::ValuesIn(csvCases()), caseName<CsvCase>);

// Two runs in a row: the second appends to the month's file and, through the status file,
// leaves out the host columns of its first row; any format but "zarvel" is CSV.
TEST(CsvRuns, TwoRunsCarryTheStatusFileOver) {
    Sandbox sandbox;
    sandbox.addDump(twoContainers, dumpAt(jan15));
    ZarvelTest::ProcessResult result = sandbox.convert("csv", {"--srcfilehandling", "delete"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(sandbox.names(sandbox.sourceDir()).empty());

    sandbox.addDump(twoContainers, dumpAt(jan15 + 300));
    result = sandbox.run({"--srcdir", sandbox.sourceDir(), "--trgdir", sandbox.targetDir()});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(ZarvelTest::readFile(sandbox.targetDir() + "/" + january),
              csvHeader + twoContainersRows(false, jan15) + twoContainersRows(true, jan15 + 300));
    EXPECT_EQ(ZarvelTest::readFile(sandbox.targetDir() + "/" + status), hostKey() + "\n");
}

} // namespace
} // namespace CaddowTest
