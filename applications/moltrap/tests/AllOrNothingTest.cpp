// A run publishes all of its output or none of it. Runs whose writes fail part-way (a
// file-size limit) and runs killed at each step of their file work, each followed by a
// rerun: the rerun must leave the target exactly as one clean run leaves it, with every
// source file handled once. And one run at a time: a second instance says so.

#include "MoltrapSandbox.h"
#include "PollParserStage.h"
#include "ProcessLock.h"
#include "WibuKeyFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace MoltrapTest {
namespace {

using ZarvelTest::expectSameOutcome;
using ZarvelTest::Outcome;
using ZarvelTest::ProcessResult;
using ZarvelTest::Scenario;
using ZarvelTest::ScopedVariable;

// moltrap's run over the scenario.
class Stage : public ZarvelTest::PollParserStage {
public:
    explicit Stage(const Scenario& scenario) : PollParserStage("moltrap", "wibukey-dump", scenario) {}
};

const Outcome& cleanOutcome(const std::string& name, const Scenario& scenario) {
    return ZarvelTest::cleanOutcome("moltrap", "wibukey-dump", name, scenario);
}

DumpMeta at(long long unixSeconds, const std::string& host) {
    return dumpAt(unixSeconds, host);
}

// CSV: 2500 rows in one month after an earlier run, written in batches of 1000; the last
// file is of another host, so the status file changes.
Scenario csvBatches() {
    Scenario scenario{"csv", {{twoBoxes, at(jan15, "hostA")}}, {}};
    for (int n = 1; n <= 5; ++n)
        scenario.dumps.push_back({manyEntries(50), at(jan15 + 300 * n, n == 5 ? "hostB" : "hostA")});
    return scenario;
}

// Data logs: three host groups of growing size in the hour of an earlier run's data log,
// so that they take the numbers after it.
Scenario dataLogGroups() {
    return {"zarvel",
            {{twoBoxes, at(jan15, "hostA")}},
            {{manyEntries(2), at(jan15 + 300, "hostA")},
             {manyEntries(6), at(jan15 + 600, "hostB")},
             {manyEntries(12), at(jan15 + 900, "hostC")}}};
}

// The byte ranges that the run under test writes, one per CSV batch (of 1000 lines) or
// data-log group, in the order they are written: a limit inside a range makes that batch
// or group fail.
std::vector<ZarvelTest::Part> writtenParts(const std::string& format, const Outcome& before,
                                           const Outcome& after) {
    if (format == "csv")
        return ZarvelTest::appendedParts(before, after, "WibuKey-1-2024.csv", 1000);
    return ZarvelTest::addedFileParts(before, after);
}

struct FailureCase {
    std::string name;
    std::string format;
    std::size_t part; // index of the batch or group that fails
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
    return out << c.name;
}

std::vector<FailureCase> failurePoints() {
    return {{"csv first batch", "csv", 0},          {"csv middle batch", "csv", 1},
            {"csv last batch", "csv", 2},           {"data log first group", "zarvel", 0},
            {"data log middle group", "zarvel", 1}, {"data log last group", "zarvel", 2}};
}

class FailedWrite : public testing::TestWithParam<FailureCase> {};

// A write beyond the file-size limit fails: the run reports it with exit code 2 and leaves
// every file as it was; a rerun with room leaves what one clean run leaves.
TEST_P(FailedWrite, LeavesEverythingAsItWasAndTheRerunCompletes) {
    const FailureCase& c = GetParam();
    const Scenario scenario = c.format == "csv" ? csvBatches() : dataLogGroups();
    const Outcome& clean = cleanOutcome(c.format, scenario);
    const Stage stage(scenario);
    const auto parts = writtenParts(c.format, stage.before(), clean);
    ASSERT_EQ(parts.size(), 3u);
    ZarvelTest::expectFailedWriteUndoneAndRerunComplete(stage, clean, parts[c.part]);
}

INSTANTIATE_TEST_SUITE_P(Moltrap, FailedWrite, testing::ValuesIn(failurePoints()), caseName<FailureCase>);

// The run is killed at its first steps (the journal begun), its last ones (commit,
// publication, source files) and at every fifth step between (the output written). The
// scenarios are small, but each has an output file larger than one write buffer, so that
// some kills cut a file part-way.
struct KillCase {
    std::string name;
    Scenario scenario;
};

std::ostream& operator<<(std::ostream& out, const KillCase& c) {
    return out << c.name;
}

// A dump of boxes with one entry each and long serials: wide rows, few write steps.
std::string wideRows(int boxes) {
    std::string lines;
    for (int box = 0; box < boxes; ++box)
        lines += "port=USB; serial=1-" + std::to_string(box) + std::string(300, '7') +
                 "; hardware_version=2; standard_firmcode_usercode[0]=" + std::to_string(box) + ":1; \n";
    return dump(lines);
}

std::vector<KillCase> killCases() {
    return {{"csv, two months",
             {"csv",
              {{twoBoxes, at(jan15, "hostA")}},
              {{wideRows(16), at(jan15 + 300, "hostA")}, {twoBoxes, at(1706747400, "hostB")}}}},
            {"data logs, a group over two hours",
             {"zarvel",
              {{twoBoxes, at(jan15, "hostA")}},
              {{wideRows(16), at(jan15 + 300, "hostA")},
               {twoBoxes, at(jan15 + 3900, "hostA")},
               {twoBoxes, at(jan15 + 600, "hostB")}}}}};
}

// The loops over every step of a run, each in this many shares (tests of their own).
const int stepShares = 2;

class KilledRun : public testing::TestWithParam<ZarvelTest::SharedCase<KillCase>> {};

// A run killed at a step, then a rerun: exactly what one clean run leaves.
TEST_P(KilledRun, RerunLeavesWhatOneCleanRunLeaves) {
    const KillCase& c = GetParam().base;
    const Outcome& clean = cleanOutcome(c.name, c.scenario);
    const Stage stage(c.scenario);
    ZarvelTest::expectKilledRunsCompleted(stage, clean, GetParam().share);
}

INSTANTIATE_TEST_SUITE_P(Moltrap, KilledRun,
                         testing::ValuesIn(ZarvelTest::inStepShares(killCases(), stepShares)),
                         caseName<ZarvelTest::SharedCase<KillCase>>);

class RepeatedKills : public testing::TestWithParam<KillCase> {};

// Runs killed one after the other, the later ones while they complete or undo what the
// one before left: the last rerun still leaves what one clean run leaves.
TEST_P(RepeatedKills, LeaveWhatOneCleanRunLeaves) {
    const KillCase& c = GetParam();
    const Outcome& clean = cleanOutcome(c.name, c.scenario);
    const Stage stage(c.scenario);
    const long long steps = stage.countSteps();
    const std::vector<std::vector<long long>> chains = {{steps / 3, 1, 2, 3},
                                                        {steps / 2, 5, 8},
                                                        {steps - 20, 13, 4},
                                                        {steps - 8, 21, 34},
                                                        {steps - 1, 9, 2, 55}};
    for (const std::vector<long long>& chain : chains) {
        SCOPED_TRACE("kills at steps " + testing::PrintToString(chain));
        stage.restore();
        for (long long step : chain)
            stage.run(step);
        stage.runToTheEnd();
        expectSameOutcome(stage.outcome(), clean);
    }
}

INSTANTIATE_TEST_SUITE_P(Moltrap, RepeatedKills, testing::ValuesIn(killCases()), caseName<KillCase>);

// Each file step of a run made to fail as a full disk would fail it, then a clean rerun:
// exit code 2 with the file and the reason, and what one clean run leaves.
class FailedStep : public testing::TestWithParam<ZarvelTest::SharedCase<KillCase>> {};

TEST_P(FailedStep, ReportsTheReasonAndTheRerunLeavesWhatOneCleanRunLeaves) {
    const KillCase& c = GetParam().base;
    const Outcome& clean = cleanOutcome(c.name, c.scenario);
    const Stage stage(c.scenario);
    ZarvelTest::expectEachFailedStepUndone(stage, clean, GetParam().share);
}

INSTANTIATE_TEST_SUITE_P(Moltrap, FailedStep,
                         testing::ValuesIn(ZarvelTest::inStepShares(killCases(), stepShares)),
                         caseName<ZarvelTest::SharedCase<KillCase>>);

// A run killed with its journal left, then the next run with each step of its undoing or
// completing of that journal made to fail: exit code 2 with the reason, the journal left
// for the run after, and a clean rerun leaves what one clean run leaves.
class FailedRecoveryStep : public testing::TestWithParam<KillCase> {};

TEST_P(FailedRecoveryStep, OfAnUndoIsReportedAndTheRerunLeavesWhatOneCleanRunLeaves) {
    const KillCase& c = GetParam();
    const Stage stage(c.scenario);
    ZarvelTest::expectEachFailedRecoveryStepReported(stage, cleanOutcome(c.name, c.scenario), false);
}

TEST_P(FailedRecoveryStep, OfACompletionIsReportedAndTheRerunLeavesWhatOneCleanRunLeaves) {
    const KillCase& c = GetParam();
    const Stage stage(c.scenario);
    ZarvelTest::expectEachFailedRecoveryStepReported(stage, cleanOutcome(c.name, c.scenario), true);
}

INSTANTIATE_TEST_SUITE_P(Moltrap, FailedRecoveryStep, testing::ValuesIn(killCases()), caseName<KillCase>);

// Killed at every step, data-log writing included: no data log is ever published
// part-written.
class KilledDataLogRun : public testing::TestWithParam<ZarvelTest::SharedCase<KillCase>> {};

TEST_P(KilledDataLogRun, NeverPublishesAPartWrittenDataLog) {
    const KillCase& c = GetParam().base;
    ASSERT_EQ(c.scenario.format, "zarvel");
    const Outcome& clean = cleanOutcome(c.name, c.scenario);
    const Stage stage(c.scenario);
    ZarvelTest::expectNoPartWrittenDataLog(stage, clean, GetParam().share);
}

INSTANTIATE_TEST_SUITE_P(Moltrap, KilledDataLogRun,
                         testing::ValuesIn(ZarvelTest::inStepShares(std::vector<KillCase>{killCases()[1]},
                                                                    stepShares)),
                         caseName<ZarvelTest::SharedCase<KillCase>>);

// While another instance holds the single-instance lock, a run says so on standard error,
// ends with exit code 2 and touches nothing.
TEST(SecondInstance, SaysSoAndTouchesNothing) {
    const Stage stage({"csv", {}, {{twoBoxes, at(jan15, "hostA")}}});
    // This process holds the lock as a running moltrap would.
    const ScopedVariable lockDirectory("ZARVEL_LOCK_DIR", stage.environment().set.at("ZARVEL_LOCK_DIR"));
    ZarvelCorelib::ProcessLock lock("Moltrap_Single");
    ASSERT_TRUE(lock.lock(0));

    const ProcessResult result = stage.run();
    EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
    EXPECT_NE(result.err.find("Another instance of the application is already running"), std::string::npos)
        << result.err;
    expectSameOutcome(stage.outcome(), stage.before());
}

} // namespace
} // namespace MoltrapTest
