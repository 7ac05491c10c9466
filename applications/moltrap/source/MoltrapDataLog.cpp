// Data-log output: consecutive source files of one host key make one group, and each group
// becomes one signed data log of module "license" and data type "wibukey".

#include "Moltrap.h"

namespace Zarvel {

using ZarvelCorelib::Exception;

void Moltrap::addDataLogRow() {
    if (!sameHost_) {
        // The row opens a new group; the pending one is written first.
        if (!groupRows_.empty())
            writeDataLogGroup();
        groupHeader_ = row_.groupHeader();
    }
    groupRows_[nextRowNumber_++] = row_.dataLogValues();
    groupCollectionInterval_ = row_.collectionInterval;
    sameHost_ = true;
    sameBox_ = true;
}

bool Moltrap::setupDataLogWriter(const std::string& collectionInterval) {
    columnLine_ = WibuKeyRow::columnLine;
    logWriter_->setTargetDir(getApplicationName());
    try {
        logWriter_->setTargetModule("license");
        logWriter_->setTargetDataType("wibukey");
        logWriter_->setTargetInterval(collectionInterval);
        logWriter_->setTargetAppName(getApplicationName());
        logWriter_->setColumns(columnLine_);
    } catch (const Exception& error) {
        appLogger_.error(error);
        return false;
    }
    return true;
}

void Moltrap::writeDataLogGroup() {
    if (setupDataLogWriter(groupCollectionInterval_)) {
        logWriter_->logWriter(groupHeader_, groupRows_, false);
    } else {
        // A group whose target or columns could not be set would become a data log
        // without its records: it is not written, and the run fails.
        outputFailed_ = true;
    }
    groupHeader_.clear();
    groupRows_.clear();
    nextRowNumber_ = 0;
}

bool Moltrap::writeDataLogs() {
    getWibuKeyData();
    if (!groupRows_.empty())
        writeDataLogGroup();
    return !outputFailed_;
}

} // namespace Zarvel
