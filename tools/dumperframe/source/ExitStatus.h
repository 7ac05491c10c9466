#pragma once
// Exit codes of the program and how they reach the shell.

// Exit codes besides the runtime's last-error codes.
enum WexloExitCode {
    ExitSuccess = 0,
    ExitEmpty = 8, // option x given and no box found
    ExitBadCommandLine = 11,
    ExitOutOfMemory = 12,         // the option table could not be built
    ExitFailureWithoutCode = 255, // status of a failure whose code would read as success
};

// How a run ends: the exit code that the closing line shows, and whether that code is
// the last-error code of a failed runtime call (which may be 0).
struct RunResult {
    int exitCode = ExitSuccess;
    bool runtimeFailed = false;
};

// The end of a run after a failed runtime call with the runtime's last-error code.
RunResult runtimeFailure(unsigned lastError);

// The 8-bit process status of a run: the low 8 bits of its exit code, or 255 when those
// are 0 for a nonzero code or a failed runtime call, so that no failure reaches the
// shell as success.
int processStatus(const RunResult& result);
