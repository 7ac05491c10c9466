#pragma once
// The steps of a status dumper's main around its scan: the runtime bound at start, the
// option table, the usage, version and revision lines, the closing lines and the exit
// status.

#include "ExitStatus.h"
#include "RuntimeLibrary.h"

#include <functional>
#include <memory>

// What tells one dumper from the other.
struct DumperProgram {
    const char* name;            // prefix of the messages on standard error
    const char* usageName;       // the name in the usage line
    const char* scannedHardware; // what the usage says the program scans for
    int badCommandLineExitCode;
};

// Prints on standard error that the runtime or one of its entry points is missing.
void reportMissingRuntime(const DumperProgram& program, const ZarvelPlatform::RuntimeLibrary::Error& error);

// The runtime, loaded with its entry points bound before anything else, as a program
// linked against it would be; null after reportMissingRuntime.
template <typename Runtime> std::unique_ptr<Runtime> bindRuntime(const DumperProgram& program) {
    try {
        return std::make_unique<Runtime>();
    } catch (const ZarvelPlatform::RuntimeLibrary::Error& error) {
        reportMissingRuntime(program, error);
        return nullptr;
    }
}

// Builds the option table (DumperOptions.h), parses the command line and prints the
// usage, the revision and version lines or runs the scan, then the closing lines;
// gives the process status.
int runDumper(int argc, char** argv, const DumperProgram& program, const std::function<RunResult()>& scan);
