#include "CsvRunOutput.h"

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
        logger_.error(error);
        return false;
    }
    return true;
}

void CsvRunOutput::addLine(const std::string& metaTime, const std::string& line) {
    try {
        // The rows of a file share its meta time: the text is read once.
        if (metaTime != metaTime_) {
            metaTime_ = metaTime;
            metaMilliseconds_ = ZarvelCorelib::StringTools::toUInt64(metaTime);
        }
        csv_.selectMonth(metaMilliseconds_);
    } catch (const Exception& error) {
        // The run goes on with the rows that can still be written, but it has failed.
        logger_.error(error);
        failed_ = true;
    }
    csv_.add(line);
}

bool CsvRunOutput::finish(const std::string& lastHostKey) {
    try {
        const bool rowsWritten = csv_.close();
        if (failed_)
            return false;
        // A run that wrote no row writes no status file: the one read at the start is consumed.
        if (rowsWritten)
            writer_.createStatusFile(lastHostKey);
    } catch (const Exception& error) {
        logger_.error(error);
        return false;
    }
    return true;
}

} // namespace Zarvel
