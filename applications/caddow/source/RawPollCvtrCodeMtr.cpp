#include "RawPollCvtrCodeMtr.h"

#include "KeyValueReader.h"
#include "StepInfo.h"
#include "StringTools.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <thread>

namespace Zarvel {

using ZarvelCorelib::DataLog;
using ZarvelCorelib::ParamStream;
namespace StringTools = ZarvelCorelib::StringTools;

namespace {

// Every key-value parser of a dump line: "key=value; ", no quoting.
const char separator = '=';
const char terminator = ';';

std::atomic<int> stepWait{RawPollCvtrCodeMtr::defaultStepWaitMilliseconds};

std::string decimal(std::size_t number) {
    return StringTools::toString(static_cast<unsigned long long>(number));
}

} // namespace

void RawPollCvtrCodeMtr::setStepWaitMilliseconds(int milliseconds) {
    stepWait = milliseconds;
}

int RawPollCvtrCodeMtr::stepWaitMilliseconds() {
    return stepWait;
}

RawPollCvtrCodeMtr::RawPollCvtrCodeMtr()
    : classifyKeys_{"codemeter", "serial", "PC", "FC"}, containerKeys_{"serial", "hardware_version"},
      firmKeys_{"FC", "firmname"}, licenceKeys_{"FC", "PC"}, productKeys_{"PC", "used", "total",
                                                                          "ProductItemText"} {
    cvtrLogger_.setModule("parserutil");
}

RawPollCvtrCodeMtr::~RawPollCvtrCodeMtr() = default;

void RawPollCvtrCodeMtr::parse() {
    convertSource(reader_, DumpKinds::CodeMeter, [this] { return readStates(); });
}

bool RawPollCvtrCodeMtr::readStates() {
    runStates();
    if (cvtrLogger_.isDebugEnabled())
        cvtrLogger_.debug(reader_.endOfData());
    return true;
}

namespace {

// The attribute names of the nodes, numbered once. A product's in the order they are set.
const Node::AttributeName versionName("version");
const Node::AttributeName dateName("date");
const Node::AttributeName buildName("build");
const Node::AttributeName serialNumberName("serial_number");
const Node::AttributeName firmCodeName("firm_code");
const Node::AttributeName firmNameName("firm_name");
const Node::AttributeName productNames[] = {
    Node::AttributeName("product_code"), Node::AttributeName("used"), Node::AttributeName("total"),
    Node::AttributeName("product_item_text"), Node::AttributeName("minimal_version")};

// Moves the handle to the child just added, named `name`: the last child and the only one
// of that name, found without comparing names unless the move is traced.
Node& toAddedChild(Node& node, const std::string& name) {
    return Node::isTracing() ? node.firstChild(name) : node.lastChild("");
}

// The counts of the product's pairs and of its item text's attributes.
const std::size_t productPairs = 3;
const std::size_t itemNames = 2;

} // namespace

void RawPollCvtrCodeMtr::runStates() {
    // Ends at the end of the data, or by an exception.
    int state = SetupNodes;
    for (;;) {
        switch (state) {
        case SetupNodes:
            setupRootNode("CODEMETER");
            addFilePathChildNode();
            state = SetMeta;
            break;
        case SetMeta:
            setMetaAttributes(reader_);
            state = ReadLine;
            break;
        case ReadLine:
            if (!reader_.readNext())
                return;
            kinds_.note(reader_.getLine());
            classifyLine(reader_.getLine(), state);
            break;
        case CmuLine:
            addCMUAttributes(reader_.getLine());
            state = ReadLine;
            break;
        case ContainerLine:
            addCmContainerAttributes(reader_.getLine());
            state = ReadLine;
            break;
        case LicenseLine:
            addLicenseAttributes(reader_.getLine(), state);
            break;
        }
        waitAfterStep();
    }
}

void RawPollCvtrCodeMtr::classifyLine(const std::string& line, int& state) {
    if (line.empty())
        return;
    KeyValueReader pairs(line, classifyKeys_, separator, terminator);
    // No pair at all, such as "Result: 0 CmContainer(s) listed.": the line is skipped.
    if (!pairs.tryNext())
        return;
    const std::string_view key = pairs.key();
    if (key == "codemeter")
        state = CmuLine;
    else if (key == "serial")
        state = ContainerLine;
    else if (key == "FC" || key == "PC")
        state = LicenseLine;
    classifiedFirm_ = key == "FC";
}

void RawPollCvtrCodeMtr::addFilePathChildNode() {
    if (cvtrLogger_.isDebugEnabled())
        cvtrLogger_.debug(
            "RawPollCvtrCodeMtr::addFilePathChildNode: Creating child node (meta,cmu,cmcontainers) for \"%\"",
            ParamStream::of(sourcePath_));
    // The file node just added is the root's last child.
    setupFileNode().lastChild("").addChild("meta").addChild("cmu").addChild("cmcontainers");
}

void RawPollCvtrCodeMtr::addCMUAttributes(const std::string& line) {
    stepInfo(cvtrLogger_, "RawPollCvtrCodeMtr::addCMUAttributes: Getting CodeMeter Utility Details...");
    logLine("RawPollCvtrCodeMtr::addCMUAttributes", line);
    KeyValueReader pairs(line, classifyKeys_, separator, terminator);
    pairs.assertNext();
    // "Version 6.10 of 2015-12-03 (Build 1867)": words 2, 4 and 6; with too few words the
    // attributes found so far are set.
    std::string_view words[6];
    const std::size_t count = splitWords(pairs.value(), words, std::size(words));
    Node& node = rootNode_;
    node.firstChild("cmu");
    if (count >= 2)
        node.setAttribute(versionName, words[1]);
    if (count >= 4)
        node.setAttribute(dateName, words[3]);
    if (count >= 6)
        node.setAttribute(buildName, IParser::removeChar(std::string(words[5]), ')', 0, std::string::npos));
    node.parent();
}

void RawPollCvtrCodeMtr::addCmContainerAttributes(const std::string& line) {
    stepInfo(cvtrLogger_,
             "RawPollCvtrCodeMtr::addCmContainerAttributes: Getting CodeMeter CMContainer Details...");
    logLine("RawPollCvtrCodeMtr::addCmContainerAttributes", line);
    Node& node = toFileNode().firstChild("cmcontainers");
    const std::string name = decimal(node.childCount());
    toAddedChild(node.addChild(name), name);
    // The first two pairs are serial number and hardware version; a missing one fails the file.
    KeyValueReader pairs(line, containerKeys_, separator, terminator);
    pairs.assertNext();
    node.setAttribute(serialNumberName, pairs.value());
    pairs.assertNext();
    node.setAttribute(versionName, pairs.value());
}

void RawPollCvtrCodeMtr::addLicenseAttributes(const std::string& line, int& state) {
    stepInfo(cvtrLogger_, "RawPollCvtrCodeMtr::addLicenseAttributes: Getting License Information...");
    logLine("RawPollCvtrCodeMtr::addLicenseAttributes", line);
    try {
        if (isFirmLine(line)) {
            // A firm belongs to the container, whatever line came before it.
            toCurrentContainer();
            // Without a firm name the firm code runs straight into its first product.
            if (!addCodeAttributes(line, firmKeys_, "firm_code"))
                addCodeAttributes(line, productKeys_, "product_code");
        } else {
            addCodeAttributes(line, productKeys_, "product_code");
        }
    } catch (const IParser::ParserUtil_AtEnd&) {
        // A line without all its keys: the attributes found so far stay, the handle stays
        // where the failure left it.
    }
    state = ReadLine;
}

bool RawPollCvtrCodeMtr::isFirmLine(const std::string& line) {
    // The licence keys are classifying keys, and no classifying key begins another: the
    // first pair of the licence keys is the classifying first pair, FC or PC. Without flood
    // entries the licence parser's move gives nothing more than that.
    if (!KeyValueParser::floodEntriesWritten())
        return classifiedFirm_;
    KeyValueParser pairs(line, licenceKeys_, separator, terminator, 0, 0);
    pairs.assertNext();
    return pairs.matchView() == "FC";
}

bool RawPollCvtrCodeMtr::addCodeAttributes(const std::string& line, const KeywordTable& keys,
                                           std::string_view attributeName) {
    stepInfo(cvtrLogger_, "RawPollCvtrCodeMtr::addCodeAttributes: Getting License Code...");
    logLine("RawPollCvtrCodeMtr::addCodeAttributes", line);
    // Only makes sure that the line holds one of the keys.
    if (!holdsPlainPair(line, keys)) {
        KeyValueParser code(line, keys, separator, '\n', 0, 0);
        code.assertNext();
    }
    Node& node = rootNode_;
    const std::string name = decimal(node.childCount());
    toAddedChild(node.addChild(name), name);
    if (attributeName == "product_code") {
        addProductAttributes(line);
        return true;
    }
    return addFirmAttributes(line);
}

bool RawPollCvtrCodeMtr::addFirmAttributes(const std::string& line) {
    stepInfo(cvtrLogger_, "RawPollCvtrCodeMtr::parse: Getting License Name...");
    logLine("RawPollCvtrCodeMtr::parse", line);
    KeyValueReader pairs(line, firmKeys_, separator, terminator);
    pairs.assertNext();
    rootNode_.setAttribute(firmCodeName, pairs.value());
    try {
        pairs.assertNext();
    } catch (const IParser::ParserUtil_AtEnd&) {
        return false;
    }
    rootNode_.setAttribute(firmNameName, pairs.value());
    return true;
}

void RawPollCvtrCodeMtr::addProductAttributes(const std::string& line) {
    KeyValueReader pairs(line, productKeys_, separator, terminator);
    PendingAttributes attributes(rootNode_, productNames);
    try {
        for (std::size_t n = 0; n < productPairs; ++n) {
            pairs.assertNext();
            attributes.add(pairs.value());
        }
        pairs.assertNext();
    } catch (...) {
        // The attributes found before the failure stay.
        attributes.set();
        throw;
    }
    addProductItemText(pairs.value(), attributes);
    rootNode_.parent();
}

void RawPollCvtrCodeMtr::addProductItemText(std::string_view text, PendingAttributes& attributes) {
    // "A >= 1.0/B >= 2.0": each part is a name and, after ">=", a minimal version; empty
    // parts are passed over. The product node ends with the last part; each part before it
    // is kept in a copy of the product, added as the firm's new last child. Every copy is
    // made while the product holds only the line's pairs and then gets its own part, so that
    // no node's attribute list grows with the number of parts (reading a node whose list
    // held every part before its own made the parts cost their square).
    Node& node = rootNode_;
    std::size_t firmChildren = 0;
    for (std::size_t begin = text.find_first_not_of('/'); begin != std::string_view::npos;) {
        const std::size_t end = std::min(text.find('/', begin), text.size());
        const std::string_view part = text.substr(begin, end - begin);
        begin = text.find_first_not_of('/', end);
        const std::size_t cut = part.find(">=");
        const std::string_view name = part.substr(0, cut);
        const std::string_view rest =
            cut == std::string_view::npos ? std::string_view() : part.substr(cut + 2);
        if (begin == std::string_view::npos) {
            // The product's own part, set with its pairs.
            attributes.add(name);
            attributes.add(rest);
            break;
        }
        attributes.set();
        // Each copy is named by the number of the firm's children before it (the firm holds
        // the product, so that number is never 0).
        if (firmChildren == 0)
            firmChildren = Node(node).parent().childCount();
        const std::string_view item[itemNames] = {name, rest};
        node.duplicate(decimal(firmChildren++)).setAttributes(productNames + productPairs, item, itemNames);
    }
    // A text without parts sets only the product's pairs.
    attributes.set();
}

Node& RawPollCvtrCodeMtr::toCurrentContainer() {
    Node& node = toFileNode().firstChild("cmcontainers");
    if (node.childCount() == 0)
        return node.parent();
    return node.lastChild("");
}

void RawPollCvtrCodeMtr::logLine(const char* step, const std::string& line) {
    if (cvtrLogger_.isDebugEnabled())
        cvtrLogger_.debug(std::string(step) + ": %", ParamStream::of(line));
}

std::size_t RawPollCvtrCodeMtr::splitWords(std::string_view text, std::string_view* words, std::size_t most) {
    // A WordParser's moves: each character of the whitespace set ends a word, so two of
    // them in a row leave an empty word between them; an empty text has no word. The set is
    // the space and the characters from backspace to carriage return.
    static_assert(std::string_view(StringTools::whitespace) == " \r\n\t\v\b\f");
    const auto endsWord = [](char ch) { return ch == ' ' || (ch >= '\b' && ch <= '\r'); };
    if (text.empty())
        return 0;
    std::size_t count = 0;
    std::size_t begin = 0;
    for (std::size_t at = 0; count < most; ++at) {
        if (at == text.size()) {
            words[count++] = text.substr(begin);
            break;
        }
        if (endsWord(text[at])) {
            words[count++] = text.substr(begin, at - begin);
            begin = at + 1;
        }
    }
    return count;
}

void RawPollCvtrCodeMtr::waitAfterStep() {
    const int milliseconds = stepWait;
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool RawPollCvtrCodeMtr::holdsPlainPair(const std::string& line, const KeywordTable& keys) {
    // A line without a line feed has no terminators of the '\n' parser: its first pair is
    // the first key followed right by the separator. So a key followed by the separator
    // and a value means that such a parser finds a pair; without its flood entries, that
    // is all its first move does.
    if (KeyValueParser::floodEntriesWritten() || line.find('\n') != std::string::npos)
        return false;
    for (const std::string& key : keys.keywords()) {
        for (std::size_t at = line.find(key); at != std::string::npos; at = line.find(key, at + 1)) {
            const std::size_t end = at + key.size();
            if (end + 1 < line.size() && line[end] == separator)
                return true;
        }
    }
    return false;
}

} // namespace Zarvel
