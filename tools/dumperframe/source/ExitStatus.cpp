#include "ExitStatus.h"

RunResult runtimeFailure(unsigned lastError) {
    return RunResult{static_cast<int>(lastError), true};
}

int processStatus(const RunResult& result) {
    int status = result.exitCode & 0xFF;
    bool failed = result.exitCode != 0 || result.runtimeFailed;
    return status == 0 && failed ? ExitFailureWithoutCode : status;
}
