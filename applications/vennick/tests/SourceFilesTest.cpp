// The source files of a run end to end: left, deleted or renamed to ".parsed" only once all
// output is finished; left exactly as they were when anything fails before; and the exit
// codes of runs that stop before converting.

#include "VectorFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VennickTest {
namespace {

const std::string goodDump = dump(device("000001-000001", {"L1 (0x001)"}));

std::vector<ZarvelTest::SourceHandlingCase> handlingCases() {
    return ZarvelTest::sourceHandlingCases();
}

class SourceFileHandling : public testing::TestWithParam<ZarvelTest::SourceHandlingCase> {};

TEST_P(SourceFileHandling, HandlesEachConvertedFileAfterTheOutput) {
    Sandbox sandbox;
    ZarvelTest::runSourceHandlingCase(sandbox, GetParam(), goodDump);
}

INSTANTIATE_TEST_SUITE_P(Vennick, SourceFileHandling, testing::ValuesIn(handlingCases()),
                         caseName<ZarvelTest::SourceHandlingCase>);

// Runs that fail before their output is finished: exit code 2, and every source file is
// still there, byte for byte, although the handling asks for deletion. (A source that cannot
// be converted is skipped instead: the shared UnconvertibleSource suite.)
std::vector<ZarvelTest::FailedRunCase> failureCases() {
    return {
        {"csv target cannot be written", "csv", {{"a.data", ""}, {"b.data", ""}}, "300000", "file"},
        {"data-log target cannot be written", "zarvel", {{"a.data", ""}, {"b.data", ""}}, "300000", "file"},
        {"collection interval too short for a data log", "zarvel", {{"a.data", ""}, {"b.data", ""}}, "0"},
        {"status file cannot be read", "zarvel", {{"a.data", ""}}, "300000", "status dir"},
    };
}

class FailedRun : public testing::TestWithParam<ZarvelTest::FailedRunCase> {};

TEST_P(FailedRun, LosesNothing) {
    Sandbox sandbox;
    ZarvelTest::runFailedRunCase(sandbox, GetParam(), goodDump, {}, "vector.status");
    // Nothing finished in the target: no CSV file, no data log, no status file.
    for (const std::string& name : sandbox.names(sandbox.targetDir()))
        EXPECT_EQ(name, GetParam().target == "status dir" ? "vector.status" : "") << name;
}

INSTANTIATE_TEST_SUITE_P(Vennick, FailedRun, testing::ValuesIn(failureCases()),
                         caseName<ZarvelTest::FailedRunCase>);

// Runs that stop before converting end with exit code 2, write nothing and touch no source file.
std::vector<ZarvelTest::ExitCase> exitCases() {
    return {
        {"missing source directory",
         {"--srcdir", "{src}/missing", "--trgdir", "{out}", "--format", "csv", "--srcfilehandling", "delete"},
         2},
        {"pattern without match",
         {"--srcdir", "{src}", "--srcpattern", "*.raw", "--trgdir", "{out}", "--format", "zarvel",
          "--srcfilehandling", "delete"},
         2},
        {"missing format", {"--srcdir", "{src}", "--trgdir", "{out}", "--srcfilehandling", "delete"}, 2},
        {"missing source-file handling", {"--srcdir", "{src}", "--trgdir", "{out}", "--format", "csv"}, 2},
        {"bad source-file handling",
         {"--srcdir", "{src}", "--trgdir", "{out}", "--format", "csv", "--srcfilehandling", "shred"},
         2},
        {"unknown format",
         {"--srcdir", "{src}", "--trgdir", "{out}", "--format", "xml", "--srcfilehandling", "delete"},
         2},
    };
}

class ExitCodes : public testing::TestWithParam<ZarvelTest::ExitCase> {};

TEST_P(ExitCodes, EndsWithTheCode) {
    Sandbox sandbox;
    ZarvelTest::runExitCase(sandbox, GetParam(), goodDump);
}

INSTANTIATE_TEST_SUITE_P(Vennick, ExitCodes, testing::ValuesIn(exitCases()), caseName<ZarvelTest::ExitCase>);

} // namespace
} // namespace VennickTest
