// The entries that mark a run's steps in vennick's log file, with the info level asked for on
// the command line.

#include "FileContents.h"
#include "LogEntries.h"
#include "VectorFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace VennickTest {
namespace {

// Both texts are compared with whole entries, so a new wording in the log must be repeated here.
// The first test needs both to appear, which keeps the second test's count of zero from passing on
// an outdated text.
const std::string started = "Vennick::parse: Collecting data started.";
const std::string done = "Vennick::parse: Done collecting data.";

// The info entries of the application's own module.
std::vector<std::string> mainInfoEntries(const Sandbox& sandbox) {
    return ZarvelTest::loggedTexts(sandbox.path("logs/Vennick.log"), "info    ", "main");
}

TEST(RunLog, TheConversionOfTheSourceFilesIsMarkedBetweenConfigurationAndOutput) {
    Sandbox sandbox;
    sandbox.addDump(dump(device("000001-000001", {"L1 (0x001)"})), dumpAt(jan15));
    const ZarvelTest::ProcessResult result =
        sandbox.convert("csv", {"--srcfilehandling", "leave", "--debug", "info"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::vector<std::string> entries = mainInfoEntries(sandbox);
    const std::vector<std::string> around = {"Vennick::getConfiguration: Got \"csv\" output format.", started,
                                             done, "Vennick::loadStatusFile: Loading status file..."};
    // The four entries must stand directly after one another in this order: another info entry of
    // the module between them makes the search return the end. Entries before or after the four do
    // not matter.
    const auto at = std::search(entries.begin(), entries.end(), around.begin(), around.end());
    EXPECT_NE(at, entries.end()) << testing::PrintToString(entries);
}

TEST(RunLog, AFailedConversionIsNotMarkedDone) {
    Sandbox sandbox;
    // Written straight into the source directory, without the raw data log that addDump puts
    // around a dump.
    ZarvelTest::writeFile(sandbox.path("src/plain.data"), "# dll=8.2.46\n");
    const ZarvelTest::ProcessResult result =
        sandbox.convert("csv", {"--srcfilehandling", "leave", "--debug", "info"});
    ASSERT_EQ(result.exitCode, 2) << result.out << result.err;
    const std::vector<std::string> entries = mainInfoEntries(sandbox);
    // The one start entry shows that the run reached the conversion, so the absent done entry is
    // not due to an earlier stop.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), started), 1) << testing::PrintToString(entries);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), done), 0) << testing::PrintToString(entries);
}

} // namespace
} // namespace VennickTest
