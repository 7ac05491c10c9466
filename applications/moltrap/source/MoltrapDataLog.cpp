// Data-log output: consecutive source files of one host key make one group, and each group
// becomes one signed data log of module "license" and data type "wibukey".

#include "Moltrap.h"

namespace Zarvel {

void Moltrap::addDataLogRow() {
    if (!sameHost_) {
        // The row opens a new group; the pending one is written first.
        if (!group_.empty())
            writeDataLogGroup();
        group_.setHeader(row_.groupHeader());
    }
    group_.addRow(row_.dataLogValues(), row_.collectionInterval);
    sameHost_ = true;
    sameBox_ = true;
}

void Moltrap::writeDataLogGroup() {
    // A group whose target could not be set is not written, and the run fails.
    if (!group_.write(*logWriter_, getApplicationName(), appLogger_))
        outputFailed_ = true;
}

bool Moltrap::writeDataLogs() {
    getWibuKeyData();
    if (!group_.empty())
        writeDataLogGroup();
    return !outputFailed_;
}

} // namespace Zarvel
