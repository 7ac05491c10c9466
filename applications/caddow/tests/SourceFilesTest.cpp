// The source files of a caddow run end to end: left, deleted or renamed to ".parsed" once
// the output is finished; left exactly as they were when anything fails before; and the
// exit codes of runs that find nothing to convert.

#include "CodeMeterFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace CaddowTest {
namespace {

// A small dump of one product (each converted line costs the converter's wait).
const std::string oneProduct = dump("serial=3-1; hardware_version=1.0;\nFC=1; firmname=F;\n"
                                    "PC=2; used=0; total=1; ProductItemText=P\n");
// A container line without its hardware version: the conversion fails.
const std::string badContainer = dump("serial=3-1;\nFC=1; firmname=F;\n");

// Fewer cases and dumps than the shared ones: each converted line costs the converter's wait.
std::vector<ZarvelTest::SourceHandlingCase> handlingCases() {
    return {
        {"leave",
         {"--format", "csv", "--srcfilehandling", "leave"},
         {"a.data", "b.data"},
         {{"a.data", "a.data"}, {"b.data", "b.data"}}},
        {"delete after CSV", {"--format", "csv", "--srcfilehandling", "delete"}, {"a.data", "b.data"}, {}},
        {"delete after data logs", {"--format", "zarvel", "--srcfilehandling", "delete"}, {"a.data"}, {}},
        {"rename replaces the last extension",
         {"--format", "zarvel", "--srcfilehandling", "rename"},
         {"a.data", "b.x.data", "c"},
         {{"a.parsed", "a.data"}, {"b.x.parsed", "b.x.data"}, {"c.parsed", "c"}}},
        {"two sources with one new name stop the run before any output",
         {"--format", "csv", "--srcfilehandling", "rename"},
         {"a.data", "a.raw"},
         {{"a.data", "a.data"}, {"a.raw", "a.raw"}},
         2,
         false},
        {"handling without format leaves the files",
         {"--srcfilehandling", "delete"},
         {"a.data"},
         {{"a.data", "a.data"}}},
    };
}

class SourceFileHandling : public testing::TestWithParam<ZarvelTest::SourceHandlingCase> {};

TEST_P(SourceFileHandling, HandlesEachConvertedFileAfterTheOutput) {
    Sandbox sandbox;
    ZarvelTest::runSourceHandlingCase(sandbox, GetParam(), oneProduct);
}

INSTANTIATE_TEST_SUITE_P(Caddow, SourceFileHandling, testing::ValuesIn(handlingCases()),
                         caseName<ZarvelTest::SourceHandlingCase>);

// Runs that fail before their output is finished: exit code 2, and every source file is
// still there, byte for byte, although the handling asks for deletion. (A source that cannot
// be converted is skipped instead: the shared UnconvertibleSource suite.)
const std::string notADataLog = "plain text\n";

std::vector<ZarvelTest::FailedRunCase> failureCases() {
    return {
        {"csv target cannot be written", "csv", {{"a.data", ""}}, "300000", "file"},
        {"data-log target cannot be written", "zarvel", {{"a.data", ""}}, "300000", "file"},
        {"collection interval too short for a data log", "zarvel", {{"a.data", ""}}, "0"},
    };
}

class FailedRun : public testing::TestWithParam<ZarvelTest::FailedRunCase> {};

TEST_P(FailedRun, LosesNothing) {
    Sandbox sandbox;
    ZarvelTest::runFailedRunCase(sandbox, GetParam(), oneProduct, {badContainer}, "codemeter.status");
    // Nothing finished in the target: no data log, no status file.
    ZarvelTest::expectNoFinishedOutput(sandbox, "codemeter.status");
}

INSTANTIATE_TEST_SUITE_P(Caddow, FailedRun, testing::ValuesIn(failureCases()),
                         caseName<ZarvelTest::FailedRunCase>);

// Runs that find nothing to convert, or cannot start, end with their code and write nothing.
std::vector<ZarvelTest::ExitCase> exitCases() {
    return {
        {"no source directory given",
         {"--trgdir", "{out}", "--format", "csv"},
         2,
         "",
         "Caddow: No source directory given (option --srcdir)\n"},
        {"missing source directory",
         {"--srcdir", "{src}/missing", "--trgdir", "{out}", "--format", "csv"},
         2,
         ""},
        {"pattern without match",
         {"--srcdir", "{src}", "--srcpattern", "*.raw", "--trgdir", "{out}", "--format", "zarvel"},
         2,
         ""},
        // Errors of the command line go to standard error, never to standard output.
        {"unknown format",
         {"--srcdir", "{src}", "--trgdir", "{out}", "--format", "xml"},
         2,
         "",
         "Caddow: cannot start: Invalid argument to 'format' option\n"},
        {"version", {"--version"}, 0, "Version="},
    };
}

class ExitCodes : public testing::TestWithParam<ZarvelTest::ExitCase> {};

TEST_P(ExitCodes, EndsWithTheCode) {
    Sandbox sandbox;
    ZarvelTest::runExitCase(sandbox, GetParam(), oneProduct);
}

INSTANTIATE_TEST_SUITE_P(Caddow, ExitCodes, testing::ValuesIn(exitCases()), caseName<ZarvelTest::ExitCase>);

} // namespace
} // namespace CaddowTest
