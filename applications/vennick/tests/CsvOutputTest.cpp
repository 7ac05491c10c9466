// CSV output end to end: raw Vector dumps in, the exact bytes of the monthly CSV files and
// of "vector.status" out.

#include "FileContents.h"
#include "VectorFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace VennickTest {
namespace {

// One hour apart, on either side of the month's end in UTC. The dumps carry the time zone +01:00,
// in which both times fall in February; the first is still expected in the January file, so the
// month is chosen by UTC and not by the host's zone.
const long long jan31 = 1706743800; // 2024-01-31T23:30:00Z
const long long feb01 = 1706747400; // 2024-02-01T00:30:00Z
// The month has no leading zero. The first nine characters, "Vector-1-", are reused below to build
// the name for January 2038.
const std::string january = "Vector-1-2024.csv";
const std::string february = "Vector-2-2024.csv";
const std::string status = "vector.status";
// The six main values joined by commas, with no comma and no line end after the last. A CSV line
// has one more comma there, before the usage values.
const std::string statusA = "hostA,example.net,Linux 6.1,+01:00,8.2.46,4";

// Six empty main values: a line that starts this way has the same host values as the line before
// or as the status file, and goes on with the time.
const std::string sixCommas(6, ',');
// Six empty main values and six empty usage values (time to channels), which leaves only the
// licence name and index: a further licence of the same device.
const std::string twelveCommas(12, ',');

// The usage values of a device of device() at a time, each followed by ",".
std::string usage(long long unixSeconds, const std::string& serial,
                  const std::string& name = "Device Channel 1") {
    // Values are joined as they are, without CSV quoting, so the case whose device name holds a
    // comma spells its line out instead of calling this.
    return std::to_string(unixSeconds) + "," + serial + ",55," + name + ",8.2.40,2,";
}

// The text with every line ended by CR LF.
std::string withCrLf(const std::string& text) {
    std::string crLf;
    // Expects text with LF ends only; a CR already there would be doubled.
    for (char ch : text)
        crLf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return crLf;
}

using ZarvelTest::CsvCase;

// Each case lists the dumps, the files present before the run and the files expected after it.
// Main values are left out by comparison with the last ones seen, not per CSV file: in the month
// change the February file starts with six commas, although its header is new. A file without
// devices writes no line, yet the next one of the same host still starts with six commas. A device
// without licences has its values cut back to the time, so the device after it starts clean.
std::vector<CsvCase> csvCases() {
    const std::string twoLicences = dump(device("000001-000002", {"L1 (0x001)", "L2 (0x002)"}));
    // The channels value is kept as text and never read as a number, so these 36 characters have
    // to reach both the CSV line and the status file unchanged.
    const std::string oddStatus =
        "hostA,example.net,Linux 6.1,+01:00,8.2.46,ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    return {
        {"two files of one host: full line, twelve commas, then six commas with the new time",
         {{twoLicences, dumpAt(jan15), "a.data"}, {twoLicences, dumpAt(jan15 + 300), "b.data"}},
         {},
         {{january, csvHeader + mainValues() + usage(jan15, "000001-000002") + "L1,0x001\n" + twelveCommas +
                        "L2,0x002\n" + sixCommas + usage(jan15 + 300, "000001-000002") + "L1,0x001\n" +
                        twelveCommas + "L2,0x002\n"},
          {status, statusA}}},
        {"a second device of the file begins with six commas",
         {{dump(device("000001-000001", {"L1 (0x001)"}) + device("000001-000002", {"L2 (0x002)"}, "Other")),
           dumpAt(jan15)}},
         {},
         {{january, csvHeader + mainValues() + usage(jan15, "000001-000001") + "L1,0x001\n" + sixCommas +
                        usage(jan15, "000001-000002", "Other") + "L2,0x002\n"},
          {status, statusA}}},
        {"a status file of the same main values, blanks around them, elides the first line",
         {{dump(device("000001-000001", {"L1 (0x001)"})), dumpAt(jan15)}},
         {{status, " hostA , example.net,Linux 6.1,+01:00,8.2.46 ,4"}},
         {{january, csvHeader + sixCommas + usage(jan15, "000001-000001") + "L1,0x001\n"},
          {status, statusA}}},
        {"a status file of another host is replaced",
         {{dump(device("000001-000001", {"L1 (0x001)"})), dumpAt(jan15)}},
         {{status, "hostZ,example.net,Linux 6.1,+01:00,8.2.46,4"}},
         {{january, csvHeader + mainValues() + usage(jan15, "000001-000001") + "L1,0x001\n"},
          {status, statusA}}},
        {"a device of no licence (\"<none>\") is a row",
         {{dump("serial=000001-000001; hardware_type=55; hardware_name=D; driver=8.2.40; channels=2; "
                "license=<none>; \n"),
           dumpAt(jan15)}},
         {},
         {{january,
           csvHeader + mainValues() + std::to_string(jan15) + ",000001-000001,55,D,8.2.40,2,<none>,<none>\n"},
          {status, statusA}}},
        {"devices without licence nodes write no line but the status file",
         {{dump(device("000001-000001", {})), dumpAt(jan15)}},
         {},
         {{status, statusA}}},
        {"a month change goes to the new month's file",
         {{dump(device("000001-000001", {"L1 (0x001)"})), dumpAt(jan31)},
          {dump(device("000001-000001", {"L1 (0x001)"})), dumpAt(feb01)}},
         {{january, csvHeader + "earlier line\n"}},
         {{january,
           csvHeader + "earlier line\n" + mainValues() + usage(jan31, "000001-000001") + "L1,0x001\n"},
          {february, csvHeader + sixCommas + usage(feb01, "000001-000001") + "L1,0x001\n"},
          {status, statusA}}},
        {"a device without licences between two others leaves their values alone",
         {{dump(device("000001-000001", {"L1 (0x001)"}) + device("000001-000002", {}, "Empty") +
                device("000001-000003", {"L3 (0x003)"})),
           dumpAt(jan15)}},
         {},
         {{january, csvHeader + mainValues() + usage(jan15, "000001-000001") + "L1,0x001\n" + sixCommas +
                        usage(jan15, "000001-000003") + "L3,0x003\n"},
          {status, statusA}}},
        {"a file without devices between two of the same host",
         {{twoLicences, dumpAt(jan15), "a.data"},
          {dump(""), dumpAt(jan15 + 300), "b.data"},
          {twoLicences, dumpAt(jan15 + 600), "c.data"}},
         {},
         {{january, csvHeader + mainValues() + usage(jan15, "000001-000002") + "L1,0x001\n" + twelveCommas +
                        "L2,0x002\n" + sixCommas + usage(jan15 + 600, "000001-000002") + "L1,0x001\n" +
                        twelveCommas + "L2,0x002\n"},
          {status, statusA}}},
        {"values with a comma or a quote are quoted",
         {{dump(device("000001-000001", {"Say \"hi\", all (0x001)"}, "Dev, 1")), dumpAt(jan15)}},
         {},
         {{january, csvHeader + mainValues() + std::to_string(jan15) +
                        ",000001-000001,55,\"Dev, 1\",8.2.40,2,\"Say \"\"hi\"\", all\",0x001\n"},
          {status, statusA}}},
        {"DLL lines whose first keyword has no '=': the pairs after it give the DLL values",
         {{"# dll: ok; channels=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789;\n# channelsdll=8.2.46\n" +
               device("000001-000001", {"L1 (0x001)"}) + "#\n# exitcode=0\n",
           dumpAt(jan15)}},
         {},
         {{january, csvHeader + oddStatus + "," + usage(jan15, "000001-000001") + "L1,0x001\n"},
          {status, oddStatus}}},
        {"a dump with CR LF line ends gives the values of one with LF, and matches the status file",
         {{withCrLf(dump(device("000001-000001", {"L1 (0x001)"}))), dumpAt(jan15), "a.data"},
          {withCrLf(dump(device("000001-000001", {"L1 (0x001)"}) + device("000001-000002", {"<none>"}))),
           dumpAt(jan15 + 300), "b.data"}},
         {{status, statusA}},
         {{january, csvHeader + sixCommas + usage(jan15, "000001-000001") + "L1,0x001\n" + sixCommas +
                        usage(jan15 + 300, "000001-000001") + "L1,0x001\n" + sixCommas +
                        usage(jan15 + 300, "000001-000002") + "<none>,<none>\n"},
          {status, statusA}}},
        {"a time after 2038-01-19 is written whole",
         {{dump(device("000001-000001", {"L1 (0x001)"})), dumpAt(2147483648LL)}},
         {},
         {{january.substr(0, 9) + "2038.csv",
           csvHeader + mainValues() + usage(2147483648LL, "000001-000001") + "L1,0x001\n"},
          {status, statusA}}},
    };
}

class CsvOutput : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvOutput, WritesTheMonthlyFilesAndTheStatusFile) {
    Sandbox sandbox;
    // With "leave" the run neither deletes nor renames the source dumps.
    ZarvelTest::runCsvCase(sandbox, GetParam(), {"--srcfilehandling", "leave"});
}

INSTANTIATE_TEST_SUITE_P(Vennick, CsvOutput, testing::ValuesIn(csvCases()), caseName<CsvCase>);

// Without "trgdir" the files go to "temp/Vennick" in the start-up log directory (which the
// run does not make), the status file inside it.
TEST(CsvRuns, WithoutTargetTheStatusFileIsInsideTheDefaultDirectory) {
    Sandbox sandbox;
    sandbox.addDump(dump(device("000001-000001", {"L1 (0x001)"})), dumpAt(jan15));
    // mkdir makes one level at a time, so the parent comes first.
    ASSERT_EQ(mkdir(sandbox.path("logs/temp").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(sandbox.path("logs/temp/Vennick").c_str(), 0755), 0);
    // Calls run() with the full list of options, so that no target directory is among them.
    const ZarvelTest::ProcessResult result =
        sandbox.run({"--srcdir", sandbox.sourceDir(), "--format", "csv", "--srcfilehandling", "leave"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    // The whole listing is compared, so a leftover temporary file would fail it too. The
    // parentheses around the vector keep the macro from splitting its arguments at the comma.
    EXPECT_EQ(sandbox.names(sandbox.path("logs/temp/Vennick")), (std::vector<std::string>{january, status}));
    EXPECT_EQ(ZarvelTest::readFile(sandbox.path("logs/temp/Vennick/") + status), statusA);
}

// The status file is replaced, never written through a link at its name.
TEST(CsvRuns, TheStatusFileReplacesALinkAtItsName) {
    Sandbox sandbox;
    sandbox.addDump(dump(device("000001-000001", {"L1 (0x001)"})), dumpAt(jan15));
    // The link's target holds exactly the main values of the dump. Were the link followed, the run
    // would find a valid status file and succeed with a shortened first line, so the exit code
    // below tells the two apart.
    ZarvelTest::writeFile(sandbox.path("elsewhere"), "hostA,example.net,Linux 6.1,+01:00,8.2.46,4");
    ASSERT_EQ(symlink(sandbox.path("elsewhere").c_str(), (sandbox.targetDir() + "/" + status).c_str()), 0);
    // A link is not read either: the run fails before any output, naming the status file
    // and why, and the link's target stays as it is.
    ZarvelTest::ProcessResult result = sandbox.convert("csv", {"--srcfilehandling", "leave"});
    EXPECT_EQ(result.exitCode, 2);
    // The link itself is the only entry: no CSV file was published before the failure.
    EXPECT_EQ(sandbox.names(sandbox.targetDir()), std::vector<std::string>{status});
    EXPECT_EQ(ZarvelTest::readFile(sandbox.path("elsewhere")), "hostA,example.net,Linux 6.1,+01:00,8.2.46,4");
    std::string log;
    // The logs are joined, so the check does not depend on the name of the log file.
    for (const std::string& name : sandbox.names(sandbox.path("logs")))
        log += ZarvelTest::readFile(sandbox.path("logs/" + name));
    // Stops before the reason, whose wording comes from elsewhere; the check covers the message
    // and the path only.
    const std::string said =
        "Could not read the status file \"" + sandbox.targetDir() + "/" + status + "\": ";
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_NE(result.err.find(said), std::string::npos) << result.err;

    // Second half: the status name is free again, and a link now waits at the same name with
    // ".tmp" added. The dump is still in the source directory for this run to convert.
    ASSERT_EQ(unlink((sandbox.targetDir() + "/" + status).c_str()), 0);
    // The old text equalled what a run writes as status, so a write to this file would have gone
    // unnoticed; "kept" makes it show.
    ZarvelTest::writeFile(sandbox.path("elsewhere"), "kept");
    ASSERT_EQ(mkdir(sandbox.path("dir").c_str(), 0755), 0);
    // The link points to a file that does not exist. Opening it for writing in the ordinary way
    // would create "x" in the otherwise empty directory, which is what the listing below looks
    // for.
    ASSERT_EQ(symlink(sandbox.path("dir/x").c_str(), (sandbox.targetDir() + "/" + status + ".tmp").c_str()),
              0);
    result = sandbox.convert("csv", {"--srcfilehandling", "leave"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    // The new status file has the full content in spite of the link, so the run did not merely
    // skip writing it.
    EXPECT_EQ(ZarvelTest::readFile(sandbox.targetDir() + "/" + status), statusA);
    EXPECT_EQ(sandbox.names(sandbox.path("dir")), std::vector<std::string>{});
    EXPECT_EQ(ZarvelTest::readFile(sandbox.path("elsewhere")), "kept");
}

} // namespace
} // namespace VennickTest
