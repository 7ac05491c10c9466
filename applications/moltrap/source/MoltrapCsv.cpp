// CSV output: one file per month ("WibuKey-<month>-<year>.csv"), rows written in batches,
// and the status file "wibukey.status" with the host key of the last row.

#include "Moltrap.h"

namespace Zarvel {

namespace {

const char* const deviceName = "WibuKey";
const char* const statusFileName = "wibukey.status";

} // namespace

void Moltrap::addCsvRow() {
    row_.csvLine(csvLine_, sameHost_, sameBox_);
    csv_->addLine(row_.time, csvLine_);
    sameHost_ = true;
    sameBox_ = true;
}

bool Moltrap::writeCsv() {
    csv_.reset(new CsvRunOutput(*csvWriter_, appLogger_, deviceName, WibuKeyRow::csvHeader, statusFileName));
    if (!csv_->start(lastHostKey_))
        return false;
    getWibuKeyData();
    return csv_->finish(lastHostKey_);
}

CsvOutputNames Moltrap::csvOutputNames() const {
    return {deviceName, statusFileName};
}

} // namespace Zarvel
