#pragma once
// Base of the parsers: iterators over the matches of one kind of thing in a text. Each
// parser registers a probe ring over its own copy of the text and moves its probe from
// match to match; the match is the thing found, the value the text between the start of
// the match's segment and the match.
//
// The end of the matches is an ordinary outcome, met at least once per parser: the parsers
// move in tryNext, which answers it with false, and assertNext only turns that false into
// ParserUtil_AtEnd for the callers that want the exception.

#include "Exception.h"
#include "Logger.h"
#include "Probe.h"

#include <boost/regex.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace Zarvel {

class IParser {
public:
    ZARVEL_ERROR_CLASS(ParserUtil_AtEnd);
    ZARVEL_ERROR_CLASS(ParserUtil_InvalidSearchString);
    ZARVEL_ERROR_CLASS(LicenseParser_BadRegex);

    // A compiled expression, shared by the parsers that use it.
    using Regex = std::shared_ptr<const boost::regex>;

    explicit IParser(std::string_view text);
    virtual ~IParser();

    // The probe's prefix: the text between the segment start and the match.
    virtual std::string getValue() const;
    virtual std::string getMatch() const;
    // getMatch and getValue without the copy: valid while the parser's text is registered
    // (until Probe::clearRegistry), also after the parser moved on or went.
    std::string_view matchView() const { return probe_.matchView(); }
    virtual std::string_view valueView() const;
    // assertNext (assertPrev) with the end of the matches swallowed; the parser stays
    // where the failed move left it.
    virtual IParser& next();
    // Moves to the next match; ParserUtil_AtEnd when there is none.
    virtual IParser& assertNext() = 0;
    virtual IParser& prev();
    // Moves back to the previous match; ParserUtil_AtEnd on the first one.
    virtual IParser& assertPrev();
    // assertNext without the exception: false at the end of the matches, where the parser
    // stays where the failed move left it. A parser that only overrides assertNext gets it
    // through assertNext.
    virtual bool tryNext();
    // tryNext for callers that catch the end and log it at debug level: while `endLogger`
    // writes debug entries the end is assertNext's ParserUtil_AtEnd, for the caller to log
    // as before; otherwise it is false.
    bool tryNextUnlessDebug(const ZarvelCorelib::Logger& endLogger);

    // Compiles "(" + text + ")" in Boost.Regex's default (Perl) syntax;
    // LicenseParser_BadRegex with the library's error text when it is rejected.
    static Regex makeRegex(const std::string& text);
    // A copy of the text without the character (any character of the set) inside
    // [start, start + length).
    static std::string removeChar(const std::string& text, char character, std::size_t start,
                                  std::size_t length);
    static std::string removeChars(const std::string& text, const std::string& characterSet,
                                   std::size_t start, std::size_t length);

protected:
    // The first part of every scanning assertNext: moves to the following segment when one
    // is kept (true), else prepares a new scan after the current match (false).
    // ParserUtil_AtEnd with the caller's template when the probe is void or its match
    // sits at the end of the text.
    bool moveOrPrepareScan(const char* atEndTemplate);
    // moveOrPrepareScan without the exception.
    enum class ScanStep { Moved, ScanReady, AtEnd };
    ScanStep moveOrPrepare();

    Probe probe_;
};

} // namespace Zarvel
