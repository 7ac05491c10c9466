#pragma once
// Exit codes of the status dumpers and how they reach the shell.

// Exit codes that every dumper shares; each adds its own code for an empty scan and for
// a bad command line, and the codes of its runtime's failures.
enum DumperExitCode {
    ExitSuccess = 0,
    ExitOutOfMemory = 12, // the option table could not be built
    // Standard output could not be written: the dump is lost. The code that sysexits.h
    // gives an input/output error, apart from the dumpers' own codes; the runtimes' codes
    // reach the shell by their low 8 bits, so that no code is kept clear of every one.
    ExitOutputFailed = 74,
    ExitFailureWithoutCode = 255, // status of a failure whose code would read as success
};

// How a run ends: the exit code that the closing line shows, and whether that code is
// the failure code of a runtime call (which may be 0).
struct RunResult {
    int exitCode = ExitSuccess;
    bool runtimeFailed = false;
};

// The end of a run after a failed runtime call with the runtime's failure code.
RunResult runtimeFailure(unsigned code);

// The 8-bit process status of a run: the low 8 bits of its exit code, or 255 when those
// are 0 for a nonzero code or a failed runtime call, so that no failure reaches the
// shell as success.
int processStatus(const RunResult& result);
