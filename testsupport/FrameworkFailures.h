#pragma once
// The failures that end a framework program (moltrap, vennick, caddow, corbly) before its
// run or outside its run's log, as one table that every program's tests run: the program
// exits with the case's code, says what failed and why in exactly one line on standard
// error, prints none of it on standard output (which may be its dump) and leaves its log
// where the case says.
//
// A program's test file gives its sandbox (its own local settings with the start-up log
// directory "logs" and the configuration directory "conf" under the root, lock directory
// and time zone, see isolatedEnvironment) with what a run that goes through needs (source
// files, a machine description), and registers the table with
// ZARVEL_FRAMEWORK_FAILURE_SUITE.

#include "ProcessLock.h"
#include "ProcessRunner.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace ZarvelTest {

struct FrameworkProgram {
    std::string program;         // its name in the build's bin directory
    std::string applicationName; // the lead of its messages and its log's base name
    // The arguments of a run that goes through ("{root}" stands for the sandbox's root),
    // its exit code and its standard output.
    std::vector<std::string> arguments;
    int exitCode = 0;
    std::string out;
    bool singleInstance = false;  // the run takes the single-instance lock
    bool sourceDirectory = false; // the run reads its sources from the option --srcdir
};

// In every text of a case, "{root}" stands for the sandbox's root and "{app}" for the
// program's application name.
struct FrameworkFailureCase {
    std::string name;
    // What the case changes in the run that goes through.
    std::vector<std::string> moreArguments;
    std::string droppedOption;                   // left out with its value
    std::map<std::string, std::string> settings; // local settings; an empty value deletes one
    std::string configuration;                   // of the file conf/<program>.zconf; empty: none
    std::map<std::string, std::string> environment;
    std::vector<std::string> files;       // made (holding one line) before the run
    std::vector<std::string> directories; // made before the run
    bool holdInstanceLock = false;        // this process holds the single-instance lock
    // What the run shows.
    int exitCode = 2;                         // -1: that of the run that goes through
    std::vector<std::string> errorHolds;      // texts of the one line on standard error
    std::vector<std::string> errorLacks = {}; // texts that line must not hold
    std::string log = "";                     // the one log file afterwards; empty: none
    std::string logHolds = "";                // a text that log holds
    bool runOutput = false;                   // standard output is the run's (else empty)
    // The run sees /run/lock as a read-only file system (the case is skipped where this
    // process cannot arrange it).
    bool systemLockDirectoryReadOnly = false;
};

std::ostream& operator<<(std::ostream& out, const FrameworkFailureCase& c);
// The case's name as a test name: every character but a letter or a digit made '_'.
std::string frameworkFailureCaseName(const testing::TestParamInfo<FrameworkFailureCase>& info);

// The cases that apply to the program.
std::vector<FrameworkFailureCase> frameworkFailureCases(const FrameworkProgram& program);

// Helpers of start-up tests in a sandbox:
// a configuration file with the log directory and the level given (each left out when empty);
std::string configurationText(const std::string& logDirectory, const std::string& level);
// a local setting under HKEY_LOCAL_MACHINE\SOFTWARE\Zarvel\Resources (an empty value deletes it);
void setLocalSetting(const std::string& name, const std::string& value, const Environment& env);
// every regular file under `root` whose name ends in ".log", relative to it, sorted.
std::vector<std::string> logFilesUnder(const std::string& root);

// Holds a program's single-instance lock in this process, in the lock directory given, as
// another instance would.
class HeldInstanceLock {
public:
    HeldInstanceLock(const std::string& applicationName, const std::string& lockDirectory);
    bool held() const { return held_; }

private:
    ZarvelCorelib::ProcessLock lock_;
    bool held_ = false;
};

// Runs the case in the sandbox at `root` with its environment and checks it.
void runFrameworkFailureCase(const FrameworkProgram& program, const std::string& root,
                             const Environment& environment, const FrameworkFailureCase& c);

} // namespace ZarvelTest

// Registers the table for a program: `program` is its FrameworkProgram; `Sandbox` a type
// whose default object is a sandbox of the program ready for a run that goes through,
// with root() and environment().
#define ZARVEL_FRAMEWORK_FAILURE_SUITE(Prefix, program, Sandbox)                                             \
    class StartFailure : public testing::TestWithParam<ZarvelTest::FrameworkFailureCase> {};                 \
    TEST_P(StartFailure, ExitsAndSaysWhyInOneLine) {                                                         \
        const Sandbox sandbox;                                                                               \
        ZarvelTest::runFrameworkFailureCase(program, sandbox.root(), sandbox.environment(), GetParam());     \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Prefix, StartFailure,                                                           \
                             testing::ValuesIn(ZarvelTest::frameworkFailureCases(program)),                  \
                             ZarvelTest::frameworkFailureCaseName)
