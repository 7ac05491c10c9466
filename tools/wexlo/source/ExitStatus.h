#pragma once
// Exit codes of the program and how they reach the shell.

// Exit codes besides the runtime's last-error codes.
enum WexloExitCode {
    ExitSuccess = 0,
    ExitEmpty = 8, // option x given and no box found
    ExitBadCommandLine = 11,
    ExitOutOfMemory = 12,         // the option table could not be built
    ExitFailureWithoutCode = 255, // a runtime failure whose code says success
};

// The exit code of a failed runtime call with the runtime's last-error code: the code
// itself, but never 0.
int failureExitCode(unsigned lastError);

// The 8-bit process status for an exit code: its low 8 bits, or 255 when those are 0
// for a nonzero code, so that no failure reaches the shell as success.
int processStatus(int exitCode);
