#pragma once
// The failures that end a framework program (moltrap, vennick, caddow, corbly) before its
// run or outside its run's log, as one table that every program's tests run: the program
// exits with the case's code, says what failed and why in exactly one line on standard
// error, prints none of it on standard output (which may be its dump) and leaves its log
// where the case says.
//
// A program's test file makes its sandbox (its own local settings with the start-up log
// directory "logs" and the configuration directory "conf" under the root, lock directory
// and time zone, see isolatedEnvironment) with what a run that goes through needs (source
// files, a machine description), and runs each case of frameworkFailureCases in it.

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
};

std::ostream& operator<<(std::ostream& out, const FrameworkFailureCase& c);
// The case's name as a test name: every character but a letter or a digit made '_'.
std::string frameworkFailureCaseName(const testing::TestParamInfo<FrameworkFailureCase>& info);

// The cases that apply to the program.
std::vector<FrameworkFailureCase> frameworkFailureCases(const FrameworkProgram& program);

// Runs the case in the sandbox at `root` with its environment and checks it.
void runFrameworkFailureCase(const FrameworkProgram& program, const std::string& root,
                             const Environment& environment, const FrameworkFailureCase& c);

} // namespace ZarvelTest
