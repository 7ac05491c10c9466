// The walk over the converter's tree: file nodes sorted by host and time, and one row per
// dongle entry.

#include "Moltrap.h"

#include <initializer_list>
#include <string_view>
#include <utility>

namespace Zarvel {

using ZarvelCorelib::ParamStream;

void Moltrap::getWibuKeyData() {
    const std::vector<Node>& files = sortedFileNodes();
    if (files.empty())
        appLogger_.debug("WibukeyParser::getWibuKeyData: Wibukey node does not have a children.");
    for (const Node& file : files) {
        const std::vector<Node> parts = file.children("");
        if (parts.empty())
            appLogger_.debug("WibukeyParser::getWibuKeyData: File node does not have a children.");
        for (const Node& part : parts) {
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

// Copies node attributes (an absent one as "") into row values.
void copyAttributes(const Node& node, std::initializer_list<std::pair<std::string*, const char*>> values) {
    for (const auto& value : values)
        value.first->assign(node.attributeText(value.second));
}

} // namespace

void Moltrap::readMeta(const Node& node) {
    copyAttributes(node, {{&row_.host, "host"},
                          {&row_.time, "time"},
                          {&row_.tz, "tz"},
                          {&row_.os, "os"},
                          {&row_.domain, "domain"},
                          {&row_.collectionInterval, "collection-interval"}});
}

void Moltrap::readDll(const Node& node) {
    copyAttributes(node, {{&row_.dllDate, "date"}, {&row_.dllBuild, "build"}, {&row_.dllVersion, "version"}});
}

void Moltrap::readDriver(const Node& node) {
    copyAttributes(
        node, {{&row_.driverDate, "date"}, {&row_.driverBuild, "build"}, {&row_.driverVersion, "version"}});
}

void Moltrap::readBox(const Node& node) {
    copyAttributes(
        node, {{&row_.port, "port"}, {&row_.serial, "serial"}, {&row_.hardwareVersion, "hardware_version"}});
}

void Moltrap::getWibuboxData(const Node& node) {
    const std::vector<Node> boxes = node.children("");
    if (boxes.empty())
        appLogger_.debug("WibukeyParser::getWibuboxData: Container node does not have a children.");
    currentHostKey_ = row_.hostKey();
    sameHost_ = currentHostKey_ == lastHostKey_;
    for (const Node& box : boxes) {
        readBox(box);
        const std::vector<Node> entries = box.children("");
        if (entries.empty())
            appLogger_.debug(
                "WibukeyParser::getWibuboxData: Firm node does not have a children. CmContainer: \"%\"",
                ParamStream::of(box.getName()));
        for (const Node& entry : entries) {
            // The values are copied into the row's texts, which keep their storage.
            row_.usageId = entry.getName();
            row_.type.assign(entry.attributeText("type"));
            row_.firmCode.assign(entry.attributeText("data2"));
            row_.userCode.assign(entry.attributeText("data1"));
            row_.furtherFieldType.assign(entry.attributeText("add_data_type"));
            const std::string_view further = row_.furtherFieldType;
            if (further == "additional_data") {
                row_.additionalData2.assign(entry.attributeText("add_data2"));
                row_.additionalData1.assign(entry.attributeText("add_data1"));
            } else if (further == "additional_limit_entry") {
                row_.limitEntry.assign(entry.attributeText("add_data2"));
            } else if (further == "expiration_date") {
                row_.expirationDate.assign(entry.attributeText("add_data2"));
            }
            if (isDataLogFormat())
                addDataLogRow();
            else
                addCsvRow();
            row_.clearFurtherFields();
            sameBox_ = true;
            sameHost_ = true;
            // The row decides what the next one may leave out: a file without rows does
            // not change the key that later rows are compared with.
            lastHostKey_ = currentHostKey_;
        }
        sameBox_ = false;
    }
}

} // namespace Zarvel
