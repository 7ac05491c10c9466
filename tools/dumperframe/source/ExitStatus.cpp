/*
 * Carries exit codes into the 8-bit process status: 103 stays 103, 256 becomes 255.
 */
#include "ExitStatus.h"

RunResult runtimeFailure(unsigned code) {
    return RunResult{static_cast<int>(code), true};
}

int processStatus(const RunResult& result) {
    int status = result.exitCode & 0xFF;
    bool failed = result.exitCode != 0 || result.runtimeFailed;
    return status == 0 && failed ? ExitFailureWithoutCode : status;
}
