// A run publishes all of its output or none of it: a write beyond the file-size limit
// part-way through the CSV file (with "codemeter.status" to replace) or through a data log
// leaves every file as it was, and a rerun with room leaves exactly what one clean run
// leaves, with every source file handled once. The dumps are tiny: each converted line
// costs caddow a pause.

#include "CodeMeterFixtures.h"
#include "PollParserStage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace CaddowTest {
namespace {

using ZarvelTest::FailurePoint;
using ZarvelTest::Scenario;

// One container and firm with `products` products: one row each.
std::string products(int products) {
    std::string lines = "serial=3-1; hardware_version=1.0;\nFC=5; firmname=F;\n";
    for (int n = 1; n <= products; ++n)
        lines += "PC=" + std::to_string(n) + "; used=0; total=1; ProductItemText=P\n";
    return dump(lines);
}

// After an earlier run of hostA, files of hostA, hostB and hostC (one data log each, each
// with one product more than the one before). hostC's key goes into the status file; a
// rerun that found it there already would not leave the host out of its first line.
Scenario threeHosts(const std::string& format) {
    return {format,
            {{products(1), dumpAt(jan15)}},
            {{products(1), dumpAt(jan15 + 300)},
             {products(2), dumpAt(jan15 + 600, "hostB")},
             {products(3), dumpAt(jan15 + 900, "hostC")}}};
}

// The loops over every step of a run, each in this many shares (tests of their own): each
// of caddow's runs takes the converter's wait for every dump line.
const int stepShares = 12;

class FailedWrite : public testing::TestWithParam<FailurePoint> {};

TEST_P(FailedWrite, LeavesEverythingAsItWasAndTheRerunCompletes) {
    ZarvelTest::expectFailurePointUndone("caddow", "codemeter-dump", GetParam(), "CodeMeter-1-2024.csv",
                                         "codemeter.status");
}

INSTANTIATE_TEST_SUITE_P(Caddow, FailedWrite,
                         testing::Values(FailurePoint{"csv", threeHosts("csv")},
                                         FailurePoint{"data logs", threeHosts("zarvel")}),
                         caseName<FailurePoint>);

// Each file step of a run made to fail as a full disk would fail it, then a clean rerun:
// exit code 2 with the file and the reason, and what one clean run leaves.
class FailedStep : public testing::TestWithParam<ZarvelTest::SharedCase<FailurePoint>> {};

TEST_P(FailedStep, ReportsTheReasonAndTheRerunLeavesWhatOneCleanRunLeaves) {
    const FailurePoint& c = GetParam().base;
    const ZarvelTest::PollParserStage stage("caddow", "codemeter-dump", c.scenario);
    ZarvelTest::expectEachFailedStepUndone(
        stage, ZarvelTest::cleanOutcome("caddow", "codemeter-dump", c.name, c.scenario), GetParam().share);
}

INSTANTIATE_TEST_SUITE_P(
    Caddow, FailedStep,
    testing::ValuesIn(ZarvelTest::inStepShares(std::vector<FailurePoint>{{"csv", threeHosts("csv")},
                                                                         {"data logs", threeHosts("zarvel")}},
                                               stepShares)),
    caseName<ZarvelTest::SharedCase<FailurePoint>>);

// Killed at every step, data-log writing included: no data log is ever published
// part-written, and the rerun leaves what one clean run leaves.
class KilledDataLogRun : public testing::TestWithParam<ZarvelTest::SharedCase<FailurePoint>> {};

TEST_P(KilledDataLogRun, NeverPublishesAPartWrittenDataLog) {
    const FailurePoint& c = GetParam().base;
    const ZarvelTest::PollParserStage stage("caddow", "codemeter-dump", c.scenario);
    ZarvelTest::expectNoPartWrittenDataLog(
        stage, ZarvelTest::cleanOutcome("caddow", "codemeter-dump", c.name, c.scenario), GetParam().share);
}

INSTANTIATE_TEST_SUITE_P(Caddow, KilledDataLogRun,
                         testing::ValuesIn(ZarvelTest::inStepShares(
                             std::vector<FailurePoint>{{"data logs", threeHosts("zarvel")}}, stepShares)),
                         caseName<ZarvelTest::SharedCase<FailurePoint>>);

} // namespace
} // namespace CaddowTest
