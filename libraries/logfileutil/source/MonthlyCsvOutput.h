#pragma once
// The CSV output of a poll parser through its CSVWriter: one file per device name and
// month, the header line first in a new file, lines kept pending and written in batches,
// and at the end the pending lines written and the file closed.
//
// Errors of the writer (CSVWriter's error classes) leave the calls; the program decides
// whether its run goes on.

#include "CSVWriter.h"
#include "DateTimeDetails.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Zarvel {

class MonthlyCsvOutput {
public:
    MonthlyCsvOutput(CSVWriter& writer, const std::string& deviceName, const std::string& header,
                     std::size_t batchSize = 1000);

    // Makes the file of the month of the DateTime milliseconds the open one: when another
    // file is open, its pending lines are written and it is closed first; an existing file
    // is appended to, a new one starts with the header line.
    void selectMonth(std::uint64_t dateTimeMilliseconds);
    // Adds a line to the pending ones; a full batch is written to the open file.
    void add(std::string_view line);
    // Writes the pending lines and closes the open file; false when no file was open.
    bool close();
    bool isOpen() const { return open_; }

private:
    void open();
    // Writes the pending lines to the open file (none pending: nothing).
    void writePending();

    CSVWriter& writer_;
    const std::string deviceName_;
    const std::string header_;
    const std::size_t batchSize_;
    // The pending lines, each ended by "\n", and their number.
    std::string pending_;
    std::size_t pendingLines_;
    bool open_;
    // The month of the last DateTime milliseconds selected, and their day.
    static constexpr std::uint64_t millisecondsPerDay = 86400000;
    static constexpr std::uint64_t noDay = UINT64_MAX;
    bool monthKnown_;
    std::uint64_t monthDay_;
    ZarvelCorelib::DateTimeDetails month_;
};

} // namespace Zarvel
