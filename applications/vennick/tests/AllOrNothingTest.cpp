// A run publishes all of its output or none of it: a write beyond the file-size limit
// part-way through the CSV file (with "vector.status" to replace) or through a data log,
// and runs killed at their file steps, leave every file as it was; a rerun leaves exactly
// what one clean run leaves, with every source file handled once.

#include "PollParserStage.h"
#include "VectorFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VennickTest {
namespace {

using ZarvelTest::FailurePoint;
using ZarvelTest::Scenario;

// After an earlier run of hostA, files of hostA, hostB and hostC (one data log each, each
// with one licence more than the one before). hostC's main values go into the status file;
// a rerun that found them there already would not leave hostA's main values out of its
// first line.
Scenario threeHosts(const std::string& format) {
    return {format,
            {{dump(device("000001-000001", {"L1 (0x001)"})), dumpAt(jan15)}},
            {{dump(device("000001-000001", {"L1 (0x001)"})), dumpAt(jan15 + 300)},
             {dump(device("000002-000001", {"L1 (0x001)", "L2 (0x002)"})), dumpAt(jan15 + 600, "hostB")},
             {dump(device("000003-000001", {"L1 (0x001)", "L2 (0x002)", "L3 (0x003)"})),
              dumpAt(jan15 + 900, "hostC")}}};
}

class FailedWrite : public testing::TestWithParam<FailurePoint> {};

TEST_P(FailedWrite, LeavesEverythingAsItWasAndTheRerunCompletes) {
    ZarvelTest::expectFailurePointUndone("vennick", "vector-dump", GetParam(), "Vector-1-2024.csv",
                                         "vector.status");
}

INSTANTIATE_TEST_SUITE_P(Vennick, FailedWrite,
                         testing::Values(FailurePoint{"csv", threeHosts("csv")},
                                         FailurePoint{"data logs", threeHosts("zarvel")}),
                         caseName<FailurePoint>);

// A CSV run killed at a step, then a rerun: exactly what one clean run leaves, the status
// file included.
TEST(KilledRun, RerunLeavesWhatOneCleanRunLeaves) {
    const Scenario scenario = threeHosts("csv");
    const ZarvelTest::PollParserStage stage("vennick", "vector-dump", scenario);
    ZarvelTest::expectKilledRunsCompleted(
        stage, ZarvelTest::cleanOutcome("vennick", "vector-dump", "csv", scenario));
}

// Each file step of a run made to fail as a full disk would fail it, then a clean rerun:
// exit code 2 with the file and the reason, and what one clean run leaves.
class FailedStep : public testing::TestWithParam<FailurePoint> {};

TEST_P(FailedStep, ReportsTheReasonAndTheRerunLeavesWhatOneCleanRunLeaves) {
    const Scenario& scenario = GetParam().scenario;
    const ZarvelTest::PollParserStage stage("vennick", "vector-dump", scenario);
    ZarvelTest::expectEachFailedStepUndone(
        stage, ZarvelTest::cleanOutcome("vennick", "vector-dump", GetParam().name, scenario));
}

INSTANTIATE_TEST_SUITE_P(Vennick, FailedStep,
                         testing::Values(FailurePoint{"csv", threeHosts("csv")},
                                         FailurePoint{"data logs", threeHosts("zarvel")}),
                         caseName<FailurePoint>);

// A run killed with its journal left, then the next run with each step of its undoing or
// completing of that journal made to fail: exit code 2 with the reason, the journal left
// for the run after, and a clean rerun leaves what one clean run leaves.
class FailedRecoveryStep : public testing::TestWithParam<FailurePoint> {};

TEST_P(FailedRecoveryStep, OfAnUndoIsReportedAndTheRerunLeavesWhatOneCleanRunLeaves) {
    const Scenario& scenario = GetParam().scenario;
    const ZarvelTest::PollParserStage stage("vennick", "vector-dump", scenario);
    ZarvelTest::expectEachFailedRecoveryStepReported(
        stage, ZarvelTest::cleanOutcome("vennick", "vector-dump", GetParam().name, scenario), false);
}

TEST_P(FailedRecoveryStep, OfACompletionIsReportedAndTheRerunLeavesWhatOneCleanRunLeaves) {
    const Scenario& scenario = GetParam().scenario;
    const ZarvelTest::PollParserStage stage("vennick", "vector-dump", scenario);
    ZarvelTest::expectEachFailedRecoveryStepReported(
        stage, ZarvelTest::cleanOutcome("vennick", "vector-dump", GetParam().name, scenario), true);
}

INSTANTIATE_TEST_SUITE_P(Vennick, FailedRecoveryStep,
                         testing::Values(FailurePoint{"csv", threeHosts("csv")},
                                         FailurePoint{"data logs", threeHosts("zarvel")}),
                         caseName<FailurePoint>);

// Killed at every step, data-log writing included: no data log is ever published
// part-written, and the rerun leaves what one clean run leaves.
TEST(KilledDataLogRun, NeverPublishesAPartWrittenDataLog) {
    const Scenario scenario = threeHosts("zarvel");
    const ZarvelTest::PollParserStage stage("vennick", "vector-dump", scenario);
    ZarvelTest::expectNoPartWrittenDataLog(
        stage, ZarvelTest::cleanOutcome("vennick", "vector-dump", "data logs", scenario));
}

} // namespace
} // namespace VennickTest
