#pragma once
// A scratch machine for end-to-end runs of a poll parser (moltrap, vennick, caddow): a
// temporary directory with its own local-settings store (StartupLogDir and
// ConfigurationDir set), lock directory, common folder, time zone and signature keys, a
// source directory of dumps wrapped as raw data logs by zarvel-rawlog, and a target
// directory.

#include "ProcessRunner.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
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
    std::string time = "";     // the header's time as it stands; empty: that of unixSeconds
    std::string dataType = ""; // the raw log's data type; empty: the program's own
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

class PollParserSandbox {
public:
    // A sandbox for the program (its name in the build's bin directory) whose raw dumps
    // have the data type given.
    PollParserSandbox(const std::string& program, const std::string& dumpDataType);

    const std::string& root() const { return directory_.path(); }
    const std::string& program() const { return program_; }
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

    // Runs the program over the source directory into data logs in `directory`, renaming
    // the source files: the run must end with 0 and leave exactly `sourcesAfterwards`.
    void convertRenaming(const std::string& directory,
                         const std::vector<std::string>& sourcesAfterwards) const;

    // Lets this process verify data-log signatures with the sandbox's keys and settings.
    void shareKeysWithThisProcess() const;

    // The names in a directory ("" for a missing one).
    std::vector<std::string> names(const std::string& directory) const;
    // Expects exactly these files (name -> bytes) in a directory of the sandbox.
    void expectFiles(const std::string& directory, const std::map<std::string, std::string>& files) const;
    // The arguments with "{src}" and "{out}" at their start replaced by the source and the
    // target directory.
    std::vector<std::string> withDirectories(const std::vector<std::string>& arguments) const;

private:
    std::string program_;
    std::string dumpDataType_;
    TempDirectory directory_;
    Environment environment_;
    int dumpCount_ = 0;
};

// The record lines of a data log's text: the lines after the column line up to the first
// empty one.
std::vector<std::string> recordLines(const std::string& text);

// The name of a table case as a test name: its name with every other character than a
// letter or a digit made '_'.
template <class Case> std::string caseName(const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (char ch : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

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
// data-log output, two sources with one new name, and the source pattern.
std::vector<SourceHandlingCase> sourceHandlingCases();
// Puts the case's dumps (each the dump text) into the sandbox's source directory, runs the
// program and checks the exit code, the source files afterwards and the output.
void runSourceHandlingCase(PollParserSandbox& sandbox, const SourceHandlingCase& c,
                           const std::string& dumpText);

// A run that fails before its output is finished, although the handling asks for deletion.
struct FailedRunCase {
    std::string name;
    std::string format;
    std::vector<std::pair<std::string, std::string>> files; // source name -> content ("" a good dump)
    std::string intervalMilliseconds = "300000";
    std::string target = "out"; // "file": the target is a file; "status dir": the status file is a directory
};
std::ostream& operator<<(std::ostream& out, const FailedRunCase& c);
// Puts the case's files into the source directory (a good dump for "", the texts among
// `wrappedDumps` wrapped as raw data logs, any other written as it is), runs the program
// with deletion into the case's target and checks exit code 2 and that every source file is
// still there, byte for byte. A status directory is named `statusName`.
void runFailedRunCase(PollParserSandbox& sandbox, const FailedRunCase& c, const std::string& goodDump,
                      const std::vector<std::string>& wrappedDumps, const std::string& statusName);
// Nothing finished in the target directory: no data log and no status file `statusName`.
void expectNoFinishedOutput(const PollParserSandbox& sandbox, const std::string& statusName);

// A run that finds nothing to convert or cannot start: it ends with the exit code, its
// standard output starts with `out` (is empty when `out` is), its standard error starts
// with `err`, and it writes nothing and touches no source file.
struct ExitCase {
    std::string name;
    std::vector<std::string> arguments; // "{src}" and "{out}" stand for the directories
    int exitCode;
    std::string out = ""; // the start of standard output
    std::string err = ""; // the start of standard error
};
std::ostream& operator<<(std::ostream& out, const ExitCase& c);
// Runs the case over a source directory holding the dump as "a.data" and checks it.
void runExitCase(PollParserSandbox& sandbox, const ExitCase& c, const std::string& dumpText);

// A CSV run: the target files before it and every target file after it.
struct CsvCase {
    std::string name;
    std::vector<Dump> dumps;
    std::map<std::string, std::string> before; // target files before the run
    std::map<std::string, std::string> after;  // every target file after the run
};
std::ostream& operator<<(std::ostream& out, const CsvCase& c);
// Puts the case's dumps and target files into the sandbox, converts into CSV with the
// further arguments and checks that the run ends with 0, prints nothing and leaves exactly
// the target files after, byte for byte.
void runCsvCase(PollParserSandbox& sandbox, const CsvCase& c, const std::vector<std::string>& more = {});

// Runs a program as a subprocess; fails the current test when it exits with another code.
ProcessResult runChecked(const std::vector<std::string>& argv, const Environment& env,
                         int expectedExitCode = 0, const std::string& stdinText = "");

} // namespace ZarvelTest
