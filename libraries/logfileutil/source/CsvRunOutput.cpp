#include "CsvRunOutput.h"

#include "RunFailure.h"
#include "StringTools.h"

namespace Zarvel {

using ZarvelCorelib::Exception;

CsvRunOutput::CsvRunOutput(CSVWriter& writer, ZarvelCorelib::Logger& logger, const std::string& deviceName,
                           const std::string& header, const std::string& statusFileName)
    : writer_(writer), logger_(logger), csv_(writer, deviceName, header), statusFileName_(statusFileName),
      failed_(false) {}

bool CsvRunOutput::start(std::string& lastHostKey) {
    try {
        lastHostKey = writer_.readStatusFile(statusFileName_);
    } catch (const Exception& error) {
        reportRunFailure(logger_, error);
        return false;
    }
    return true;
}

void CsvRunOutput::addLine(const std::string& metaTime, const std::string& line) {
    // Once a write has failed the run has failed: the rows after it are not tried, so
    // that one failure is reported once, not once per row.
    if (failed_)
        return;
    try {
        // The rows of a file share its meta time: the text is read once.
        if (metaTime != metaTime_) {
            metaTime_ = metaTime;
            metaMilliseconds_ = ZarvelCorelib::StringTools::toUInt64(metaTime);
        }
        csv_.selectMonth(metaMilliseconds_);
        csv_.add(line);
    } catch (const Exception& error) {
        reportRunFailure(logger_, error);
        failed_ = true;
    }
}

bool CsvRunOutput::finish(const std::string& lastHostKey) {
    // A failed run writes nothing more: its output is undone.
    if (failed_)
        return false;
    try {
        const bool rowsWritten = csv_.close();
        // A run that wrote no row writes no status file: the one read at the start is consumed.
        if (rowsWritten)
            writer_.createStatusFile(lastHostKey);
    } catch (const Exception& error) {
        reportRunFailure(logger_, error);
        return false;
    }
    return true;
}

} // namespace Zarvel
