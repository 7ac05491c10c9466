#pragma once
// Source files that a poll parser must not take as they are, end to end for every poll
// parser and both formats:
// - a file that cannot be converted (no raw dump of the program's kind) is named, left as
//   it is and kept out of the output; the others are converted, published and handled as
//   one clean run over them alone does, and the run ends with 2;
// - a data log under its working name (".make") is never a source, whatever the pattern;
// - a raw log whose signature does not verify is converted, with an error entry naming it;
// - a source that another file has taken the place of after its conversion is left for the
//   next run, with a warning naming it, and that run converts the new file.

#include "PollParserSandbox.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace ZarvelTest {

// What stands in the source directory besides the good dumps: a text that is no data log, an
// empty file, a record data log, one of the program's bad dumps wrapped as a raw log, and a
// good dump compressed with gzip whose data fail to read (a damaged stream).
enum class BadSource { PlainText, Empty, RecordsDataLog, WrappedDump, FailingRead };

struct UnconvertibleCase {
    std::string name;
    std::string format; // "csv" or "zarvel"
    BadSource bad;
    std::string dump = ""; // the dump text wrapped as a raw log, for WrappedDump
    bool alone = false;    // the bad file is the only source
};
std::ostream& operator<<(std::ostream& out, const UnconvertibleCase& c);

// The generic cases in both formats, and those of the program's dumps that cannot be
// converted (each wrapped as a raw log).
std::vector<UnconvertibleCase> unconvertibleCases(const std::vector<std::string>& badDumps);

// Makes a sandbox of the program (a fresh one each call).
using SandboxMaker = std::function<std::unique_ptr<PollParserSandbox>()>;

// The good dumps of two hosts around the bad file "b.data", deleted once converted: exit
// code 2, the bad file named on standard error and in the log (a text as no data log) and
// left byte for byte, the good ones deleted (a failed source never holds back the next one),
// and the target exactly what a clean run over the good ones leaves.
void runUnconvertibleCase(const SandboxMaker& makeSandbox, const UnconvertibleCase& c,
                          const std::string& goodDump);

// The program's own log failing while a source is converted (its first entry is the error
// entry of a source whose signature does not verify): written beyond the file-size limit,
// or opened with an input/output error. The run says it once on standard error, blames no
// source, exits 2 and touches no source; the next run converts them all.
void expectLogFailureEndsTheRun(const SandboxMaker& makeSandbox, const std::string& format,
                                const std::string& goodDump);

// The target directory is the source directory (spelt otherwise) with the default pattern:
// two runs that leave their sources both end with 0, and neither names or converts the
// program's own CSV files, status file, journal or data logs.
void expectOwnOutputNeverASource(const SandboxMaker& makeSandbox, const std::string& format,
                                 const std::string& goodDump);

// No source file: an empty source directory, one with only a pipe, a link or a subdirectory,
// or no name matching the pattern. Exit 2, one line on standard error and an error entry in
// the log, both naming the directory and the pattern.
void expectNoSourceFileSaid(const SandboxMaker& makeSandbox, const std::string& goodDump);

// A signature key file that is missing or a directory: said once with the file and the
// system's reason, exit 2, no source touched, nothing written to the target.
void expectUnreadableKeyFileSaidOnce(const SandboxMaker& makeSandbox, const std::string& goodDump);

// A good dump under a working name ("x.make") beside a good one: with the default pattern
// and with "*.make" it is neither converted nor touched.
void expectWorkingNamesNeverTaken(const SandboxMaker& makeSandbox, const std::string& format,
                                  const std::string& goodDump);

// A good dump whose signed bytes were changed afterwards: converted (exit code 0, source
// deleted), with an error entry naming the file.
void expectBadSignatureLogged(PollParserSandbox& sandbox, const std::string& format,
                              const std::string& goodDump);

// A committed journal of an earlier run whose source has been written to since it was
// converted: the run completes it without touching that source (a warning names it), then
// converts the source as the new file it is.
void expectChangedSourceLeftForTheNextRun(const SandboxMaker& makeSandbox, const std::string& format,
                                          const std::string& goodDump);

// A committed journal of an earlier run (planted with the identities of the files and the
// directory as converted), and after its commit: the source replaced by a copy of the same
// size and time (plain or gzip), the source directory renamed, the target directory moved
// with the journal, or a link put at the source's name. The run completes the journal as
// it should (never handling a file that is not the one converted, finding the renamed and
// moved directories), and its target is what one clean run leaves.
struct AfterCommitCase {
    std::string name;
    std::string change; // "replaced", "source directory renamed", "target moved", "link"
    bool gzip;
};
std::vector<AfterCommitCase> afterCommitCases();
void runAfterCommitCase(const SandboxMaker& makeSandbox, const std::string& format, const AfterCommitCase& c,
                        const std::string& goodDump);

// What prints a dump: a dumper of the suite ("wexlo", "vintrey", "corbly") over its
// stand-in runtime serving a machine ("": the dumper's sample machine), with arguments.
struct DumperRun {
    std::string dumper;
    std::string machine = "";
    std::vector<std::string> arguments = {};
};
// Its standard output, run in the sandbox's environment (printed once per process).
std::string printedDump(const PollParserSandbox& sandbox, const DumperRun& run);

// Another dumper's raw log among the program's sources: refused (named, left as it is and
// skipped) unless its dump cannot be told from one of the program's own kind.
struct OtherKindCase {
    std::string name;
    DumperRun run;
    bool refused;
    std::string format = "csv";
    std::string handling = "delete";
};
std::ostream& operator<<(std::ostream& out, const OtherKindCase& c);
// The sample machines of the other two dumpers, in both formats, deleted and renamed.
std::vector<OtherKindCase> otherKindCases(const std::string& ownDumper);
// The other dumpers' output on their failure, usage and version paths.
std::vector<OtherKindCase> otherKindFailureCases(const std::string& ownDumper);
// The good dumps of two hosts and the other kind's raw log "b.data", handled as the case
// says: a refused one is left byte for byte and named on standard error, the run exits 2,
// the good ones are handled and the output is what a clean run over them leaves; one that
// is converted is handled like the others.
void runOtherKindCase(const SandboxMaker& makeSandbox, const OtherKindCase& c, const std::string& ownDumper,
                      const std::string& goodDump);

} // namespace ZarvelTest

// The suites, registered once per program: `Sandbox`, `caseName`, `goodDump()` and
// `badDumps()` in the enclosing namespace.
#define ZARVEL_POLL_PARSER_SOURCE_SUITES(Prefix)                                                             \
    ZarvelTest::SandboxMaker sandboxMaker() {                                                                \
        return [] { return std::unique_ptr<ZarvelTest::PollParserSandbox>(new Sandbox()); };                 \
    }                                                                                                        \
    class UnconvertibleSource : public testing::TestWithParam<ZarvelTest::UnconvertibleCase> {};             \
    TEST_P(UnconvertibleSource, IsNamedLeftAndSkipped) {                                                     \
        ZarvelTest::runUnconvertibleCase(sandboxMaker(), GetParam(), goodDump());                            \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Prefix, UnconvertibleSource,                                                    \
                             testing::ValuesIn(ZarvelTest::unconvertibleCases(badDumps())),                  \
                             caseName<ZarvelTest::UnconvertibleCase>);                                       \
    class SourceFormats : public testing::TestWithParam<std::string> {};                                     \
    TEST_P(SourceFormats, WorkingNamesAreNeverSources) {                                                     \
        ZarvelTest::expectWorkingNamesNeverTaken(sandboxMaker(), GetParam(), goodDump());                    \
    }                                                                                                        \
    TEST_P(SourceFormats, BadSignatureIsLoggedAndConverted) {                                                \
        Sandbox sandbox;                                                                                     \
        ZarvelTest::expectBadSignatureLogged(sandbox, GetParam(), goodDump());                               \
    }                                                                                                        \
    TEST_P(SourceFormats, ChangedSourceIsLeftForTheNextRun) {                                                \
        ZarvelTest::expectChangedSourceLeftForTheNextRun(sandboxMaker(), GetParam(), goodDump());            \
    }                                                                                                        \
    TEST_P(SourceFormats, LogFailureEndsTheRunOnce) {                                                        \
        ZarvelTest::expectLogFailureEndsTheRun(sandboxMaker(), GetParam(), goodDump());                      \
    }                                                                                                        \
    TEST_P(SourceFormats, OwnOutputIsNeverASource) {                                                         \
        ZarvelTest::expectOwnOutputNeverASource(sandboxMaker(), GetParam(), goodDump());                     \
    }                                                                                                        \
    TEST(Prefix##RunFailures, NoSourceFileIsSaid) {                                                          \
        ZarvelTest::expectNoSourceFileSaid(sandboxMaker(), goodDump());                                      \
    }                                                                                                        \
    TEST(Prefix##RunFailures, UnreadableKeyFileIsSaidOnce) {                                                 \
        ZarvelTest::expectUnreadableKeyFileSaidOnce(sandboxMaker(), goodDump());                             \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Prefix, SourceFormats, testing::Values("csv", "zarvel"));                     \
    class AfterCommit : public testing::TestWithParam<ZarvelTest::AfterCommitCase> {};                       \
    TEST_P(AfterCommit, TheJournalIsCompletedAsConverted) {                                                  \
        for (const char* format : {"csv", "zarvel"}) {                                                       \
            SCOPED_TRACE(format);                                                                            \
            ZarvelTest::runAfterCommitCase(sandboxMaker(), format, GetParam(), goodDump());                  \
        }                                                                                                    \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Prefix, AfterCommit, testing::ValuesIn(ZarvelTest::afterCommitCases()),         \
                             caseName<ZarvelTest::AfterCommitCase>)

// The other dumpers' raw logs among the program's sources, registered once per program
// after ZARVEL_POLL_PARSER_SOURCE_SUITES; `ownDumper` names the program's own dumper.
#define ZARVEL_POLL_PARSER_OTHER_KIND_SUITES(Prefix, ownDumper)                                              \
    class OtherKindSource : public testing::TestWithParam<ZarvelTest::OtherKindCase> {};                     \
    TEST_P(OtherKindSource, IsRefusedUnlessOfTheOwnKind) {                                                   \
        ZarvelTest::runOtherKindCase(sandboxMaker(), GetParam(), ownDumper, goodDump());                     \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Prefix, OtherKindSource,                                                        \
                             testing::ValuesIn(ZarvelTest::otherKindCases(ownDumper)),                       \
                             caseName<ZarvelTest::OtherKindCase>);                                           \
    INSTANTIATE_TEST_SUITE_P(Prefix##Failures, OtherKindSource,                                              \
                             testing::ValuesIn(ZarvelTest::otherKindFailureCases(ownDumper)),                \
                             caseName<ZarvelTest::OtherKindCase>)
