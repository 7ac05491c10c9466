#include "ExitStatus.h"

int failureExitCode(unsigned lastError) {
    return lastError == 0 ? ExitFailureWithoutCode : static_cast<int>(lastError);
}

int processStatus(int exitCode) {
    int status = exitCode & 0xFF;
    return status == 0 && exitCode != 0 ? ExitFailureWithoutCode : status;
}
