#pragma once
// The scan: asks the WibuKey runtime for its ports, the boxes on each port and their
// entries, and prints the WibuKey dump on standard output.

#include "ExitStatus.h"
#include "WibuKeyRuntime.h"

// Exit codes of wexlo besides the runtime's last-error codes and those of ExitStatus.h.
enum WexloExitCode {
    WexloExitEmpty = 8, // option x given and no box found
    WexloExitBadCommandLine = 11,
};

// Prints the dump (without its closing lines) and gives how the scan ended.
RunResult printWibuKeyStatus(const WibuKeyRuntime& runtime);

// Prints "# " and the runtime's text of its last error.
void printLastError(const WibuKeyRuntime& runtime);
