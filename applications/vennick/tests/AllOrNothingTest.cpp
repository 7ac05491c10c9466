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

// The loops over every step of a run, each in this many shares (tests of their own).
const int stepShares = 2;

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
class KilledRun : public testing::TestWithParam<ZarvelTest::SharedCase<FailurePoint>> {};

TEST_P(KilledRun, RerunLeavesWhatOneCleanRunLeaves) {
    const FailurePoint& c = GetParam().base;
    const ZarvelTest::PollParserStage stage("vennick", "vector-dump", c.scenario);
    ZarvelTest::expectKilledRunsCompleted(
        stage, ZarvelTest::cleanOutcome("vennick", "vector-dump", c.name, c.scenario), GetParam().share);
}

INSTANTIATE_TEST_SUITE_P(Vennick, KilledRun,
                         testing::ValuesIn(ZarvelTest::inStepShares(
                             std::vector<FailurePoint>{{"csv", threeHosts("csv")}}, stepShares)),
                         caseName<ZarvelTest::SharedCase<FailurePoint>>);

// Each file step of a run made to fail as a full disk would fail it, then a clean rerun:
// exit code 2 with the file and the reason, and what one clean run leaves.
class FailedStep : public testing::TestWithParam<ZarvelTest::SharedCase<FailurePoint>> {};

TEST_P(FailedStep, ReportsTheReasonAndTheRerunLeavesWhatOneCleanRunLeaves) {
    const FailurePoint& c = GetParam().base;
    const ZarvelTest::PollParserStage stage("vennick", "vector-dump", c.scenario);
    ZarvelTest::expectEachFailedStepUndone(
        stage, ZarvelTest::cleanOutcome("vennick", "vector-dump", c.name, c.scenario), GetParam().share);
}

INSTANTIATE_TEST_SUITE_P(
    Vennick, FailedStep,
    testing::ValuesIn(ZarvelTest::inStepShares(std::vector<FailurePoint>{{"csv", threeHosts("csv")},
                                                                         {"data logs", threeHosts("zarvel")}},
                                               stepShares)),
    caseName<ZarvelTest::SharedCase<FailurePoint>>);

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
class KilledDataLogRun : public testing::TestWithParam<ZarvelTest::SharedCase<FailurePoint>> {};

TEST_P(KilledDataLogRun, NeverPublishesAPartWrittenDataLog) {
    const FailurePoint& c = GetParam().base;
    const ZarvelTest::PollParserStage stage("vennick", "vector-dump", c.scenario);
    ZarvelTest::expectNoPartWrittenDataLog(
        stage, ZarvelTest::cleanOutcome("vennick", "vector-dump", c.name, c.scenario), GetParam().share);
}

INSTANTIATE_TEST_SUITE_P(Vennick, KilledDataLogRun,
                         testing::ValuesIn(ZarvelTest::inStepShares(
                             std::vector<FailurePoint>{{"data logs", threeHosts("zarvel")}}, stepShares)),
                         caseName<ZarvelTest::SharedCase<FailurePoint>>);

} // namespace
} // namespace VennickTest
