// The walk over the converter's tree: file nodes sorted by host and time, and one row per
// dongle entry.

#include "Moltrap.h"

#include <iterator>
#include <string_view>
#include <utility>

namespace Zarvel {

using ZarvelCorelib::ParamStream;

void Moltrap::getWibuKeyData() {
    const std::vector<Node>& files = sortedFileNodes();
    if (files.empty())
        appLogger_.debug("WibukeyParser::getWibuKeyData: Wibukey node does not have a children.");
    for (const Node& file : files) {
        file.children("", parts_);
        if (parts_.empty())
            appLogger_.debug("WibukeyParser::getWibuKeyData: File node does not have a children.");
        for (const Node& part : parts_) {
            // Compared as views: the names are told apart by their lengths mostly.
            const std::string_view name = part.getName();
            if (name == "meta")
                readMeta(part);
            else if (name == "dll")
                readDll(part);
            else if (name == "driver")
                readDriver(part);
            else if (name == "wibuboxes")
                getWibuboxData(part);
        }
        sameHost_ = false;
    }
}

namespace {

// Reads node attributes (an absent one as "") into row values, in one pass.
template <std::size_t Count>
void readAttributes(const Node& node, const Node::AttributeName (&names)[Count],
                    std::string_view* const (&values)[Count]) {
    std::string_view texts[Count];
    node.attributeTexts(names, texts, Count);
    for (std::size_t i = 0; i < Count; ++i)
        *values[i] = texts[i];
}

// The attributes that make the rows, numbered once, in the order the converter sets them
// (which the read is quickest in).
const Node::AttributeName metaAttributes[] = {
    Node::AttributeName("host"), Node::AttributeName("os"),     Node::AttributeName("tz"),
    Node::AttributeName("time"), Node::AttributeName("domain"), Node::AttributeName("collection-interval")};
const Node::AttributeName runtimeAttributes[] = {Node::AttributeName("version"), Node::AttributeName("date"),
                                                 Node::AttributeName("build")};
const Node::AttributeName boxAttributes[] = {Node::AttributeName("port"), Node::AttributeName("serial"),
                                             Node::AttributeName("hardware_version")};
const Node::AttributeName entryAttributes[] = {
    Node::AttributeName("type"),          Node::AttributeName("data2"),     Node::AttributeName("data1"),
    Node::AttributeName("add_data_type"), Node::AttributeName("add_data2"), Node::AttributeName("add_data1")};

} // namespace

void Moltrap::readMeta(const Node& node) {
    std::string_view time;
    std::string_view collectionInterval;
    readAttributes(node, metaAttributes,
                   {&row_.host, &row_.os, &row_.tz, &time, &row_.domain, &collectionInterval});
    row_.time.assign(time);
    row_.collectionInterval.assign(collectionInterval);
}

void Moltrap::readDll(const Node& node) {
    readAttributes(node, runtimeAttributes, {&row_.dllVersion, &row_.dllDate, &row_.dllBuild});
}

void Moltrap::readDriver(const Node& node) {
    readAttributes(node, runtimeAttributes, {&row_.driverVersion, &row_.driverDate, &row_.driverBuild});
}

void Moltrap::readBox(const Node& node) {
    readAttributes(node, boxAttributes, {&row_.port, &row_.serial, &row_.hardwareVersion});
}

void Moltrap::getWibuboxData(const Node& node) {
    node.children("", boxes_);
    if (boxes_.empty())
        appLogger_.debug("WibukeyParser::getWibuboxData: Container node does not have a children.");
    row_.hostKey(currentHostKey_);
    sameHost_ = currentHostKey_ == lastHostKey_;
    bool rowsMade = false;
    for (const Node& box : boxes_) {
        readBox(box);
        box.children("", entries_);
        // The entry's parameters are only made when it can be written.
        if (entries_.empty() && appLogger_.isDebugEnabled())
            appLogger_.debug(
                "WibukeyParser::getWibuboxData: Firm node does not have a children. CmContainer: \"%\"",
                ParamStream::of(box.getName()));
        for (const Node& entry : entries_) {
            std::string_view values[std::size(entryAttributes)];
            entry.attributeTexts(entryAttributes, values, std::size(entryAttributes));
            row_.usageId = entry.getName();
            row_.type = values[0];
            row_.firmCode = values[1];
            row_.userCode = values[2];
            row_.furtherFieldType = values[3];
            const std::string_view further = row_.furtherFieldType;
            if (further == "additional_data") {
                row_.additionalData2 = values[4];
                row_.additionalData1 = values[5];
            } else if (further == "additional_limit_entry") {
                row_.limitEntry = values[4];
            } else if (further == "expiration_date") {
                row_.expirationDate = values[4];
            }
            if (isDataLogFormat())
                addDataLogRow();
            else
                addCsvRow();
            row_.clearFurtherFields();
            sameBox_ = true;
            sameHost_ = true;
            rowsMade = true;
        }
        sameBox_ = false;
    }
    // The rows decide what the next ones may leave out: a file without rows does not
    // change the key that later rows are compared with.
    if (rowsMade)
        lastHostKey_ = currentHostKey_;
}

} // namespace Zarvel
