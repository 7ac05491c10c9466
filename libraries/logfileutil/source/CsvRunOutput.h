#pragma once
// The CSV output of one run of a poll parser whose status file holds the host key of the
// last row written (moltrap's "wibukey.status", caddow's "codemeter.status"): the status
// file is read and removed before the first row, each row's line goes to the file of the
// month of its meta time, and at the end the pending lines are written, the file closed
// and, when the run wrote rows, the status file written with the last row's host key. A
// run without rows writes no status file.
//
// A failure is said once, in the log and on standard error (RunFailure.h): it fails the
// output (finish answers false), nothing further is written, and the program then ends
// its run with exit code 2.

#include "CSVWriter.h"
#include "Logger.h"
#include "MonthlyCsvOutput.h"

#include <cstdint>
#include <string>

namespace Zarvel {

class CsvRunOutput {
public:
    CsvRunOutput(CSVWriter& writer, ZarvelCorelib::Logger& logger, const std::string& deviceName,
                 const std::string& header, const std::string& statusFileName);

    // Reads and removes the status file into lastHostKey ("" without one); false when it
    // cannot be read or removed.
    bool start(std::string& lastHostKey);
    // Adds a row's line to the file of the month of the meta time (DateTime milliseconds
    // as text).
    void addLine(const std::string& metaTime, const std::string& line);
    // Writes the pending lines, closes the file and writes the status file; false when
    // any of the run's CSV output failed.
    bool finish(const std::string& lastHostKey);

private:
    CSVWriter& writer_;
    ZarvelCorelib::Logger& logger_;
    MonthlyCsvOutput csv_;
    const std::string statusFileName_;
    bool failed_;
    // The meta time of the last line and its value ("" reads as 0).
    std::string metaTime_;
    std::uint64_t metaMilliseconds_ = 0;
};

} // namespace Zarvel
