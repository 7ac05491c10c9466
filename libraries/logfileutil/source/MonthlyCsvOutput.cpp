#include "MonthlyCsvOutput.h"

#include "DateTime.h"
#include "DateTimeDetails.h"

namespace Zarvel {

using ZarvelCorelib::DateTime;
using ZarvelCorelib::DateTimeDetails;

MonthlyCsvOutput::MonthlyCsvOutput(CSVWriter& writer, const std::string& deviceName,
                                   const std::string& header, std::size_t batchSize)
    : writer_(writer), deviceName_(deviceName), header_(header), batchSize_(batchSize), open_(false) {}

void MonthlyCsvOutput::selectMonth(std::uint64_t dateTimeMilliseconds) {
    const DateTimeDetails details((DateTime(dateTimeMilliseconds)));
    if (writer_.setCSVFileName(deviceName_, details)) {
        // Another month: the pending lines go to the old file before it is closed.
        if (open_) {
            writer_.writeLines(pending_);
            writer_.closeCSV();
            open_ = false;
        }
        open();
    } else if (!open_) {
        open();
    }
}

void MonthlyCsvOutput::open() {
    writer_.createCSV(header_);
    open_ = true;
}

void MonthlyCsvOutput::add(const std::string& line) {
    pending_.push_back(line);
    if (pending_.size() >= batchSize_)
        writer_.writeLines(pending_);
}

bool MonthlyCsvOutput::close() {
    if (!open_)
        return false;
    // The last lines are written and the file closed however many are pending, none included.
    writer_.writeLines(pending_);
    open_ = false;
    writer_.closeCSV();
    return true;
}

} // namespace Zarvel
