// CSV output: one file per month ("WibuKey-<month>-<year>.csv"), rows written in batches,
// and the status file "wibukey.status" with the host key of the last row.

#include "Moltrap.h"

#include "StringTools.h"

namespace Zarvel {

using ZarvelCorelib::Exception;

namespace {

const char* const deviceName = "WibuKey";
const char* const statusFileName = "wibukey.status";

} // namespace

void Moltrap::addCsvRow() {
    writeCsvHeader();
    csv_->add(row_.csvLine(sameHost_, sameBox_));
    sameHost_ = true;
    sameBox_ = true;
}

void Moltrap::writeCsvHeader() {
    try {
        csv_->selectMonth(ZarvelCorelib::StringTools::toUInt64(row_.time));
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
    csv_.reset(new MonthlyCsvOutput(*csvWriter_, deviceName, WibuKeyRow::csvHeader));
    getWibuKeyData();
    try {
        const bool rowsWritten = csv_->close();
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
