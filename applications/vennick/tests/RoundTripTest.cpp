// The whole chain once: the stand-in Vector XL driver library serves a machine, vintrey
// prints its dump, zarvel-rawlog wraps the dump as a raw data log (as the collection service
// does), and vennick turns it into CSV rows and into a signed data log.

#include "FileContents.h"
#include "VectorFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace VennickTest {
namespace {

// A two-channel device with two licences, a virtual channel, and a device whose licence
// query fails (its line is cut by the error and gives no row).
const char* const machine =
    "dll 8.2.46\n"
    "channel Device Channel 1\n  type 55\n  article 7112\n  serial 15000\n"
    "  driver 8.2.40\n  license 33 Example\n  license 5 Second (old)\n"
    "channel Device Channel 2\n  type 55\n  number 1\n  article 7112\n  serial 15000\n"
    "  driver 8.2.40\n"
    "channel Virtual Channel 1\n  type 1\n"
    "channel Bus Interface 1\n  type 57\n  article 7115\n  serial 2\n  driver 9.0.1\n"
    "  fail license 12\n";

TEST(RoundTrip, LibraryToVintreyToRawDataLogToVennick) {
    Sandbox sandbox;
    ZarvelTest::writeFile(sandbox.path("machine.txt"), machine);
    ZarvelTest::Environment dumper = sandbox.environment();
    dumper.set["ZARVEL_SIM_VECTOR"] = sandbox.path("machine.txt");
    const ZarvelTest::ProcessResult dumped = runChecked({ZarvelTest::programPath("vintrey")}, dumper, 12);
    ASSERT_EQ(dumped.out.compare(0, 26, "# dll=8.2.46\n# channels=4\n"), 0) << dumped.out;
    sandbox.addDump(dumped.out, DumpMeta(), "vintrey.data");

    const ZarvelTest::ProcessResult result = sandbox.convert("csv", {"--srcfilehandling", "leave"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    // Licences in index order; "Second (old)" splits at its first parentheses.
    EXPECT_EQ(ZarvelTest::readFile(sandbox.targetDir() + "/Vector-1-2024.csv"),
              csvHeader + mainValues() + std::to_string(jan15) +
                  ",007112-015000,55,Device Channel 1,8.2.40,2,Second,old\n" + std::string(12, ',') +
                  "Example,0x021\n");
    EXPECT_EQ(ZarvelTest::readFile(sandbox.targetDir() + "/vector.status"),
              "hostA,example.net,Linux 6.1,+01:00,8.2.46,4");

    const std::string dataLogs = sandbox.path("datalogs");
    ASSERT_NO_FATAL_FAILURE(sandbox.convertRenaming(dataLogs, {"vintrey.parsed"}));
    const std::string lead = metaTime(jan15) + "|vector|007112-015000|55|Device Channel 1|8.2.40|2|";
    expectDataLogs(sandbox, dataLogs,
                   {{{{"source.host", "hostA"}, {"source.dllversion", "8.2.46"}},
                     {lead + "Second|old", lead + "Example|0x021"}}});
}

} // namespace
} // namespace VennickTest
