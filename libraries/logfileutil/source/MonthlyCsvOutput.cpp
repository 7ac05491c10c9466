#include "MonthlyCsvOutput.h"

#include "DateTime.h"
#include "DateTimeDetails.h"

namespace Zarvel {

using ZarvelCorelib::DateTime;
using ZarvelCorelib::DateTimeDetails;

MonthlyCsvOutput::MonthlyCsvOutput(CSVWriter& writer, const std::string& deviceName,
                                   const std::string& header, std::size_t batchSize)
    : writer_(writer), deviceName_(deviceName), header_(header), batchSize_(batchSize), pendingLines_(0),
      open_(false), monthKnown_(false), monthDay_(0) {}

void MonthlyCsvOutput::selectMonth(std::uint64_t dateTimeMilliseconds) {
    // The month and year follow from the day alone (0 is no time, a day of its own): the
    // details are worked out once per day.
    const std::uint64_t day = dateTimeMilliseconds == 0 ? noDay : dateTimeMilliseconds / millisecondsPerDay;
    if (!monthKnown_ || day != monthDay_) {
        month_ = DateTimeDetails(DateTime(dateTimeMilliseconds));
        monthDay_ = day;
        monthKnown_ = true;
    }
    if (writer_.setCSVFileName(deviceName_, month_)) {
        // Another month: the pending lines go to the old file before it is closed.
        if (open_) {
            writePending();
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

void MonthlyCsvOutput::add(std::string_view line) {
    pending_ += line;
    pending_ += '\n';
    if (++pendingLines_ >= batchSize_)
        writePending();
}

void MonthlyCsvOutput::writePending() {
    writer_.writeText(pending_);
    pendingLines_ = 0;
}

bool MonthlyCsvOutput::close() {
    if (!open_)
        return false;
    // The last lines are written and the file closed however many are pending, none included.
    writePending();
    open_ = false;
    writer_.closeCSV();
    return true;
}

} // namespace Zarvel
