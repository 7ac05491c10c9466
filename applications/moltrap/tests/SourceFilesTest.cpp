// The source files of a run end to end: left, deleted or renamed to ".parsed" once the
// output is finished; left exactly as they were when anything fails before; and the exit
// codes of runs that find nothing to convert.

#include "MoltrapSandbox.h"
#include "WibuKeyFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MoltrapTest {
namespace {

// A raw data log whose version line has too few words: its conversion fails.
const std::string badVersion =
    "# dll=Version 6.30\n" + std::string("port=USB; serial=1-2; hardware_version=3; \n");

std::vector<ZarvelTest::SourceHandlingCase> handlingCases() {
    // Without "format" moltrap writes CSV and leaves the source files.
    std::vector<ZarvelTest::SourceHandlingCase> cases = ZarvelTest::sourceHandlingCases();
    cases.push_back({"handling without format leaves the files",
                     {"--srcfilehandling", "delete"},
                     {"a.data"},
                     {{"a.data", "a.data"}}});
    return cases;
}

class SourceFileHandling : public testing::TestWithParam<ZarvelTest::SourceHandlingCase> {};

TEST_P(SourceFileHandling, HandlesEachConvertedFileAfterTheOutput) {
    Sandbox sandbox;
    ZarvelTest::runSourceHandlingCase(sandbox, GetParam(), twoBoxes);
}

INSTANTIATE_TEST_SUITE_P(Moltrap, SourceFileHandling, testing::ValuesIn(handlingCases()),
                         caseName<ZarvelTest::SourceHandlingCase>);

// Runs that fail before their output is finished: exit code 2, and every source file is
// still there, byte for byte, although the handling asks for deletion. (A source that cannot
// be converted is skipped instead: the shared UnconvertibleSource suite.)
std::vector<ZarvelTest::FailedRunCase> failureCases() {
    return {
        {"csv target cannot be written", "csv", {{"a.data", ""}, {"b.data", ""}}, "300000", "file"},
        {"data-log target cannot be written", "zarvel", {{"a.data", ""}, {"b.data", ""}}, "300000", "file"},
        {"collection interval too short for a data log", "zarvel", {{"a.data", ""}, {"b.data", ""}}, "0"},
    };
}

class FailedRun : public testing::TestWithParam<ZarvelTest::FailedRunCase> {};

TEST_P(FailedRun, LosesNothing) {
    Sandbox sandbox;
    ZarvelTest::runFailedRunCase(sandbox, GetParam(), twoBoxes, {badVersion}, "wibukey.status");
    // Nothing finished in the target: no data log, no status file.
    ZarvelTest::expectNoFinishedOutput(sandbox, "wibukey.status");
}

INSTANTIATE_TEST_SUITE_P(Moltrap, FailedRun, testing::ValuesIn(failureCases()),
                         caseName<ZarvelTest::FailedRunCase>);

// Runs that find nothing to convert end with exit code 2 and write nothing.
std::vector<ZarvelTest::ExitCase> exitCases() {
    return {
        {"no source directory given",
         {"--trgdir", "{out}", "--format", "csv"},
         2,
         "",
         "Moltrap: No source directory given (option --srcdir)\n"},
        {"missing source directory",
         {"--srcdir", "{src}/missing", "--trgdir", "{out}", "--format", "csv"},
         2,
         ""},
        {"pattern without match",
         {"--srcdir", "{src}", "--srcpattern", "*.raw", "--trgdir", "{out}", "--format", "zarvel"},
         2,
         ""},
        // Errors of the command line go to standard error, never to standard output.
        {"unknown format",
         {"--srcdir", "{src}", "--trgdir", "{out}", "--format", "xml"},
         2,
         "",
         "Moltrap: cannot start: Invalid argument to 'format' option\n"},
        {"unknown option",
         {"--srcdir", "{src}", "--bogus"},
         2,
         "",
         "Moltrap: cannot start: Unknown option 'bogus'\n"},
        {"version", {"--version"}, 0, "Version="},
    };
}

class ExitCodes : public testing::TestWithParam<ZarvelTest::ExitCase> {};

TEST_P(ExitCodes, EndsWithTheCode) {
    Sandbox sandbox;
    ZarvelTest::runExitCase(sandbox, GetParam(), twoBoxes);
}

INSTANTIATE_TEST_SUITE_P(Moltrap, ExitCodes, testing::ValuesIn(exitCases()), caseName<ZarvelTest::ExitCase>);

// A source directory that holds no file at all.
TEST(ExitCodesEmpty, EmptySourceDirectoryEndsWithTwo) {
    Sandbox sandbox;
    const ZarvelTest::ProcessResult result = sandbox.convert("csv");
    EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
    EXPECT_TRUE(sandbox.names(sandbox.targetDir()).empty());
}

} // namespace
} // namespace MoltrapTest
