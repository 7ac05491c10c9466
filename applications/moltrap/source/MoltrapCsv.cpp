// CSV output: one file per month ("WibuKey-<month>-<year>.csv"), rows written in batches,
// and the status file "wibukey.status" with the host key of the last row.

#include "Moltrap.h"

#include "DateTime.h"
#include "StringTools.h"

namespace Zarvel {

using ZarvelCorelib::DateTime;
using ZarvelCorelib::DateTimeDetails;
using ZarvelCorelib::Exception;

namespace {

const char* const deviceName = "WibuKey";
const char* const statusFileName = "wibukey.status";

} // namespace

void Moltrap::addCsvRow() {
    writeCsvHeader();
    pendingCsvLines_.push_back(row_.csvLine(sameHost_, sameBox_));
    if (pendingCsvLines_.size() >= batchSize_)
        csvWriter_->writeLines(pendingCsvLines_);
    sameHost_ = true;
    sameBox_ = true;
}

void Moltrap::writeCsvHeader() {
    try {
        const DateTimeDetails details(DateTime(ZarvelCorelib::StringTools::toUInt64(row_.time)));
        if (csvWriter_->setCSVFileName(deviceName, details)) {
            // Another month: the pending lines go to the old file before it is closed.
            if (csvFileOpen_) {
                csvWriter_->writeLines(pendingCsvLines_);
                csvWriter_->closeCSV();
            }
            csvWriter_->createCSV(WibuKeyRow::csvHeader);
            csvFileOpen_ = true;
        } else if (!csvFileOpen_) {
            csvWriter_->createCSV(WibuKeyRow::csvHeader);
            csvFileOpen_ = true;
        }
    } catch (const Exception& error) {
        // The run goes on with the rows that can still be written, but it has failed.
        appLogger_.error(error);
        outputFailed_ = true;
    }
}

bool Moltrap::writeCsv() {
    try {
        lastHostKey_ = csvWriter_->readStatusFile(statusFileName);
    } catch (const Exception& error) {
        appLogger_.error(error);
        return false;
    }
    getWibuKeyData();
    try {
        // The last file is written and closed however many lines are pending, none
        // included (a row count that is a multiple of the batch size).
        const bool rowsWritten = csvFileOpen_;
        if (csvFileOpen_) {
            csvWriter_->writeLines(pendingCsvLines_);
            csvWriter_->closeCSV();
            csvFileOpen_ = false;
        }
        if (outputFailed_)
            return false;
        // A run that wrote no row writes no status file: the one read above is consumed.
        if (rowsWritten)
            csvWriter_->createStatusFile(lastHostKey_);
    } catch (const Exception& error) {
        appLogger_.error(error);
        return false;
    }
    return true;
}

} // namespace Zarvel
