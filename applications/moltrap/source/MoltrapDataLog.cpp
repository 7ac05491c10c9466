// Data-log output: consecutive source files of one host key make one group, and each group
// becomes one signed data log of module "license" and data type "wibukey".

#include "Moltrap.h"

namespace Zarvel {

void Moltrap::addDataLogRow() {
    // A row of another host opens a new group; the pending one is written first, and a
    // group that could not be written (its target not set, or a write failed) fails the run,
    // and no further group is tried, so that the failure is said once.
    if (!sameHost_ && !outputFailed_ &&
        !group_.startGroup(row_.groupHeader(), *logWriter_, getApplicationName(), appLogger_))
        outputFailed_ = true;
    row_.addTo(group_);
    sameHost_ = true;
    sameBox_ = true;
}

bool Moltrap::writeDataLogs() {
    getWibuKeyData();
    const bool lastWritten = !outputFailed_ && group_.finish(*logWriter_, getApplicationName(), appLogger_);
    return lastWritten && !outputFailed_;
}

} // namespace Zarvel
