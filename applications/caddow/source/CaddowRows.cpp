// The walk over the converter's tree: file nodes sorted by host and time, and one row per
// product item of each firm of each container.

#include "Caddow.h"

#include "StringTools.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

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

namespace StringTools = ZarvelCorelib::StringTools;

// Sets the first `count` of the row values to the attributes (an absent one as "") without
// the whitespace around them, read in one pass: texts keep their storage from row to row,
// views point into the tree.
template <std::size_t Count, typename Value>
void readTrimmed(const Node& node, const Node::AttributeName (&names)[Count], Value* const (&values)[Count],
                 std::size_t count = Count) {
    std::string_view texts[Count];
    node.attributeTexts(names, texts, count);
    for (std::size_t i = 0; i < count; ++i)
        *values[i] = StringTools::trimmedView(texts[i], true);
}

// The attributes that make the rows, numbered once. The last ones of the meta and the
// product (domain, collection interval, minimal version) go into data logs only.
const Node::AttributeName metaAttributes[] = {
    Node::AttributeName("host"), Node::AttributeName("os"),     Node::AttributeName("tz"),
    Node::AttributeName("time"), Node::AttributeName("domain"), Node::AttributeName("collection-interval")};
const std::size_t csvMetaCount = 4;
const Node::AttributeName cmuAttributes[] = {Node::AttributeName("version"), Node::AttributeName("date"),
                                             Node::AttributeName("build")};
const Node::AttributeName containerAttributes[] = {Node::AttributeName("serial_number"),
                                                   Node::AttributeName("version")};
const Node::AttributeName firmAttributes[] = {Node::AttributeName("firm_code"),
                                              Node::AttributeName("firm_name")};
const Node::AttributeName productAttributes[] = {
    Node::AttributeName("product_code"), Node::AttributeName("used"), Node::AttributeName("total"),
    Node::AttributeName("product_item_text"), Node::AttributeName("minimal_version")};
const std::size_t csvProductCount = 4;

} // namespace

void Caddow::readMeta(const Node& node) {
    readTrimmed(node, metaAttributes,
                {&row_.host, &row_.os, &row_.tz, &row_.time, &row_.domain, &row_.collectionInterval},
                isDataLogFormat() ? std::size(metaAttributes) : csvMetaCount);
}

void Caddow::readCmu(const Node& node) {
    readTrimmed(node, cmuAttributes, {&row_.version, &row_.dateOfBuild, &row_.build});
}

void Caddow::readContainer(const Node& node) {
    readTrimmed(node, containerAttributes, {&row_.serialNumber, &row_.containerVersion});
}

void Caddow::readFirm(const Node& node) {
    readTrimmed(node, firmAttributes, {&row_.firmCode, &row_.firmName});
}

void Caddow::readProduct(const Node& node) {
    readTrimmed(node, productAttributes,
                {&row_.productCode, &row_.used, &row_.total, &row_.productItemText, &row_.minimalVersion},
                isDataLogFormat() ? std::size(productAttributes) : csvProductCount);
}

void Caddow::getCmcontainerData(const Node& node) {
    const std::vector<Node> containers = node.children("");
    if (containers.empty())
        appLogger_.debug("Caddow::getCmcontainerData: Container node does not have a children.");
    row_.hostKey(currentHostKey_);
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
