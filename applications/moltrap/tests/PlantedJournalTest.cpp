// Journals that the program did not write: one naming a file outside the run's
// directories is refused whole, before anything is touched; one whose source directory
// has gone is completed as far as it can be. And failed runs say what failed and why.

#include "MoltrapSandbox.h"
#include "PollParserJournalCases.h"
#include "WibuKeyFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace MoltrapTest {
namespace {

// Made when a test runs: the fixtures are globals of other files.
std::string goodDump() {
    return twoBoxes;
}

class PlantedJournal : public testing::TestWithParam<ZarvelTest::PlantedJournalCase> {};

TEST_P(PlantedJournal, IsRefusedBeforeAnythingIsTouched) {
    Sandbox sandbox;
    ZarvelTest::runPlantedJournalCase(sandbox, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Moltrap, PlantedJournal, testing::ValuesIn(ZarvelTest::plantedJournalCases()),
                         caseName<ZarvelTest::PlantedJournalCase>);

TEST(GoneSourceDirectory, FinishedRunIsCompletedAndDoesNotBlock) {
    Sandbox sandbox;
    ZarvelTest::expectJournalOfAGoneSourceDirectoryCompleted(sandbox, goodDump(), "wibukey.status");
}

class Durability : public testing::TestWithParam<std::string> {};

TEST_P(Durability, SyncsOnlyWhatTheRunWrote) {
    Sandbox sandbox;
    ZarvelTest::expectSyncsOnlyWhatTheRunWrote(sandbox, goodDump(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Formats, Durability, testing::Values("csv", "zarvel"));

TEST(FailureReports, NameTheFileAndTheReasonOnce) {
    Sandbox sandbox;
    ZarvelTest::expectFailuresReported(sandbox, goodDump());
}

} // namespace
} // namespace MoltrapTest
