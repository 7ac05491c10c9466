/*
 * Turns the shared case functions into GoogleTest suites through one macro, which defines fixture
 * classes, test bodies and instantiations at the place where it is expanded. A parameterized suite
 * takes its values from a case builder or a short list of strings and passes each value on to a
 * function that does the run and the checks. Tests that need a sandbox create their own in the
 * body, so no files pass from one test to the next. Two tests build a scenario instead and hand
 * over a stage together with the clean outcome computed from the same scenario, as the result to
 * compare with.
 */
#pragma once
// The journal and source-handling suites that every poll parser runs, registered once per
// program. The cases live in PollParserJournalCases and PollParserHandling; a program's
// test file gives its sandbox type `Sandbox`, its `caseName` and a `goodDump()` in the
// enclosing namespace, and expands the macro there:
// - planted journals are refused before anything is touched, also those naming another
//   program's files in a shared target directory; a finished run whose source
//   directory has gone is completed; a run syncs only what it wrote; failures name the
//   file and the reason once;
// - source files whose deletion or rename cannot be done are converted once, also when
//   the handling fails only after the output was published;
// - only the held data logs a journal names are published; the source directory named
//   another way is the same directory, also for a run started in another working
//   directory; runs over two source directories into one target keep each other's source
//   files apart;
// - what a run converted stays known while its source directory cannot be seen (moved
//   away, rotated), after a remount, and when a source is renamed by hand.

#include "PollParserDirectoryCases.h"
#include "PollParserHandling.h"
#include "PollParserJournalCases.h"
#include "PollParserStage.h"

#include <gtest/gtest.h>

#include <string>

// Prefix is an identifier that becomes part of test names; the other arguments are expressions,
// and program and dumpKind are evaluated in several tests. The class and suite names are fixed, so
// a second expansion in the same namespace would define them twice. caseName has to return a
// unique name of letters, digits or underscores for each case, as GoogleTest requires. Comments
// inside must use the block form: a line comment would swallow the rest of the macro, because the
// backslashes join the lines first. The last instantiation has no semicolon; the place of use
// supplies it.
#define ZARVEL_POLL_PARSER_JOURNAL_SUITES(Prefix, program, dumpKind, statusName)                             \
    class PlantedJournal : public testing::TestWithParam<ZarvelTest::PlantedJournalCase> {};                 \
    TEST_P(PlantedJournal, IsRefusedBeforeAnythingIsTouched) {                                               \
        Sandbox sandbox;                                                                                     \
        ZarvelTest::runPlantedJournalCase(sandbox, GetParam());                                              \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Prefix, PlantedJournal, testing::ValuesIn(ZarvelTest::plantedJournalCases()),   \
                             caseName<ZarvelTest::PlantedJournalCase>);                                      \
    class AnotherProgramsFiles : public testing::TestWithParam<ZarvelTest::AnotherProgramsFilesCase> {};     \
    TEST_P(AnotherProgramsFiles, AreNeverReachedByAJournal) {                                                \
        Sandbox sandbox;                                                                                     \
        ZarvelTest::runAnotherProgramsFilesCase(sandbox, GetParam());                                        \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Prefix, AnotherProgramsFiles,                                                   \
                             testing::ValuesIn(ZarvelTest::anotherProgramsFilesCases()),                     \
                             caseName<ZarvelTest::AnotherProgramsFilesCase>);                                \
    TEST(GoneSourceDirectory, FinishedRunIsCompletedAndDoesNotBlock) {                                       \
        Sandbox sandbox;                                                                                     \
        ZarvelTest::expectJournalOfAGoneSourceDirectoryCompleted(sandbox, goodDump(), statusName);           \
    }                                                                                                        \
    class Durability : public testing::TestWithParam<std::string> {};                                        \
    TEST_P(Durability, SyncsOnlyWhatTheRunWrote) {                                                           \
        Sandbox sandbox;                                                                                     \
        ZarvelTest::expectSyncsOnlyWhatTheRunWrote(sandbox, goodDump(), GetParam());                         \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Formats, Durability, testing::Values("csv", "zarvel"));                         \
    TEST(FailureReports, NameTheFileAndTheReasonOnce) {                                                      \
        Sandbox sandbox;                                                                                     \
        ZarvelTest::expectFailuresReported(sandbox, goodDump());                                             \
    }                                                                                                        \
    class BlockedHandling : public testing::TestWithParam<ZarvelTest::BlockedHandlingCase> {};               \
    TEST_P(BlockedHandling, ThreeRunsConvertEachSourceOnce) {                                                \
        Sandbox sandbox;                                                                                     \
        ZarvelTest::runBlockedHandlingCase(sandbox, GetParam(), goodDump());                                 \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Prefix, BlockedHandling, testing::ValuesIn(ZarvelTest::blockedHandlingCases()), \
                             caseName<ZarvelTest::BlockedHandlingCase>);                                     \
    class StickySourceDirectory : public testing::TestWithParam<std::string> {};                             \
    TEST_P(StickySourceDirectory, AnotherUsersSourceIsRefusedBeforeConverting) {                             \
        Sandbox sandbox;                                                                                     \
        ZarvelTest::expectAnotherUsersSourceInAStickyDirectoryRefused(sandbox, goodDump(), GetParam());      \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Prefix, StickySourceDirectory, testing::Values("delete", "rename"));            \
    /* Two dumps of two hosts, renamed once converted. */                                                    \
    class BlockedAfterCommit : public testing::TestWithParam<std::string> {};                                \
    TEST_P(BlockedAfterCommit, SourcesStayConvertedUntilTheirRenameSucceeds) {                               \
        const ZarvelTest::Scenario scenario{GetParam(),                                                      \
                                            {},                                                              \
                                            {{goodDump(), ZarvelTest::dumpAt(1705312800)},                   \
                                             {goodDump(), ZarvelTest::dumpAt(1705313100, "hostB")}}};        \
        const ZarvelTest::PollParserStage stage(program, dumpKind, scenario);                                \
        ZarvelTest::expectBlockedRenameAfterCommitNotConvertedAgain(                                         \
            stage, ZarvelTest::cleanOutcome(program, dumpKind, "blocked " + GetParam(), scenario));          \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Prefix, BlockedAfterCommit, testing::Values("csv", "zarvel"));                  \
    /* Three data logs of three hosts. */                                                                    \
    TEST(UnnamedHeldDataLog, IsNeverPublished) {                                                             \
        const ZarvelTest::Scenario scenario{"zarvel",                                                        \
                                            {},                                                              \
                                            {{goodDump(), ZarvelTest::dumpAt(1705312800)},                   \
                                             {goodDump(), ZarvelTest::dumpAt(1705313100, "hostB")},          \
                                             {goodDump(), ZarvelTest::dumpAt(1705313400, "hostC")}}};        \
        const ZarvelTest::PollParserStage stage(program, dumpKind, scenario);                                \
        ZarvelTest::expectUnnamedHeldDataLogNeverPublished(                                                  \
            stage, ZarvelTest::cleanOutcome(program, dumpKind, "unnamed held", scenario));                   \
    }                                                                                                        \
    class SourceSpelling : public testing::TestWithParam<ZarvelTest::SpellingCase> {};                       \
    TEST_P(SourceSpelling, TheSameDirectoryNamedAnotherWayIsCompleted) {                                     \
        ZarvelTest::runSpellingCase(program, dumpKind, goodDump(), GetParam());                              \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Prefix, SourceSpelling, testing::ValuesIn(ZarvelTest::spellingCases()),         \
                             caseName<ZarvelTest::SpellingCase>);                                            \
    class WorkingDirectory : public testing::TestWithParam<ZarvelTest::WorkingDirectoryCase> {};             \
    TEST_P(WorkingDirectory, ARunStartedElsewhereFindsItsOwnFiles) {                                         \
        ZarvelTest::runWorkingDirectoryCase(program, dumpKind, goodDump(), GetParam());                      \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Prefix, WorkingDirectory,                                                       \
                             testing::ValuesIn(ZarvelTest::workingDirectoryCases()),                         \
                             caseName<ZarvelTest::WorkingDirectoryCase>);                                    \
    class TwoSourceDirectories : public testing::TestWithParam<ZarvelTest::TwoDirectoriesCase> {};           \
    TEST_P(TwoSourceDirectories, EachRunKeepsTheOthersSourcesApart) {                                        \
        ZarvelTest::runTwoDirectoriesCase(program, dumpKind, goodDump(), GetParam());                        \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Prefix, TwoSourceDirectories,                                                   \
                             testing::ValuesIn(ZarvelTest::twoDirectoriesCases()),                           \
                             caseName<ZarvelTest::TwoDirectoriesCase>);                                      \
    class KeptConverted : public testing::TestWithParam<ZarvelTest::KeptCase> {};                            \
    TEST_P(KeptConverted, EachSourceIsConvertedOnce) {                                                       \
        ZarvelTest::runKeptCase(program, dumpKind, goodDump(), GetParam());                                  \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Prefix, KeptConverted, testing::ValuesIn(ZarvelTest::keptCases()),              \
                             caseName<ZarvelTest::KeptCase>)
