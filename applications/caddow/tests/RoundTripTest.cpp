// The whole chain once: the stand-in CodeMeter runtime serves a machine, corbly prints its
// dump, zarvel-rawlog wraps the dump as a raw data log (as the collection service does),
// and caddow turns it into CSV rows and into a signed data log. The machine's second firm
// item does not exist, so corbly prints its firm code straight into its product line.

#include "CodeMeterFixtures.h"
#include "DataLogCheck.h"
#include "FileContents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace CaddowTest {
namespace {

const char* const machine = "version 7.60 5625 2023-11-14\n"
                            "container 3-2034567 2.3\n"
                            "firm 100001 0 2 Northwind Tools\n"
                            "product 11 1 0\n"
                            "data 0x400 Designer >= 7.0/Extras\n"
                            "firm 100002 0 2 Contoso Analytics\n"
                            "fail access 200\n"
                            "product 201 1 0\n"
                            "server 192.0.2.10\n"
                            "cluster 3-2034567 1 100002 201 0 3 5\n"
                            "cluster 3-2034567 2 100001 11 0 2 10\n"
                            "users 1\n";

TEST(RoundTrip, RuntimeToCorblyToRawDataLogToCaddow) {
    Sandbox sandbox;
    ZarvelTest::writeFile(sandbox.path("machine.txt"), machine);
    ZarvelTest::Environment collector = sandbox.environment();
    collector.set["ZARVEL_SIM_CODEMETER"] = sandbox.path("machine.txt");
    collector.set["ZARVEL_SIM_IPV4_ADDRESSES"] = "192.0.2.10";
    const ZarvelTest::ProcessResult dumped = runChecked({ZarvelTest::programPath("corbly")}, collector);
    ASSERT_EQ(dumped.out.compare(0, 13, "# codemeter=V"), 0) << dumped.out;
    sandbox.addDump(dumped.out, DumpMeta(), "corbly.data");

    const ZarvelTest::ProcessResult result = sandbox.convert("csv");
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err << "\ndump:\n" << dumped.out;
    const std::string key = "hostA,Linux 6.1,+01:00,5625,2023-11-14,7.60";
    EXPECT_EQ(ZarvelTest::readFile(sandbox.targetDir() + "/CodeMeter-1-2024.csv"),
              csvHeader + key + ",1705312800,3-2034567,2.3,100002,,201,,5,3\n" + std::string(9, ',') +
                  "100001,Northwind Tools,11,Extras,10,2\n" + std::string(11, ',') + "11,Designer,10,2\n")
        << "dump:\n"
        << dumped.out;

    const std::string dataLogs = sandbox.path("datalogs");
    ASSERT_NO_FATAL_FAILURE(sandbox.convertRenaming(dataLogs, {"corbly.parsed"}));
    const std::string time = metaTime(jan15) + "|codemeter|3-2034567|2.3|";
    ZarvelTest::expectDataLogs(
        sandbox, dataLogs, "Zarvel-Caddow", dataLogColumns,
        {{{{"source.host", "hostA"}, {"source.buildversion", "7.60"}, {"source.dateofbuild", "2023-11-14"}},
          {time + "|100002|201|||5|3", time + "Northwind Tools|100001|11|Extras||10|2",
           time + "Northwind Tools|100001|11|Designer|7.0|10|2"}}});
}

} // namespace
} // namespace CaddowTest
