// Source files whose deletion or rename to ".parsed" cannot be done: a run refuses them
// before it converts anything, or, when the handling fails only after the output was
// published, keeps them as converted; either way no source file is converted twice.

#include "CodeMeterFixtures.h"
#include "PollParserHandling.h"

#include <gtest/gtest.h>

#include <string>

namespace CaddowTest {
namespace {

// Made when a test runs: the fixtures are globals of other files.
std::string goodDump() {
    return dump(
        "serial=3-1; hardware_version=1.0;\nFC=5; firmname=F;\nPC=1; used=0; total=1; ProductItemText=P\n");
}

class BlockedHandling : public testing::TestWithParam<ZarvelTest::BlockedHandlingCase> {};

TEST_P(BlockedHandling, ThreeRunsConvertEachSourceOnce) {
    Sandbox sandbox;
    ZarvelTest::runBlockedHandlingCase(sandbox, GetParam(), goodDump());
}

INSTANTIATE_TEST_SUITE_P(Caddow, BlockedHandling, testing::ValuesIn(ZarvelTest::blockedHandlingCases()),
                         caseName<ZarvelTest::BlockedHandlingCase>);

class BlockedAfterCommit : public testing::TestWithParam<std::string> {};

// Two dumps of two hosts, renamed once converted.
TEST_P(BlockedAfterCommit, SourcesStayConvertedUntilTheirRenameSucceeds) {
    const ZarvelTest::Scenario scenario{GetParam(),
                                        {},
                                        {{goodDump(), ZarvelTest::dumpAt(1705312800)},
                                         {goodDump(), ZarvelTest::dumpAt(1705313100, "hostB")}}};
    const ZarvelTest::PollParserStage stage("caddow", "codemeter-dump", scenario);
    ZarvelTest::expectBlockedRenameAfterCommitNotConvertedAgain(
        stage, ZarvelTest::cleanOutcome("caddow", "codemeter-dump", "blocked " + GetParam(), scenario));
}

INSTANTIATE_TEST_SUITE_P(Caddow, BlockedAfterCommit, testing::Values("csv", "zarvel"));

} // namespace
} // namespace CaddowTest
