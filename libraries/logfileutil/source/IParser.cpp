#include "IParser.h"

#include "StringTools.h"

#include <unordered_map>

namespace Zarvel {

IParser::IParser(std::string_view text) : probe_(Probe::create(text)) {}

IParser::~IParser() = default;

std::string IParser::getValue() const {
    return probe_.getPrefix();
}

std::string IParser::getMatch() const {
    return probe_.getMatch();
}

IParser& IParser::next() {
    tryNext();
    return *this;
}

bool IParser::tryNext() {
    try {
        assertNext();
    } catch (const ParserUtil_AtEnd&) {
        return false;
    }
    return true;
}

IParser& IParser::prev() {
    try {
        assertPrev();
    } catch (const ParserUtil_AtEnd&) {
    }
    return *this;
}

IParser& IParser::assertPrev() {
    try {
        probe_.prev();
    } catch (const Probe::Probe_ProbeIsVoid&) {
        ZARVEL_THROW(ParserUtil_AtEnd, "@iparser.assert-next.at-end{Already at the last match.}");
    } catch (const Probe::Probe_NoMoreProbe&) {
        ZARVEL_THROW(ParserUtil_AtEnd, "@iparser.assert-next.at-end{Already at the last match.}");
    }
    return *this;
}

bool IParser::moveOrPrepareScan(const char* atEndTemplate) {
    const ScanStep step = moveOrPrepare();
    if (step == ScanStep::AtEnd)
        ZARVEL_THROW(ParserUtil_AtEnd, atEndTemplate);
    return step == ScanStep::Moved;
}

IParser::ScanStep IParser::moveOrPrepare() {
    if (probe_.isVoid())
        return ScanStep::AtEnd;
    if (probe_.tryNext())
        return ScanStep::Moved;
    // At the last segment: a new scan follows, unless the match sits at the end of the text.
    if (probe_.isAtEnd())
        return ScanStep::AtEnd;
    if (probe_.getSize() > 0)
        probe_.nextScan();
    return ScanStep::ScanReady;
}

IParser::Regex IParser::makeRegex(const std::string& text) {
    // Parsers are built per line and per value, mostly over a few fixed expressions: each
    // expression text is compiled once and the compiled form shared. The cache is bounded
    // so that expressions made from data cannot make it grow without end.
    static const std::size_t maxCached = 256;
    static std::unordered_map<std::string, Regex> cache;
    const auto found = cache.find(text);
    if (found != cache.end())
        return found->second;
    Regex regex;
    try {
        regex = std::make_shared<const boost::regex>("(" + text + ")");
    } catch (const boost::regex_error& error) {
        ZARVEL_THROW(LicenseParser_BadRegex, "@iparser.make-regex.bad-regex{Bad regex: %};",
                     std::string(error.what()));
    }
    if (cache.size() >= maxCached)
        cache.clear();
    cache.emplace(text, regex);
    return regex;
}

std::string IParser::removeChar(const std::string& text, char character, std::size_t start,
                                std::size_t length) {
    std::string copy = text;
    return ZarvelCorelib::StringTools::removeChar(copy, character, start, length);
}

std::string IParser::removeChars(const std::string& text, const std::string& characterSet, std::size_t start,
                                 std::size_t length) {
    std::string copy = text;
    return ZarvelCorelib::StringTools::removeChars(copy, characterSet, start, length);
}

bool IParser::tryNextUnlessDebug(const ZarvelCorelib::Logger& endLogger) {
    if (!endLogger.isDebugEnabled())
        return tryNext();
    assertNext();
    return true;
}

std::string_view IParser::valueView() const {
    return probe_.prefixView();
}

} // namespace Zarvel
