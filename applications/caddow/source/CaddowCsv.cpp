// CSV output: one file per month ("CodeMeter-<month>-<year>.csv"), rows written in
// batches, and the status file "codemeter.status" with the host key of the last row.

#include "Caddow.h"

#include "StringTools.h"

namespace Zarvel {

using ZarvelCorelib::Exception;

namespace {

const char* const deviceName = "CodeMeter";
const char* const statusFileName = "codemeter.status";

} // namespace

void Caddow::addCsvRow() {
    writeCsvHeader();
    csv_->add(row_.csvLine(sameHost_, sameContainer_, sameFirm_));
    sameHost_ = true;
    sameContainer_ = true;
    sameFirm_ = true;
}

void Caddow::writeCsvHeader() {
    try {
        csv_->selectMonth(ZarvelCorelib::StringTools::toUInt64(row_.time));
    } catch (const Exception& error) {
        // The run goes on with the rows that can still be written, but it has failed.
        appLogger_.error(error);
        outputFailed_ = true;
    }
}

bool Caddow::writeCsv() {
    try {
        lastHostKey_ = csvWriter_->readStatusFile(statusFileName);
    } catch (const Exception& error) {
        appLogger_.error(error);
        return false;
    }
    csv_.reset(new MonthlyCsvOutput(*csvWriter_, deviceName, CodeMeterRow::csvHeader));
    getCodeMeterData();
    try {
        // The last file is written and closed however many lines are pending (none when
        // the row count is a multiple of the batch size).
        const bool rowsWritten = csv_->close();
        if (outputFailed_)
            return false;
        // A run without rows (a machine without containers) is a run like any other; it
        // writes no status file, so the one read above is consumed.
        if (rowsWritten)
            csvWriter_->createStatusFile(lastHostKey_);
    } catch (const Exception& error) {
        appLogger_.error(error);
        return false;
    }
    return true;
}

} // namespace Zarvel
