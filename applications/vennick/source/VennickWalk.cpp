// The walk over the converter's tree: one file node at a time, its main values, then each
// device with its licences. The row values are collected in lists of texts: the main list
// (host, domain, os, tz, DLL version, DLL channels) and the usage list (the time, "vector"
// in data-log mode, then the device's serial, hardware type, hardware name, driver and
// channels).

#include "Vennick.h"

#include "CSVWriter.h"
#include "RawPollCvtrVector.h"
#include "StringTools.h"
#include "UnixSeconds.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace Zarvel {

namespace StringTools = ZarvelCorelib::StringTools;

namespace {

// The meta attributes that the walk reads, numbered once.
const Node::AttributeName metaAttributes[] = {
    Node::AttributeName("host"), Node::AttributeName("domain"), Node::AttributeName("os"),
    Node::AttributeName("tz"),   Node::AttributeName("time"),   Node::AttributeName("collection-interval")};

} // namespace

bool Vennick::processParsedData() {
    logInfo("Vennick::processParsedData: Processing collected data started.");
    const std::vector<Node>& files = sortedFileNodes();
    for (std::size_t i = 0; i < files.size(); ++i) {
        previous_ = current_;
        if (!getMainData(files[i]))
            continue;
        if (i > 0 && isDataLogFormat())
            processZarvelOutput();
        getUsageData(files[i]);
        if (isCsvFormat() && !processCSVOutput())
            return false;
    }
    logInfo("Vennick::processParsedData: Done processing collected data.");
    return true;
}

bool Vennick::getMainData(Node fileNode) {
    logInfo("Vennick::getMainData: Collecting main data.");
    sameHost_ = false;
    fileRowAdded_ = false;
    if (fileNode.childCount() == 0) {
        logDebug("Vennick::getMainData: Failed to get main data. Node is empty.");
        return false;
    }
    fileNode.firstChild("meta");
    // The values are read in one pass and copied into texts that keep their storage from
    // file to file.
    std::string_view meta[std::size(metaAttributes)];
    fileNode.attributeTexts(metaAttributes, meta, std::size(metaAttributes));
    current_.host.assign(meta[0]);
    current_.domain.assign(meta[1]);
    current_.os.assign(meta[2]);
    current_.tz.assign(meta[3]);
    mainList_.clear();
    for (const std::string* value : {&current_.host, &current_.domain, &current_.os, &current_.tz})
        mainList_.push_back(*value);
    time_ = StringTools::toInt64(meta[4]);
    if (!firstTimeSet_) {
        firstTime_ = StringTools::toString(static_cast<long long>(time_));
        firstTimeSet_ = true;
    }
    // The CSV Time column: Unix seconds, whole (no 32-bit cut).
    if (isCsvFormat())
        time_ = unixSecondsOf(time_);
    CSVWriter::appendNumber(usageList_.emplace_back(), static_cast<long long>(time_));
    collectionInterval_.assign(meta[5]);
    fileNode.parent().firstChild("dll");
    std::string_view dll[std::size(RawPollCvtrVector::dllAttributes)];
    fileNode.attributeTexts(RawPollCvtrVector::dllAttributes, dll, std::size(dll));
    current_.dllVersion.assign(dll[0]);
    current_.dllChannels.assign(dll[1]);
    mainList_.push_back(current_.dllVersion);
    mainList_.push_back(current_.dllChannels);

    if (statusList_.size() == mainList_.size() &&
        std::equal(statusList_.begin(), statusList_.end(), mainList_.begin()))
        sameHost_ = true;
    else
        statusList_.assign(mainList_.begin(), mainList_.end());
    logInfo("Vennick::getMainData: Done collecting main data.");
    return true;
}

void Vennick::getUsageData(Node fileNode) {
    logInfo("Vennick::getUsageData: Collecting usage data.");
    fileNode.firstChild("dongles");
    const std::vector<Node> devices = fileNode.children("");
    if (devices.empty())
        logDebug("Vennick::getUsageData: Failed to get data. Usage is empty.");
    for (const Node& device : devices) {
        getUsageInfo(device);
        getLicenseInfo(device);
    }
    mainList_.clear();
    usageList_.clear();
    if (!devices.empty())
        logInfo("Vennick::getUsageData: Done collecting usage data.");
}

void Vennick::getUsageInfo(const Node& device) {
    logInfo("Vennick::getUsageInfo: Collecting usage information.");
    if (isDataLogFormat())
        usageList_.push_back("vector");
    std::string_view values[std::size(RawPollCvtrVector::deviceAttributes)];
    device.attributeTexts(RawPollCvtrVector::deviceAttributes, values, std::size(values));
    for (const std::string_view value : values)
        usageList_.emplace_back(value);
    // The time leads the list: devices of different files are the same usage only when
    // their times are equal too.
    sameUsage_ = previousUsageList_ == usageList_;
    previousUsageList_ = usageList_;
    logInfo("Vennick::getUsageInfo: Done collecting usage information.");
}

void Vennick::getLicenseInfo(const Node& device) {
    logInfo("Vennick::getLicenseInfo: Collecting license information.");
    const std::vector<Node> licences = device.children("");
    if (licences.empty()) {
        logDebug("Vennick::getLicenseInfo: License usage is empty.");
        keepOnlyTime();
        return;
    }
    for (const Node& licence : licences) {
        const std::string_view index = licence.attributeText(RawPollCvtrVector::indexAttribute);
        if (isDataLogFormat()) {
            addZarvelOutput(licence.getName(), index);
        } else {
            licenceNames_.push_back(licence.getName());
            licenceIndexes_.emplace_back(index);
        }
    }
    if (isCsvFormat())
        addCSVOutput();
    keepOnlyTime();
    licenceNames_.clear();
    licenceIndexes_.clear();
    logInfo("Vennick::getLicenseInfo: Done collecting license information.");
}

void Vennick::keepOnlyTime() {
    if (usageList_.size() > 1)
        usageList_.resize(1);
}

} // namespace Zarvel
