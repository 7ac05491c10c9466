#include "RawPollCvtrVector.h"

#include "KeyValueReader.h"
#include "StepInfo.h"
#include "StringTools.h"
#include "VectorLineForms.h"

namespace Zarvel {

using ZarvelCorelib::DataLog;
using ZarvelCorelib::ParamStream;
namespace StringTools = ZarvelCorelib::StringTools;

namespace {

// Every key-value parser of a dump: "key=value; ", no quoting.
const char separator = '=';
const char terminator = ';';

const char* const unexpectedLineTemplate = "@raw-poll-cvtr-vector.getusagedetails.unexpected-line-found{"
                                           "Unexpected line \"%\" found in log file \"%\" }";
const char* const unexpectedLicenceTemplate = "@raw-poll-cvtr-vector.getlicensedetails.unexpected-line-found{"
                                              "Unexpected license line \"%\" found in log file \"%\" }";

// The whole-line forms of device lines and licence values: "^serial.*license.*", ".*\\(.*\\)$"
// and "^<.*>$" as LineMatchParser finds them, without its cost for the lines of a dump.
using VectorLineForms::endsInParentheses;
using VectorLineForms::isDeviceLine;
using VectorLineForms::isInAngleBrackets;

} // namespace

RawPollCvtrVector::RawPollCvtrVector()
    : lineKeywords_{"dll", "channels", "serial"}, licenceKeywords_{"license"},
      deviceKeywords_{"serial", "hardware_type", "hardware_name", "driver", "channels", "license"} {
    vectorLogger_.setModule("parserutil");
}

RawPollCvtrVector::~RawPollCvtrVector() = default;

void RawPollCvtrVector::parse() {
    DataLog& reader = newReader();
    convertSource(reader, DumpKinds::Vector, [this, &reader] { return readStates(reader); });
}

bool RawPollCvtrVector::readStates(DataLog& reader) {
    stepInfo(vectorLogger_, "RawPollCvtrVector::parse: Got a valid file...");
    for (State state = SetMainDetails; state != DataEnd;) {
        switch (state) {
        case SetMainDetails:
            setMainDetails();
            state = SetMeta;
            break;
        case SetMeta:
            stepInfo(vectorLogger_, "RawPollCvtrVector::parse: Parsing started...");
            setMetaAttributes(reader);
            state = ClassifyLine;
            break;
        case ClassifyLine:
            state = classifyLine(reader);
            break;
        case DllLine:
            getDLL(lineText(reader));
            state = ClassifyLine;
            break;
        case DeviceLine:
            state = getUsageDetails(lineText(reader));
            break;
        case LicenceFields:
            getLicenseDetails(lineText(reader));
            state = ClassifyLine;
            break;
        case DataEnd:
            break;
        }
    }
    return true;
}

void RawPollCvtrVector::setMainDetails() {
    stepInfo(vectorLogger_, "RawPollCvtrVector::setMainDetails: Setting main details...");
    setupRootNode("VECTOR");
    setupFileNode().lastChild("").addChild("meta").addChild("dll").addChild("dongles");
    stepInfo(vectorLogger_, "RawPollCvtrVector::setMainDetails: Done setting main details");
}

RawPollCvtrVector::State RawPollCvtrVector::classifyLine(DataLog& reader) {
    const bool more = reader.readNext();
    const std::string_view text = StringTools::trimmedView(reader.getLine(), true);
    if (more)
        kinds_.note(text);
    if (!more || text.empty() || text == "#")
        return more ? ClassifyLine : dataEnded(reader);
    KeyValueReader pairs(text, lineKeywords_, separator, terminator);
    try {
        // Error lines and the exit-code line hold no pair of these keys.
        if (pairs.tryNextUnlessDebug(vectorLogger_))
            return pairs.key() == "serial" ? DeviceLine : keepDllPair(pairs, text);
    } catch (const IParser::ParserUtil_AtEnd& end) {
        vectorLogger_.debug(end);
    }
    return ClassifyLine;
}

std::string_view RawPollCvtrVector::lineText(const DataLog& reader) {
    std::string_view line = reader.getLine();
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

void RawPollCvtrVector::getDLL(std::string_view line) {
    stepInfo(vectorLogger_, "RawPollCvtrVector::getDLL: Parsing DLL details...");
    // The pair that classifyLine found in this very line, or the line's first pair
    // parsed again.
    std::string value;
    const Node::AttributeName* attribute = &dllAttributes[1];
    if (dllPair(line, value) == "dll") {
        attribute = &dllAttributes[0];
        if (value.empty())
            vectorLogger_.debug("RawPollCvtrVector::getDLL: Got empty DLL version.");
        else if (vectorLogger_.isDebugEnabled())
            vectorLogger_.debug("RawPollCvtrVector::getDLL: Got DLL version \"%\"", ParamStream::of(value));
    } else if (vectorLogger_.isDebugEnabled()) {
        vectorLogger_.debug("RawPollCvtrVector::getDLL: Got DLL channel/s \"%\"", ParamStream::of(value));
    }
    toFileNode().firstChild("dll").setAttribute(*attribute, value).parent();
    stepInfo(vectorLogger_, "RawPollCvtrVector::getDLL: Done parsing DLL details...");
}

RawPollCvtrVector::State RawPollCvtrVector::getUsageDetails(std::string_view line) {
    stepInfo(vectorLogger_, "RawPollCvtrVector::getUsageDetails: Started parsing usage line...");
    Node& node = toFileNode().firstChild("dongles");
    const std::string name = StringTools::toString(static_cast<unsigned long long>(node.childCount()));
    Node::isTracing() ? node.addChild(name).firstChild(name) : node.addChild(name).lastChild("");
    try {
        if (!isDeviceLine(line))
            ZARVEL_THROW(IParser::ParserUtil_AtEnd, unexpectedLineTemplate, std::string(line), sourcePath_);
        KeyValueReader fields(line, deviceKeywords_, separator, terminator);
        // The fields of the usual order go to the node in one step; the attributes found
        // before a failure stay.
        PendingAttributes attributes(node, deviceAttributes);
        try {
            for (;;) {
                fields.assertNext();
                if (fields.key() == "license") {
                    attributes.set();
                    return LicenceFields;
                }
                if (attributes.nextIs(fields.key())) {
                    attributes.add(fields.value());
                } else {
                    attributes.set();
                    node.setAttribute(fields.key(), fields.value());
                }
            }
        } catch (...) {
            attributes.set();
            throw;
        }
    } catch (const IParser::ParserUtil_AtEnd& end) {
        // A cut line: the device node stays with what it got.
        vectorLogger_.warning(end);
        stepInfo(vectorLogger_, "RawPollCvtrVector::getUsageDetails: Parsing skipped.");
        toFileNode();
    }
    return ClassifyLine;
}

void RawPollCvtrVector::getLicenseDetails(std::string_view line) {
    stepInfo(vectorLogger_, "RawPollCvtrVector::getUsageDetails: Started parsing license line...");
    Node& device = rootNode_;
    KeyValueReader licences(line, licenceKeywords_, separator, terminator);
    while (licences.tryNext()) {
        const std::string_view value = licences.value();
        if (vectorLogger_.isDebugEnabled())
            vectorLogger_.debug("RawPollCvtrVector::getLicenseDetails: Parsing license information \"%\"",
                                ParamStream::of(std::string(value)));
        std::string_view index;
        if (!splitLicence(value, licenceName_, index)) {
            const std::string text(value);
            vectorLogger_.warning(unexpectedLicenceTemplate, ParamStream::of(text, sourcePath_));
            vectorLogger_.debug(
                "RawPollCvtrVector::getLicenseDetails: Parsing license line \"%\" was skipped.",
                ParamStream::of(text));
            continue;
        }
        // Two licences of one name keep one node each, each with its own index.
        // The new licence is the last child.
        device.addChild(licenceName_).lastChild("").setAttribute(indexAttribute, index).parent();
    }
    // The end of the line's licences.
    if (vectorLogger_.isDebugEnabled())
        vectorLogger_.debug("RawPollCvtrVector::getLicenseDetails: Reached the end of license usage line "
                            "\"%\" found in log file \"%\"",
                            ParamStream::of(std::string(line), sourcePath_));
    toFileNode();
    stepInfo(vectorLogger_, "RawPollCvtrVector::getUsageDetails: Done parsing license line...");
}

bool RawPollCvtrVector::splitLicence(std::string_view value, std::string& name, std::string_view& index) {
    if (endsInParentheses(value)) {
        // Split at the first "(" and the first ")" after it: 'A (old) (0x010)' is 'A', 'old'.
        const std::size_t open = value.find('(');
        const std::size_t close = value.find(')', open + 1);
        name.assign(StringTools::trimmedView(value.substr(0, open), true));
        index = value.substr(open + 1, close - open - 1);
    } else if (isInAngleBrackets(value)) {
        name.assign(StringTools::trimmedView(value, true));
        index = value;
    } else {
        return false;
    }
    // A name that is empty after trimming cannot name a node: the licence is passed over
    // like a value of unknown form, and the device's other licences still follow.
    return !name.empty();
}

DataLog& RawPollCvtrVector::newReader() {
    // One reader for every file, made for the first and started out anew for each next
    // one: a new reader per file cost about as much as reading the file.
    if (reader_)
        reader_->restart();
    else
        reader_ = std::make_unique<DataLog>();
    return *reader_;
}

RawPollCvtrVector::State RawPollCvtrVector::dataEnded(DataLog& reader) {
    // What the end of the data, thrown by the reader, always did.
    if (vectorLogger_.isDebugEnabled())
        vectorLogger_.debug(reader.endOfData());
    rootNode_.root();
    return DataEnd;
}

RawPollCvtrVector::State RawPollCvtrVector::keepDllPair(const KeyValueReader& pairs, std::string_view text) {
    // Another parser over the same text and keys finds the same first pair; without flood
    // entries, finding it is all its move does. A trimmed line is another text.
    keptDllPair_ = text.size() == lineText(*reader_).size() && !KeyValueParser::floodEntriesWritten();
    if (keptDllPair_) {
        keptKey_.assign(pairs.key());
        keptValue_.assign(pairs.value());
    }
    return DllLine;
}

std::string_view RawPollCvtrVector::dllPair(std::string_view line, std::string& value) {
    if (keptDllPair_) {
        keptDllPair_ = false;
        value = keptValue_;
        return keptKey_;
    }
    KeyValueParser pairs(std::string(line), lineKeywords_, separator, terminator, 0, 0);
    pairs.assertNext();
    value = pairs.getValue();
    parsedKey_ = pairs.matchView();
    return parsedKey_;
}

const Node::AttributeName RawPollCvtrVector::deviceAttributes[] = {
    Node::AttributeName("serial"), Node::AttributeName("hardware_type"), Node::AttributeName("hardware_name"),
    Node::AttributeName("driver"), Node::AttributeName("channels")};
const Node::AttributeName RawPollCvtrVector::dllAttributes[] = {Node::AttributeName("version"),
                                                                Node::AttributeName("channels")};
const Node::AttributeName RawPollCvtrVector::indexAttribute("index");

} // namespace Zarvel
