#include "KeyValueParser.h"

#include "LogLevels.h"
#include "ModuleLogger.h"

namespace Zarvel {

using ZarvelCorelib::LogLevelFlood;
using ZarvelCorelib::ParamStream;

namespace {

const char* const atEndTemplate = "@keyvalue-parser.assert-next.at-end{Already at the last match.}";

ZarvelCorelib::Logger& logger() {
    static ZarvelCorelib::Logger& instance = makeModuleLogger("KVParser");
    return instance;
}

bool flooding() {
    return logger().isEnabled(LogLevelFlood);
}

} // namespace

KeyValueParser::KeyValueParser(const std::string& text, const Keywords& keywords, char separator,
                               char terminator, char openQuote, char closeQuote)
    : KeywordParser(text, keywords), separator_(separator), terminator_(terminator), openQuote_(openQuote),
      closeQuote_(closeQuote) {}

KeyValueParser::KeyValueParser(const std::string& text, std::initializer_list<std::string> keywords,
                               char separator, char terminator, char openQuote, char closeQuote)
    : KeyValueParser(text, Keywords(keywords), separator, terminator, openQuote, closeQuote) {}

KeyValueParser::KeyValueParser(const std::string& text, const std::string& keyword, char separator,
                               char terminator, char openQuote, char closeQuote)
    : KeywordParser(text, keyword), separator_(separator), terminator_(terminator), openQuote_(openQuote),
      closeQuote_(closeQuote) {}

KeyValueParser::~KeyValueParser() = default;

std::string KeyValueParser::getValue() const {
    return probe_.nextSegment().getPrefix();
}

IParser& KeyValueParser::assertNext() {
    if (!tryNext())
        ZARVEL_THROW(ParserUtil_AtEnd, atEndTemplate);
    return *this;
}

bool KeyValueParser::tryNext() {
    if (probe_.isVoid()) {
        // The error entry of the move that a void probe refuses.
        try {
            probe_.next();
        } catch (const Probe::Probe_ProbeIsVoid& error) {
            logger().error(error);
        }
        return false;
    }
    // The pairs beyond this one may have been found before and kept.
    if (probe_.tryNext() && probe_.tryNext()) {
        if (flooding())
            logger().flood("KeyValueParser::assertNext: Next key-value pair \"%=%\"",
                           ParamStream::of(getMatch(), getValue()));
        return true;
    }
    // The probe may stand on the current pair's value segment now.
    return doScan();
}

IParser& KeyValueParser::assertPrev() {
    try {
        probe_.prev();
        probe_.prev();
    } catch (const Probe::Probe_ProbeIsVoid&) {
        ZARVEL_THROW(ParserUtil_AtEnd, atEndTemplate);
    } catch (const Probe::Probe_NoMoreProbe&) {
        ZARVEL_THROW(ParserUtil_AtEnd, atEndTemplate);
    }
    if (flooding())
        logger().flood("KeyValueParser::assertPrev: Prev key-value pair \"%=%\"",
                       ParamStream::of(getMatch(), getValue()));
    return *this;
}

bool KeyValueParser::doScan() {
    const bool flood = flooding();
    if (flood)
        logger().flood("KeyValueParser::doScan: Scanning for next key-value pair...");
    try {
        if (probe_.isAtEnd())
            return false;
        // The search starts right after the previous pair's value.
        if (probe_.getSize() > 0)
            probe_.nextScan();
        return flood ? scanPair(FindKey) : scanQuietPair();
    } catch (const ZarvelCorelib::Exception&) {
        // Whatever fails inside the scan means that there is no further pair.
        return false;
    }
}

bool KeyValueParser::scanQuietPair() {
    // scanPair's first steps, as they go while no flood entries are written.
    if (probe_.isAtEnd())
        return false;
    if (scanKeywords(false) == 0) {
        probe_.rerase();
        probe_.tryPrev();
        return false;
    }
    if (placePair())
        return true;
    probe_.nextScan();
    return scanPair(FindSeparator);
}

bool KeyValueParser::scanPair(State state) {
    for (;;) {
        if (probe_.isAtEnd())
            return false;
        switch (state) {
        case NoKey:
            return false;
        case Done:
            return true;
        case FindKey:
            state = findKey();
            break;
        case FindSeparator:
            state = findSeparator();
            break;
        case FindValue:
            state = findValue();
            break;
        case SaveValue:
            state = saveValue(terminator_);
            break;
        case OpenQuote:
            // The value begins after the open quote.
            probe_.nextScan();
            state = SaveQuoted;
            break;
        case SaveQuoted:
            state = saveValue(closeQuote_);
            break;
        }
    }
}

char KeyValueParser::current() const {
    const std::string_view match = probe_.matchView();
    return match.empty() ? '\0' : match[0];
}

KeyValueParser::State KeyValueParser::findKey() {
    // From the current mark: a keyword just rejected here is passed over for a longer one
    // at the same position or for the next position.
    if (scanKeywords(false) == 0) {
        probe_.rerase();
        probe_.tryPrev();
        return NoKey;
    }
    if (flooding())
        logger().flood("KeyValueParser::findKey: Found key \"%\"", ParamStream::of(probe_.getMatch()));
    else if (placePair())
        return Done;
    probe_.nextScan();
    return FindSeparator;
}

bool KeyValueParser::placePair() {
    const std::string_view segment = probe_.textView();
    std::size_t at = probe_.getMark() + probe_.getSize();
    while (at < segment.size() && segment[at] == terminator_)
        ++at;
    if (at == segment.size() || segment[at] != separator_)
        return false;
    ++at;
    while (at < segment.size() && segment[at] == terminator_)
        ++at;
    if (at == segment.size() || (openQuote_ != '\0' && segment[at] == openQuote_))
        return false;
    // The value segment's match: the terminator after the value, or its end.
    const std::size_t end = segment.find(terminator_, at);
    if (end == std::string_view::npos)
        probe_.appendSegment(probe_.getStart() + at, Probe::npos, 0);
    else
        probe_.appendSegment(probe_.getStart() + at, end - at, 1);
    return true;
}

bool KeyValueParser::stepPastTerminators(char& character) {
    for (;;) {
        probe_.scan();
        if (endOfString())
            return false;
        character = current();
        if (character != terminator_)
            return true;
    }
}

KeyValueParser::State KeyValueParser::findSeparator() {
    char character = '\0';
    if (!stepPastTerminators(character))
        return Done;
    if (character == separator_)
        return FindValue;
    // No separator: take the key segment back and look for the next key.
    probe_.rerase();
    return FindKey;
}

KeyValueParser::State KeyValueParser::findValue() {
    char character = '\0';
    if (!stepPastTerminators(character))
        return Done;
    if (openQuote_ != '\0' && character == openQuote_)
        return OpenQuote;
    // The new segment begins at the value's first character.
    probe_.rscan();
    probe_.nextScan();
    return SaveValue;
}

KeyValueParser::State KeyValueParser::saveValue(char end) {
    probe_.scan(end, true);
    // Drop the separator's segment: the key segment is followed by the value segment.
    probe_.prev();
    probe_.rerase();
    if (flooding())
        logger().flood("KeyValueParser::saveValue: Found value \"%\"", ParamStream::of(getValue()));
    return Done;
}

bool KeyValueParser::endOfString() {
    if (!probe_.matchView().empty())
        return false;
    if (flooding())
        logger().flood("KeyValueParser::endOfString: Encountered end of string. Got no value.");
    // An empty value segment at the end of the text, right after the key segment.
    probe_.rscan();
    probe_.nextScan();
    probe_.scan();
    probe_.prev();
    probe_.rerase();
    return true;
}

KeyValueParser::KeyValueParser(const std::string& text, const KeywordTable& table, char separator,
                               char terminator, char openQuote, char closeQuote)
    : KeywordParser(text, table), separator_(separator), terminator_(terminator), openQuote_(openQuote),
      closeQuote_(closeQuote) {}

bool KeyValueParser::floodEntriesWritten() {
    return flooding();
}

std::string_view KeyValueParser::valueView() const {
    return probe_.nextPrefixView();
}

} // namespace Zarvel
