#pragma once
// Runs a built program as a subprocess with a controlled environment and captures
// what it prints and how it ends.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ZarvelTest {

struct Environment {
    std::map<std::string, std::string> set; // variables given these values
    std::vector<std::string> unset;         // variables removed from the inherited environment
    long long fileSizeLimit = -1;           // the process's file-size limit in bytes; -1: inherited
};

struct ProcessResult {
    int exitCode = -1; // exit status, or -1 when the process was killed by a signal
    int signal = 0;    // the signal that ended it, 0 when it exited
    bool timedOut = false;
    std::string out;
    std::string err;
};

// Starts argv[0] (a path) with argv, in directory cwd when not empty, feeding stdinText
// on standard input. A process still running after timeoutSeconds is killed. `started`,
// when given, learns the process id as soon as the process exists (for a test that
// signals it while it runs).
ProcessResult runProcess(const std::vector<std::string>& argv, const Environment& env = {},
                         const std::string& cwd = "", const std::string& stdinText = "",
                         int timeoutSeconds = 60, const std::function<void(int pid)>& started = nullptr);

// A result as one text that a child process can hand back (see ChildProcess.h), and the
// result read back from that text (exit code -1 and no output when it is no such text).
std::string resultReport(const ProcessResult& result);
ProcessResult resultFromReport(const std::string& report);

// The same command run through the shell with its standard output sent to `file` (such as
// /dev/full) instead of the pipe that runProcess reads.
std::vector<std::string> withStandardOutputTo(const std::string& file, const std::vector<std::string>& argv);

// Path of a program built into the build tree's bin directory.
std::string programPath(const std::string& name);

// Directory that holds the stand-in vendor runtimes.
std::string runtimeDirectory();

// Root of the source tree (for test fixtures kept beside the tests).
std::string sourceDirectory();

// An environment that keeps a program away from the machine's real settings: its own
// registry store, lock directory and common data folder under `root`, the C library
// zone `tz` and, when not empty, the suite's own zone text `zarvelTz` (else unset).
// The stand-in runtimes are found first on the library path; no simulated machine or
// simulated host address is set.
Environment isolatedEnvironment(const std::string& root, const std::string& tz = "UTC",
                                const std::string& zarvelTz = "");

} // namespace ZarvelTest
