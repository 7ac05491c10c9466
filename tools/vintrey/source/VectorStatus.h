#pragma once
// The scan: asks the Vector XL driver library for its channels and the licences of each
// device, and prints the Vector dump on standard output.

#include "ExitStatus.h"
#include "VectorLibrary.h"

// Exit codes of vintrey besides the library's statuses and those of ExitStatus.h.
enum VintreyExitCode {
    VintreyExitEmpty = 129, // option x given and no device found
    VintreyExitBadCommandLine = 255,
};

// Prints the dump (without its closing lines) and gives how the scan ended.
RunResult printVintreyus(const VectorLibrary& library);
