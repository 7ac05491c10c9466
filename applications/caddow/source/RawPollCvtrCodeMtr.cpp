#include "RawPollCvtrCodeMtr.h"

#include "KeyValueParser.h"
#include "StepInfo.h"
#include "StringTools.h"
#include "WordParser.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace Zarvel {

using ZarvelCorelib::DataLog;
using ZarvelCorelib::ParamStream;
namespace StringTools = ZarvelCorelib::StringTools;

namespace {

// Every key-value parser of a dump line: "key=value; ", no quoting.
const char separator = '=';
const char terminator = ';';

const char* const failedLoadTemplate =
    "@raw-poll-cvtr-codemeter.parse.failed-load-raw-logfile{Unable to open file for reading \"%\"}";
const char* const failedCloseTemplate =
    "@codemeter-log-cvtr.parse.failed-to-close-file{Failed closing raw log file \"%\"}";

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
    openSource(reader_, failedLoadTemplate);
    try {
        try {
            runStates();
            if (cvtrLogger_.isDebugEnabled())
                cvtrLogger_.debug(reader_.endOfData());
            rootNode_.root();
        } catch (const DataLog::Read_EndOfData& end) {
            cvtrLogger_.debug(end);
            rootNode_.root();
        } catch (const DataConverter_FileNotExists& error) {
            cvtrLogger_.error(error);
        } catch (const RootNode_NotSetup& error) {
            cvtrLogger_.error(error);
        }
    } catch (...) {
        // The file is failed; it is not left open behind the application's back.
        rootNode_.root();
        abandonSource(reader_, cvtrLogger_);
        throw;
    }
    closeSource(reader_, failedCloseTemplate, cvtrLogger_);
}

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
    KeyValueParser pairs(line, classifyKeys_, separator, terminator, 0, 0);
    try {
        pairs.assertNext();
    } catch (const IParser::ParserUtil_AtEnd&) {
        // No pair at all, such as "Result: 0 CmContainer(s) listed.": the line is skipped.
        return;
    }
    const std::string_view key = pairs.matchView();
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
    setupFileNode().lastChild(sourcePath_).addChild("meta").addChild("cmu").addChild("cmcontainers");
}

void RawPollCvtrCodeMtr::addCMUAttributes(const std::string& line) {
    stepInfo(cvtrLogger_, "RawPollCvtrCodeMtr::addCMUAttributes: Getting CodeMeter Utility Details...");
    logLine("RawPollCvtrCodeMtr::addCMUAttributes", line);
    KeyValueParser pairs(line, classifyKeys_, separator, terminator, 0, 0);
    pairs.assertNext();
    // "Version 6.10 of 2015-12-03 (Build 1867)": the value after the n-th move is word n.
    WordParser words(pairs.valueView());
    Node& node = rootNode_;
    node.firstChild("cmu");
    try {
        words.assertNext();
        words.assertNext();
        node.setAttribute("version", words.valueView());
        words.assertNext();
        words.assertNext();
        node.setAttribute("date", words.valueView());
        words.assertNext();
        words.assertNext();
        node.setAttribute("build", IParser::removeChar(words.getValue(), ')', 0, std::string::npos));
    } catch (const IParser::ParserUtil_AtEnd&) {
        // Too few words: the attributes set so far stay.
    }
    node.parent();
}

void RawPollCvtrCodeMtr::addCmContainerAttributes(const std::string& line) {
    stepInfo(cvtrLogger_,
             "RawPollCvtrCodeMtr::addCmContainerAttributes: Getting CodeMeter CMContainer Details...");
    logLine("RawPollCvtrCodeMtr::addCmContainerAttributes", line);
    Node& node = toFileNode().firstChild("cmcontainers");
    const std::string name = decimal(node.childCount());
    node.addChild(name).firstChild(name);
    // The first two pairs are serial number and hardware version; a missing one fails the file.
    KeyValueParser pairs(line, containerKeys_, separator, terminator, 0, 0);
    pairs.assertNext();
    node.setAttribute("serial_number", pairs.valueView());
    pairs.assertNext();
    node.setAttribute("version", pairs.valueView());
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
                                           const std::string& attributeName) {
    stepInfo(cvtrLogger_, "RawPollCvtrCodeMtr::addCodeAttributes: Getting License Code...");
    logLine("RawPollCvtrCodeMtr::addCodeAttributes", line);
    // Only makes sure that the line holds one of the keys.
    if (!holdsPlainPair(line, keys)) {
        KeyValueParser code(line, keys, separator, '\n', 0, 0);
        code.assertNext();
    }
    Node& node = rootNode_;
    const std::string name = decimal(node.childCount());
    node.addChild(name).firstChild(name);
    if (attributeName == "product_code") {
        addProductAttributes(line);
        return true;
    }
    return addFirmAttributes(line);
}

bool RawPollCvtrCodeMtr::addFirmAttributes(const std::string& line) {
    stepInfo(cvtrLogger_, "RawPollCvtrCodeMtr::parse: Getting License Name...");
    logLine("RawPollCvtrCodeMtr::parse", line);
    KeyValueParser pairs(line, firmKeys_, separator, terminator, 0, 0);
    pairs.assertNext();
    rootNode_.setAttribute("firm_code", pairs.valueView());
    try {
        pairs.assertNext();
    } catch (const IParser::ParserUtil_AtEnd&) {
        return false;
    }
    rootNode_.setAttribute("firm_name", pairs.valueView());
    return true;
}

void RawPollCvtrCodeMtr::addProductAttributes(const std::string& line) {
    KeyValueParser pairs(line, productKeys_, separator, terminator, 0, 0);
    Node& node = rootNode_;
    for (const char* attribute : {"product_code", "used", "total"}) {
        pairs.assertNext();
        node.setAttribute(attribute, pairs.valueView());
    }
    pairs.assertNext();
    addProductItemText(pairs.getValue());
    node.parent();
}

void RawPollCvtrCodeMtr::addProductItemText(const std::string& text) {
    // "A >= 1.0/B >= 2.0": each part is a name and, after ">=", a minimal version. The
    // product node ends with the last part; each part before it is kept in a copy of the
    // product, added as the firm's new last child.
    std::vector<std::string> parts;
    StringTools::split(text, parts, '/', 0, true);
    Node& node = rootNode_;
    std::size_t firmChildren = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string rest = parts[i];
        const std::string name = StringTools::cutToken(rest, ">=");
        node.setAttribute("product_item_text", name).setAttribute("minimal_version", rest);
        if (i + 1 < parts.size()) {
            // Each copy is named by the number of the firm's children before it.
            if (i == 0)
                firmChildren = Node(node).parent().childCount();
            node.duplicate(decimal(firmChildren++));
        }
    }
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
