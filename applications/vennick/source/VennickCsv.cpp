// CSV output: the lines of each source file go into the CSV file of that file's month
// ("Vector-<month>-<year>.csv", 14 columns), which is opened, appended to and closed per
// file. A line leaves out the main values (six commas) when the host's main values equal
// those of the line before, and the device values too (twelve commas) for a further
// licence of the same device.

#include "Vennick.h"

#include "CSVWriter.h"
#include "RunFailure.h"
#include "UnixSeconds.h"

namespace Zarvel {

using ZarvelCorelib::Exception;
using ZarvelCorelib::ParamStream;

namespace {

const char* const csvHeader = "Host,Domain,OS,Timezone,DLL_Version,Channels,"
                              "Time,Serial,Hardware_Type,Hardware_Name,Driver,Dongle_Channels,License_Name,"
                              "License_Index";

// Appends each value as a CSV field followed by ",".
void appendFields(std::string& text, const std::vector<std::string>& values) {
    for (const std::string& value : values) {
        CSVWriter::appendField(text, value);
        text += ',';
    }
}

} // namespace

void Vennick::addCSVOutput() {
    // Built up value by value in storage kept from line to line.
    std::string& lead = csvLead_;
    lead.clear();
    if (!sameHost_) {
        logDebug("Vennick::addCSVOutput: Got different Main data.");
        appendFields(lead, mainList_);
        appendFields(lead, usageList_);
        addLicenseinfo(lead);
        sameHost_ = true;
    } else if (!sameUsage_) {
        logDebug("Vennick::addCSVOutput: Got different Usage data.");
        lead.assign(mainList_.size(), ',');
        appendFields(lead, usageList_);
        addLicenseinfo(lead);
    } else {
        addLicenseinfo(lead);
    }
    logInfo("Vennick::addCSVOutput: Adding done.");
}

void Vennick::addLicenseinfo(const std::string& line) {
    const std::size_t elided = mainList_.size() + usageList_.size();
    const bool firstHasLine = !(sameHost_ && sameUsage_);
    for (std::size_t i = 0; i < licenceNames_.size(); ++i) {
        const std::size_t start = csvText_.size();
        if (i == 0 && firstHasLine)
            csvText_ += line;
        else
            csvText_.append(elided, ',');
        CSVWriter::appendField(csvText_, licenceNames_[i]);
        csvText_ += ',';
        CSVWriter::appendField(csvText_, licenceIndexes_[i]);
        csvLineEnds_.push_back(csvText_.size());
        if (appLogger_.isDebugEnabled())
            appLogger_.debug("Vennick::addLicenseinfo: Adding collected information \"%\"",
                             ParamStream::of(csvText_.substr(start)));
    }
}

bool Vennick::processCSVOutput() {
    logInfo("Vennick::processCSVOutput: Preparing output file...");
    if (csvLineEnds_.empty())
        return true;
    try {
        if (!csv_)
            csv_.reset(new MonthlyCsvOutput(*csvWriter_, csvDeviceName, csvHeader));
        // The month of the file's Unix seconds, back in DateTime milliseconds.
        csv_->selectMonth(static_cast<std::uint64_t>(dateTimeMillisecondsOf(time_)));
        std::size_t start = 0;
        for (const std::size_t end : csvLineEnds_) {
            csv_->add(std::string_view(csvText_).substr(start, end - start));
            start = end;
        }
        csvText_.clear();
        csvLineEnds_.clear();
        csv_->close();
    } catch (const Exception& error) {
        reportRunFailure(appLogger_, error);
        return false;
    }
    logInfo("Vennick::processCSVOutput: Done preparing output file...");
    return true;
}

} // namespace Zarvel
