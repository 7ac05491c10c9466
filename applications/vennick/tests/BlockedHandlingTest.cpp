// Source files whose deletion or rename to ".parsed" cannot be done: a run refuses them
// before it converts anything, or, when the handling fails only after the output was
// published, keeps them as converted; either way no source file is converted twice.

#include "PollParserHandling.h"
#include "VectorFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace VennickTest {
namespace {

// Made when a test runs: the fixtures are globals of other files.
std::string goodDump() {
    return dump(device("000001-000001", {"L1 (0x001)"}));
}

class BlockedHandling : public testing::TestWithParam<ZarvelTest::BlockedHandlingCase> {};

TEST_P(BlockedHandling, ThreeRunsConvertEachSourceOnce) {
    Sandbox sandbox;
    ZarvelTest::runBlockedHandlingCase(sandbox, GetParam(), goodDump());
}

INSTANTIATE_TEST_SUITE_P(Vennick, BlockedHandling, testing::ValuesIn(ZarvelTest::blockedHandlingCases()),
                         caseName<ZarvelTest::BlockedHandlingCase>);

class BlockedAfterCommit : public testing::TestWithParam<std::string> {};

// Two dumps of two hosts, renamed once converted.
TEST_P(BlockedAfterCommit, SourcesStayConvertedUntilTheirRenameSucceeds) {
    const ZarvelTest::Scenario scenario{GetParam(),
                                        {},
                                        {{goodDump(), ZarvelTest::dumpAt(1705312800)},
                                         {goodDump(), ZarvelTest::dumpAt(1705313100, "hostB")}}};
    const ZarvelTest::PollParserStage stage("vennick", "vector-dump", scenario);
    ZarvelTest::expectBlockedRenameAfterCommitNotConvertedAgain(
        stage, ZarvelTest::cleanOutcome("vennick", "vector-dump", "blocked " + GetParam(), scenario));
}

INSTANTIATE_TEST_SUITE_P(Vennick, BlockedAfterCommit, testing::Values("csv", "zarvel"));

} // namespace
} // namespace VennickTest
