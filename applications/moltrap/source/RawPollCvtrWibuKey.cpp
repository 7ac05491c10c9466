#include "RawPollCvtrWibuKey.h"

#include "DateTime.h"
#include "KeyValueParser.h"
#include "NumberParser.h"
#include "StepInfo.h"
#include "StringTools.h"
#include "WordParser.h"

#include <algorithm>

namespace Zarvel {

using ZarvelCorelib::DataLog;
using ZarvelCorelib::DateTime;
using ZarvelCorelib::Exception;
using ZarvelCorelib::ParamStream;
namespace StringTools = ZarvelCorelib::StringTools;

namespace {

// Every key-value parser of a dump: "key=value; ", no quoting.
const char separator = '=';
const char terminator = ';';

const char* const expiredText = "<expired>;";

// A line that begins a box: what the pattern "port*" matches.
bool isBoxLine(std::string_view line) {
    return line.substr(0, 4) == "port";
}

} // namespace

RawPollCvtrWibuKey::RawPollCvtrWibuKey()
    : lineKeywords_{"dll", "driver", "port"}, boxKeywords_{"port", "serial", "hardware_version"},
      entryKeywords_{"standard_firmcode_usercode", "master_firmcode_usercode", "userdata", "additional_data",
                     "additional_limit_entry",     "expiration_date"},
      expiryKeywords_{"expiration_date", "[", "]", "="} {
    wibuKeyLogger_.setModule("WibuKeyLogCvtr");
}

RawPollCvtrWibuKey::~RawPollCvtrWibuKey() = default;

void RawPollCvtrWibuKey::parse() {
    pendingEnd_.reset();
    convertSource(reader_, DumpKinds::WibuKey, [this] { return readLines(); });
}

bool RawPollCvtrWibuKey::readLines() {
    initialize();
    while (reader_.readNext()) {
        // The reader's line, valid until the next read.
        const std::string& line = reader_.getLine();
        if (line.empty())
            continue;
        kinds_.note(line);
        switch (classifyLine(line)) {
        case LineDll:
            parseDongleInfo("dll", line);
            break;
        case LineDriver:
            parseDongleInfo("driver", line);
            break;
        case LinePort:
            parseEntries();
            break;
        case LineNone:
            if (wibuKeyLogger_.isDebugEnabled())
                wibuKeyLogger_.debug("RawPollCvtrWibuKey::parse: Unknown line \"%\"", ParamStream::of(line));
            break;
        }
    }
    if (wibuKeyLogger_.isDebugEnabled())
        wibuKeyLogger_.debug(reader_.endOfData());
    return true;
}

void RawPollCvtrWibuKey::initialize() {
    boxesKnown_ = false;
    setupRootNode("WIBUKEY");
    try {
        setupFileNode();
        Node& node = rootNode_;
        node.root().lastChild(sourcePath_);
        node.addChild("meta").addChild("dll").addChild("driver").addChild("wibuboxes");
        setMetaAttributes(reader_);
        rootNode_.root();
    } catch (const Exception& error) {
        wibuKeyLogger_.error(error);
    }
    if (wibuKeyLogger_.isDebugEnabled())
        wibuKeyLogger_.debug("RawPollCvtrWibuKey::initialize: Parsing started...");
}

RawPollCvtrWibuKey::LineKind RawPollCvtrWibuKey::classifyLine(const std::string& line) {
    // A line that begins with its first key and a value is known without the parser's
    // moves, which write nothing but flood entries: the usual dll, driver and box lines
    // are classified without them while those are off.
    if (!KeyValueParser::floodEntriesWritten()) {
        switch (WibuKeyLines::lineStart(line)) {
        case WibuKeyLines::LineStart::Dll:
            return LineDll;
        case WibuKeyLines::LineStart::Driver:
            return LineDriver;
        case WibuKeyLines::LineStart::Port:
            return LinePort;
        case WibuKeyLines::LineStart::Unknown:
            break;
        }
    }
    KeyValueParser pairs(line, lineKeywords_, separator, terminator, 0, 0);
    try {
        pairs.assertNext();
    } catch (const IParser::ParserUtil_AtEnd&) {
        return LineNone;
    }
    // The first key counts, wherever it stands: "# dll=..." is a dll line.
    const std::string_view key = pairs.matchView();
    if (key == "dll")
        return LineDll;
    if (key == "driver")
        return LineDriver;
    if (key == "port")
        return LinePort;
    return LineNone;
}

void RawPollCvtrWibuKey::parseDongleInfo(const std::string& kind, const std::string& line) {
    // The usual line in one pass; any other, or one whose reading writes entries, with
    // the parsers.
    WibuKeyLines::DongleLine dongle;
    if (readsInOnePass() && WibuKeyLines::readDongleLine(line, kind, dongle))
        setDongleInfo(kind, dongle);
    else
        parseDongleInfoWithParsers(kind, line);
}

void RawPollCvtrWibuKey::parseEntries() {
    // Every box whose line begins with "port" is converted, one after the other, until a
    // line ends the run of boxes.
    bool nextBoxLine = true;
    while (nextBoxLine) {
        // The box text is collected into storage kept from one box to the next.
        while (collectEntryLines(boxText_)) {
            const bool goOn = convertBox(boxText_);
            if (pendingEnd_) {
                const DataLog::Read_EndOfData end(*pendingEnd_);
                pendingEnd_.reset();
                throw end;
            }
            if (!goOn)
                break;
        }
        rootNode_.root();
        nextBoxLine = isBoxLine(reader_.getLine());
    }
}

void RawPollCvtrWibuKey::parseDongleInfoWithParsers(const std::string& kind, const std::string& line) {
    stepInfo(wibuKeyLogger_, "Getting WibuKey DLL Details...");
    logCurrentLine("RawPollCvtrWibuKey::parseDongleInfo", line);
    KeyValueParser pairs(line, lineKeywords_, separator, terminator, 0, 0);
    pairs.assertNext();
    // "Version 6.10 of 2014-Jun-10 (Build 1234)": the value after the n-th move is word n.
    WordParser words(pairs.valueView());
    Node& node = toFileChild(kind);
    words.assertNext();
    words.assertNext();
    node.setAttribute("version", words.valueView());
    words.assertNext();
    words.next();
    std::string date = words.getValue();
    const std::string year = StringTools::popToken(date, '-');
    const std::string monthName = StringTools::popToken(date, '-');
    node.setAttribute("date", WibuKeyLines::dongleDate(year, monthName, date));
    words.assertNext();
    words.assertNext();
    node.setAttribute("build", IParser::removeChar(words.getValue(), ')', 0, std::string::npos));
    node.root();
}

bool RawPollCvtrWibuKey::collectEntryLines(std::string& boxText) {
    const std::string_view current = reader_.getLine();
    if (current.empty() || current == "exitcode")
        return false;
    boxText.assign(current);
    for (;;) {
        try {
            reader_.read();
        } catch (const DataLog::Read_EndOfData& end) {
            // The box collected so far is converted before the end ends the file.
            pendingEnd_.reset(new DataLog::Read_EndOfData(end));
            return true;
        }
        const std::string& next = reader_.getLine();
        kinds_.note(next);
        if (next.empty() || isBoxLine(next))
            return true;
        boxText += next;
    }
}

namespace {

// The attributes that the one-pass reading sets, numbered once.
const Node::AttributeName boxAttributes[] = {Node::AttributeName("port"), Node::AttributeName("serial"),
                                             Node::AttributeName("hardware_version")};
// An entry's usage field (the first three) and further field (the last three).
const Node::AttributeName entryAttributes[] = {
    Node::AttributeName("type"),          Node::AttributeName("data2"),     Node::AttributeName("data1"),
    Node::AttributeName("add_data_type"), Node::AttributeName("add_data2"), Node::AttributeName("add_data1")};
const std::size_t usageCount = 3;
const Node::AttributeName dongleAttributes[] = {Node::AttributeName("version"), Node::AttributeName("date"),
                                                Node::AttributeName("build")};

} // namespace

bool RawPollCvtrWibuKey::convertBox(const std::string& boxText) {
    if (!readsInOnePass() || !WibuKeyLines::readBox(boxText, box_)) {
        getEntryDetails(boxText);
        return parseWibuBox(boxText);
    }
    // The node steps of getEntryDetails and parseWibuBox, with the values read. Their moves
    // back to the root are left out: untraced, a move writes nothing, and every step here
    // (and the step after the box) moves to its node from the file's nodes directly.
    const std::string_view box[] = {box_.port, box_.serial, box_.hardwareVersion};
    Node& node = addBox().setAttributes(boxAttributes, box, std::size(box));
    const std::vector<WibuKeyLines::BoxEntry>& entries = box_.entries;
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        const std::string index(entry->index);
        const bool expiry = entry->furtherType == "expiration_date";
        const std::string date =
            expiry ? WibuKeyLines::expiryDate(entry->year, entry->month, entry->day) : "";
        const std::string_view values[] = {entry->type,
                                           entry->firmCode,
                                           entry->userCode,
                                           entry->furtherType,
                                           expiry ? std::string_view(date) : entry->furtherFirst,
                                           entry->furtherSecond};
        const std::size_t count = entry->furtherType.empty() ? usageCount : std::size(values);
        // The usage field goes to the box's first entry of the index, the further field to
        // the entry just added: the same node unless an earlier entry has that index.
        node.addChild(index);
        const bool indexRepeated =
            std::any_of(entries.begin(), entry,
                        [&](const WibuKeyLines::BoxEntry& earlier) { return earlier.index == entry->index; });
        if (!indexRepeated) {
            node.lastChild("").setAttributes(entryAttributes, values, count).parent();
            continue;
        }
        node.firstChild(index).setAttributes(entryAttributes, values, usageCount).parent();
        if (count > usageCount)
            node.lastChild("")
                .setAttributes(entryAttributes + usageCount, values + usageCount, count - usageCount)
                .parent();
    }
    // An entry without further field ends the box's keywords after its usage field.
    return box_.entries.empty() || !box_.entries.back().furtherType.empty();
}

Node& RawPollCvtrWibuKey::addBox() {
    Node& node = boxesKnown_ && !Node::isTracing() ? rootNode_.moveTo(&boxes_) : toFileChild("wibuboxes");
    const std::size_t boxCount = node.childCount();
    node.addChild(StringTools::toString(static_cast<unsigned long long>(boxCount)));
    boxes_ = node;
    boxesKnown_ = true;
    return node.lastChild("");
}

void RawPollCvtrWibuKey::getEntryDetails(const std::string& boxText) {
    stepInfo(wibuKeyLogger_, "Getting WibuKey Entry Details...");
    logCurrentLine("RawPollCvtrWibuKey::getEntryDetails", boxText);
    Node& node = addBox();
    // The first three pairs are port, serial and hardware version, whatever their keys.
    KeyValueParser fields(boxText, boxKeywords_, separator, terminator, 0, 0);
    for (const char* attribute : {"port", "serial", "hardware_version"}) {
        fields.assertNext();
        node.setAttribute(attribute, fields.valueView());
    }
    node.root();
}

bool RawPollCvtrWibuKey::parseWibuBox(const std::string& boxText) {
    stepInfo(wibuKeyLogger_, "Getting WibuKey Usage Details...");
    logCurrentLine("RawPollCvtrWibuKey::parseWibuBox", boxText);
    KeywordParser parser(boxText, entryKeywords_);
    parser.assertNext();
    std::string key = parser.getMatch();
    // The keywords are taken alternately as an entry's usage field and its further field;
    // a key that is no further field is taken as the next usage field.
    try {
        for (;;) {
            if (!parserUsageInfo(key, parser))
                return true;
            key.assign(parser.matchView());
            if (key.empty())
                return false;
            parseOtherData(key, parser);
            key.assign(parser.matchView());
        }
    } catch (const IParser::ParserUtil_AtEnd& end) {
        wibuKeyLogger_.debug(end);
    }
    return true;
}

bool RawPollCvtrWibuKey::parserUsageInfo(const std::string& key, IParser& parser) {
    stepInfo(wibuKeyLogger_, "Getting WibuKey Usage Info Details...");
    Node& node = toCurrentBox();
    // The box's last keyword ends it here.
    if (!parser.tryNextUnlessDebug(wibuKeyLogger_))
        return false;
    const std::string value = parser.getValue();
    logCurrentLine("RawPollCvtrWibuKey::parserUsageInfo", value);
    // "[0]=10:20; ": index, firm code (data2), user code (data1); the attributes set before
    // the numbers end stay.
    NumberParser numbers(value);
    if (numbers.tryNext()) {
        const std::string index = numbers.getMatch();
        node.addChild(index).firstChild(index);
        node.setAttribute("type", key);
        if (numbers.tryNext()) {
            node.setAttribute("data2", numbers.matchView());
            if (numbers.tryNext())
                node.setAttribute("data1", numbers.matchView());
        }
    }
    node.root();
    return true;
}

void RawPollCvtrWibuKey::parseOtherData(const std::string& key, IParser& parser) {
    stepInfo(wibuKeyLogger_, "Getting WibuKey Other Details...");
    logCurrentLine("RawPollCvtrWibuKey::parseOtherData", key);
    if (key == "additional_data" || key == "additional_limit_entry")
        parseAdditionalData(key, parser);
    else if (key == "expiration_date")
        parseExpiryDate(key, parser);
}

void RawPollCvtrWibuKey::parseAdditionalData(const std::string& key, IParser& parser) {
    stepInfo(wibuKeyLogger_, "Getting WibuKey Additional Data Details...");
    Node& node = toCurrentEntry();
    const std::string value = nextValue(parser);
    logCurrentLine("RawPollCvtrWibuKey::parseAdditionalData", value);
    // "[3]=5-6; " gives 5 and -6 (the hyphen is dropped); "[3]=7; " gives 7 alone.
    std::string second;
    std::string third;
    NumberParser numbers(value);
    try {
        if (numbers.tryNextUnlessDebug(wibuKeyLogger_) && numbers.tryNextUnlessDebug(wibuKeyLogger_)) {
            second = numbers.getMatch();
            if (numbers.tryNextUnlessDebug(wibuKeyLogger_))
                third = numbers.getMatch();
        }
    } catch (const IParser::ParserUtil_AtEnd& end) {
        wibuKeyLogger_.debug(end);
    }
    StringTools::removeChar(third, '-');
    node.setAttribute("add_data_type", key)
        .setAttribute("add_data2", second)
        .setAttribute("add_data1", third);
    node.root();
}

void RawPollCvtrWibuKey::parseExpiryDate(const std::string& key, IParser& parser) {
    stepInfo(wibuKeyLogger_, "Getting WibuKey Expiry Date Details...");
    Node& node = toCurrentEntry();
    const std::string value = nextValue(parser);
    logCurrentLine("RawPollCvtrWibuKey::parseExpiryDate", value);
    // "[2]=05.10.2015; ": past "[", "]" and "=", the rest is the date.
    KeywordParser marks(value, expiryKeywords_);
    marks.assertNext();
    marks.assertNext();
    marks.assertNext();
    node.setAttribute("add_data_type", key);
    marks.assertNext();
    std::string rest = marks.getValue();
    std::string date;
    if (rest == expiredText) {
        date = StringTools::removeChars(rest, "<>;-");
    } else {
        // Day, month and year; the month loses its leading zeros, the day keeps them.
        StringTools::replaceChar(rest, '.', '-');
        NumberParser numbers(rest);
        const std::string day = numbers.next().getMatch();
        std::string month = numbers.next().getMatch();
        std::string year = numbers.next().getMatch();
        StringTools::removeChars(month, "<>;-");
        StringTools::removeChars(year, "<>;-");
        date = WibuKeyLines::expiryDate(year, month, day);
    }
    node.setAttribute("add_data2", date).setAttribute("add_data1", "");
    node.root();
}

bool RawPollCvtrWibuKey::readsInOnePass() const {
    return !wibuKeyLogger_.isEnabled(ZarvelCorelib::LogLevelInfo) && !Node::isTracing() &&
           !KeyValueParser::floodEntriesWritten();
}

void RawPollCvtrWibuKey::setDongleInfo(const std::string& kind, const WibuKeyLines::DongleLine& dongle) {
    // The dumps of a machine name the same runtime dates: the last one worked out is kept.
    if (dongle.date != dongleDateText_) {
        dongleDateText_.assign(dongle.date);
        dongleDate_ = WibuKeyLines::dongleDate(dongle.year, std::string(dongle.monthName), dongle.day);
    }
    const std::string_view values[] = {dongle.version, dongleDate_, dongle.build};
    toFileChild(kind).setAttributes(dongleAttributes, values, std::size(values));
}

Node& RawPollCvtrWibuKey::toCurrentBox() {
    if (boxesKnown_ && !Node::isTracing())
        return rootNode_.moveTo(&boxes_).lastChild("");
    return toFileChild("wibuboxes").lastChild("");
}

Node& RawPollCvtrWibuKey::toCurrentEntry() {
    return toCurrentBox().lastChild("");
}

std::string RawPollCvtrWibuKey::nextValue(IParser& parser) {
    parser.assertNext();
    return parser.getValue();
}

void RawPollCvtrWibuKey::logCurrentLine(const char* step, const std::string& text) {
    if (wibuKeyLogger_.isDebugEnabled())
        wibuKeyLogger_.debug(std::string(step) + ": Current line found: \"%\" ", ParamStream::of(text));
}

} // namespace Zarvel
