// The failures that end vennick before its run or outside its run's log: each exits with
// its code and says what failed and why in one line on standard error (the cases are shared
// by the framework programs).

#include "FrameworkFailures.h"
#include "VectorFixtures.h"

#include <gtest/gtest.h>

namespace VennickTest {
namespace {

const ZarvelTest::FrameworkProgram vennick = {
    "vennick",
    "Vennick",
    {"--srcdir", "{root}/src", "--trgdir", "{root}/out", "--format", "csv", "--srcfilehandling", "leave"},
    0,
    "",
    true,
    true};

struct GoodRun : Sandbox {
    GoodRun() { addDump(dump(device("000001-000001", {"L1 (0x001)"}))); }
};

ZARVEL_FRAMEWORK_FAILURE_SUITE(Vennick, vennick, GoodRun);

// A required option that is missing ends the run with 2 and says so on standard error.
TEST(RequiredOption, MissingOneIsSaidOnStandardError) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--srcfilehandling", "leave"}, "Vennick: No format specified in the command line."},
        {{"--format", "csv"}, "Vennick: Invalid source file handling in the command line."},
    };
    for (const auto& [arguments, line] : cases) {
        SCOPED_TRACE(line);
        Sandbox sandbox;
        sandbox.addDump(dump(device("000001-000001", {"L1 (0x001)"})));
        std::vector<std::string> argv = {"--srcdir", sandbox.sourceDir(), "--trgdir", sandbox.targetDir()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const ZarvelTest::ProcessResult result = sandbox.run(argv);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, line + "\n");
    }
}

} // namespace
} // namespace VennickTest
