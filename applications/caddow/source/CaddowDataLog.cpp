// Data-log output: consecutive source files of one host key make one group, and each group
// becomes one signed data log of module "license" and data type "codemeter", whose two
// licence counts are numbers.

#include "Caddow.h"

namespace Zarvel {

void Caddow::addDataLogRow() {
    if (!sameHost_) {
        // The row opens a new group; the pending one is written first.
        if (!group_.empty())
            writeDataLogGroup();
        group_.setHeader(row_.groupHeader());
    }
    group_.addRow(row_.dataLogValues(), row_.collectionInterval);
    sameHost_ = true;
    sameContainer_ = true;
    sameFirm_ = true;
}

void Caddow::writeDataLogGroup() {
    // A group whose target could not be set is not written, and the run fails.
    if (!group_.write(*logWriter_, getApplicationName(), appLogger_))
        outputFailed_ = true;
}

bool Caddow::writeDataLogs() {
    getCodeMeterData();
    if (!group_.empty())
        writeDataLogGroup();
    return !outputFailed_;
}

} // namespace Zarvel
