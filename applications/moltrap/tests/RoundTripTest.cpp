// The whole chain once: the stand-in WibuKey runtime serves a machine, wexlo prints its
// dump, zarvel-rawlog wraps the dump as a raw data log (as the collection service does),
// and moltrap turns it into CSV rows and into a signed data log.

#include "DataLogCheck.h"
#include "FileContents.h"
#include "MoltrapSandbox.h"
#include "WibuKeyFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace MoltrapTest {
namespace {

// The low byte of an entry's first number comes out as its usage ID: 0x4101 gives 1. The
// expiration date packs year, month and day, so 0x07E90C1F splits into 0x07E9, 0x0C and 0x1F,
// which is 2025-12-31. Box 3-55002 has no entries and COM1 has no box, so neither may add a row.
const char* const machine = "dll Version 6.30 of 2023-Nov-07 (Build 3045)\n"
                            "driver Version 6.31 of 2024-Jan-09 (Build 3046)\n"
                            "port USB\n"
                            "box 3-55001 7\n"
                            "entry 0x0100 1001 1 0 0\n"
                            "entry 0x4101 1001 2 0x07E90C1F 0\n"
                            "entry 0x2302 0 0 99 100\n"
                            "box 3-55002 7\n"
                            "port COM1\n";

TEST(RoundTrip, RuntimeToWexloToRawDataLogToMoltrap) {
    Sandbox sandbox;
    ZarvelTest::writeFile(sandbox.path("machine.txt"), machine);
    ZarvelTest::Environment dumper = sandbox.environment();
    dumper.set["ZARVEL_SIM_WIBUKEY"] = sandbox.path("machine.txt");
    const ZarvelTest::ProcessResult dumped = runChecked({ZarvelTest::programPath("wexlo")}, dumper);
    ASSERT_EQ(dumped.out.compare(0, 7, "# dll=V"), 0) << dumped.out;
    const std::string raw = sandbox.addDump(dumped.out, DumpMeta(), "wexlo.data");

    // This run has to leave wexlo.data in place, because the renaming run below converts the same
    // file.
    const ZarvelTest::ProcessResult result = sandbox.convert("csv");
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    // A further row of the same box leaves out nine host columns and four box columns: 9 + 4 = 13
    // commas.
    const std::string sameBox(13, ',');
    EXPECT_EQ(ZarvelTest::readFile(sandbox.targetDir() + "/WibuKey-1-2024.csv"),
              csvHeader + hostKey() + ",1705312800,USB,3-55001,7,0,standard_firmcode_usercode,1001,1,,,,\n" +
                  sameBox + "1,standard_firmcode_usercode,1001,2,,,,2025-12-31\n" + sameBox +
                  "2,userdata,100,99,100,99,,\n");

    const std::string dataLogs = sandbox.path("datalogs");
    // A fatal failure inside the helper only returns from the helper; the macro makes it end this
    // test too.
    ASSERT_NO_FATAL_FAILURE(sandbox.convertRenaming(dataLogs, {"wexlo.parsed"}));
    // Data-log rows repeat the time and the box, where the CSV leaves them blank.
    const std::string box = ZarvelTest::metaTime(jan15) + "|wibukey|USB|3-55001|7|";
    ZarvelTest::expectDataLogs(
        sandbox, dataLogs, "Zarvel-Moltrap", dataLogColumns,
        {{{{"source.host", "hostA"}, {"source.buildversion", "6.30"}, {"source.driverbuild", "3046"}},
          {box + "0|standard_firmcode_usercode|1001|1||||",
           box + "1|standard_firmcode_usercode|1001|2||||2025-12-31", box + "2|userdata|100|99|100|99||"}}});
}

} // namespace
} // namespace MoltrapTest
