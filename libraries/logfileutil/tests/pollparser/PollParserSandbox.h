#pragma once
// A scratch machine for end-to-end runs of a poll parser (moltrap, vennick, caddow): a
// temporary directory with its own local-settings store (StartupLogDir and
// ConfigurationDir set), lock directory, common folder, time zone and signature keys, a
// source directory of raw dumps wrapped as raw data logs by zarvel-rawlog, and a target
// directory. Also the checks that the poll parsers' tests share.

#include "ProcessRunner.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace ZarvelTest {

// The header values of a raw dump file, as the collection service records them.
struct DumpMeta {
    std::string host = "hostA";
    std::int64_t unixSeconds = 1705312800; // 2024-01-15T10:00:00Z
    std::string tz = "+01:00";
    std::string os = "Linux 6.1";
    std::string domain = "example.net";
    std::string intervalMilliseconds = "300000";
};

// A dump to put into the source directory.
struct Dump {
    std::string text;
    DumpMeta meta;
    std::string name = ""; // in the source directory; empty: the writer's name
};

// The meta of a dump at a Unix time, of a host (the other values DumpMeta's defaults).
DumpMeta dumpAt(long long unixSeconds, const std::string& host = "hostA");

// The DateTime milliseconds (1900 epoch) of a Unix time, as decimal text.
std::string metaTime(std::int64_t unixSeconds);

// The record lines of a data log's text: the lines after the column line up to the first
// empty one.
std::vector<std::string> recordLines(const std::string& text);

// The name of a table case as a test name: its text with every other character than a
// letter or a digit made '_'.
template <class Case> std::string caseName(const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (char ch : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

class PollParserSandbox {
public:
    // `program` is the poll parser run by run(); `rawDataType` the data type of the raw logs.
    PollParserSandbox(const std::string& program, const std::string& rawDataType);

    const std::string& root() const { return directory_.path(); }
    std::string path(const std::string& relative) const { return directory_ / relative; }
    // The source directory "src" and the target directory "out".
    std::string sourceDir() const { return path("src"); }
    std::string targetDir() const { return path("out"); }
    const Environment& environment() const { return environment_; }

    // Wraps the dump text as a raw data log in the source directory; named `name` there
    // when given, else with the name the data-log writer gave it. Returns its path.
    std::string addDump(const std::string& dumpText, const DumpMeta& meta = DumpMeta(),
                        const std::string& name = "");
    void addDumps(const std::vector<Dump>& dumps);
    // A local setting under HKEY_LOCAL_MACHINE\SOFTWARE\Zarvel\Resources.
    void setSetting(const std::string& name, const std::string& value) const;

    // Runs the program with the arguments in the sandbox.
    ProcessResult run(const std::vector<std::string>& arguments) const;
    // Runs the program over the source directory into the target directory in a format
    // ("csv" or "zarvel"), with further arguments.
    ProcessResult convert(const std::string& format, const std::vector<std::string>& more = {}) const;

    // Lets this process verify data-log signatures with the sandbox's keys and settings.
    void shareKeysWithThisProcess() const;

    // The names in a directory ("" for a missing one).
    std::vector<std::string> names(const std::string& directory) const;
    // The arguments with a leading "{src}" or "{out}" replaced by the source or target directory.
    std::vector<std::string> withDirectories(const std::vector<std::string>& arguments) const;
    // Fails the current test unless the source directory holds exactly these files
    // (name -> bytes).
    void expectSourceFiles(const std::map<std::string, std::string>& files) const;

private:
    std::string program_;
    std::string rawDataType_;
    TempDirectory directory_;
    Environment environment_;
    int dumpCount_ = 0;
};

// A data log that a run must have written: entries of its meta block and its record lines.
struct ExpectedDataLog {
    std::map<std::string, std::string> meta;
    std::vector<std::string> records;
};

// Fails the current test unless the directory holds exactly the data logs expected, in
// name order: each named "<namePrefix>...data", its signature valid (checked with the
// sandbox's keys), with the meta entries, the columns ("name:type") and the records.
void expectDataLogs(const PollParserSandbox& sandbox, const std::string& directory,
                    const std::string& namePrefix, const std::vector<std::string>& columns,
                    const std::vector<ExpectedDataLog>& logs);

// A case of the source-file handling, which every poll parser shares.
struct SourceHandlingCase {
    std::string name;
    std::vector<std::string> arguments;            // after srcdir and trgdir
    std::vector<std::string> dumps;                // names of good dumps in the source directory
    std::map<std::string, std::string> afterwards; // source name after the run -> name it had before
    int exitCode = 0;
    bool output = true; // the CSV file or data log is there after the run
};
std::ostream& operator<<(std::ostream& out, const SourceHandlingCase& c);

// The cases that hold for every poll parser: leave, delete and rename after CSV and after
// data-log output, a rename that would replace a file, and the source pattern.
std::vector<SourceHandlingCase> sourceHandlingCases();
// Puts the case's dumps (each the dump text) into the sandbox's source directory, runs the
// program and checks the exit code, the source files afterwards and the output.
void runSourceHandlingCase(PollParserSandbox& sandbox, const SourceHandlingCase& c,
                           const std::string& dumpText);

// Runs a program as a subprocess; fails the current test when it exits with another code.
ProcessResult runChecked(const std::vector<std::string>& argv, const Environment& env,
                         int expectedExitCode = 0, const std::string& stdinText = "");

} // namespace ZarvelTest
