// The walk over the converter's tree: file nodes sorted by host and time, and one row per
// product item of each firm of each container.

#include "Caddow.h"

#include "StringTools.h"

#include <initializer_list>
#include <string_view>
#include <utility>

namespace Zarvel {

using ZarvelCorelib::ParamStream;

void Caddow::getCodeMeterData() {
    const std::vector<Node>& files = sortedFileNodes();
    if (files.empty())
        appLogger_.debug("Caddow::getCodeMeterData: Codemeter node does not have a children.");
    for (const Node& file : files) {
        const std::vector<Node> parts = file.children("");
        if (parts.empty())
            appLogger_.debug("Caddow::getCodeMeterData: File node does not have a children.");
        for (const Node& part : parts) {
            // Compared as views: the names are told apart by their lengths mostly.
            const std::string_view name = part.getName();
            if (name == "meta")
                readMeta(part);
            else if (name == "cmu")
                readCmu(part);
            else if (name == "cmcontainers")
                getCmcontainerData(part);
        }
        sameHost_ = false;
    }
}

namespace {

// Copies node attributes (an absent one as "") without the whitespace around them into
// row values.
void readTrimmed(const Node& node, std::initializer_list<std::pair<std::string*, const char*>> values) {
    for (const auto& value : values) {
        // Trimmed as a view and stored in the value, which keeps its storage from row to row.
        value.first->assign(ZarvelCorelib::StringTools::trimmedView(node.attributeText(value.second), true));
    }
}

} // namespace

void Caddow::readMeta(const Node& node) {
    readTrimmed(node, {{&row_.host, "host"}, {&row_.time, "time"}, {&row_.tz, "tz"}, {&row_.os, "os"}});
    // The domain and the collection interval go into data logs only.
    if (isDataLogFormat())
        readTrimmed(node, {{&row_.domain, "domain"}, {&row_.collectionInterval, "collection-interval"}});
}

void Caddow::readCmu(const Node& node) {
    readTrimmed(node, {{&row_.dateOfBuild, "date"}, {&row_.build, "build"}, {&row_.version, "version"}});
}

void Caddow::readContainer(const Node& node) {
    readTrimmed(node, {{&row_.containerVersion, "version"}, {&row_.serialNumber, "serial_number"}});
}

void Caddow::readFirm(const Node& node) {
    readTrimmed(node, {{&row_.firmCode, "firm_code"}, {&row_.firmName, "firm_name"}});
}

void Caddow::readProduct(const Node& node) {
    readTrimmed(node, {{&row_.productCode, "product_code"},
                       {&row_.total, "total"},
                       {&row_.used, "used"},
                       {&row_.productItemText, "product_item_text"}});
    // The minimal version goes into data logs only.
    if (isDataLogFormat())
        readTrimmed(node, {{&row_.minimalVersion, "minimal_version"}});
}

void Caddow::getCmcontainerData(const Node& node) {
    const std::vector<Node> containers = node.children("");
    if (containers.empty())
        appLogger_.debug("Caddow::getCmcontainerData: Container node does not have a children.");
    currentHostKey_ = row_.hostKey();
    sameHost_ = currentHostKey_ == lastHostKey_;
    const bool debug = appLogger_.isDebugEnabled();
    for (const Node& container : containers) {
        readContainer(container);
        const std::vector<Node> firms = container.children("");
        if (firms.empty() && debug)
            appLogger_.debug(
                "Caddow::getCmcontainerData: Firm node does not have a children. CmContainer: \"%\"",
                ParamStream::of(container.getName()));
        for (const Node& firm : firms) {
            readFirm(firm);
            const std::vector<Node> products = firm.children("");
            if (products.empty()) {
                // A firm without products still gives its row, with empty product values.
                if (debug)
                    appLogger_.debug(
                        "Caddow::getCmcontainerData: Product node does not have a children. Firm: \"%\"",
                        ParamStream::of(firm.getName()));
                readProduct(firm);
                addRow();
            }
            for (const Node& product : products) {
                readProduct(product);
                addRow();
            }
            sameFirm_ = false;
        }
        sameContainer_ = false;
    }
}

void Caddow::addRow() {
    if (isDataLogFormat())
        addDataLogRow();
    else
        addCsvRow();
    // The row decides what the next one may leave out: a file without rows does not
    // change the key that later rows are compared with.
    lastHostKey_ = currentHostKey_;
}

} // namespace Zarvel
