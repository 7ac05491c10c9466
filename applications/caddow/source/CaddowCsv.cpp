// CSV output: one file per month ("CodeMeter-<month>-<year>.csv"), rows written in
// batches, and the status file "codemeter.status" with the host key of the last row.

#include "Caddow.h"

namespace Zarvel {

namespace {

const char* const deviceName = "CodeMeter";
const char* const statusFileName = "codemeter.status";

} // namespace

void Caddow::addCsvRow() {
    row_.csvLine(csvLine_, sameHost_, sameContainer_, sameFirm_);
    csv_->addLine(row_.time, csvLine_);
    sameHost_ = true;
    sameContainer_ = true;
    sameFirm_ = true;
}

bool Caddow::writeCsv() {
    // A run without rows (a machine without containers) ends like any other.
    csv_.reset(
        new CsvRunOutput(*csvWriter_, appLogger_, deviceName, CodeMeterRow::csvHeader, statusFileName));
    if (!csv_->start(lastHostKey_))
        return false;
    getCodeMeterData();
    return csv_->finish(lastHostKey_);
}

CsvOutputNames Caddow::csvOutputNames() const {
    return {deviceName, statusFileName};
}

} // namespace Zarvel
