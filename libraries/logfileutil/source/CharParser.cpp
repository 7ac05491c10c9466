/*
 * Steps through a text from one character of a set to the next. Both stepping methods let
 * moveOrPrepare or its asserting variant act first and scan only when a scan is left to do.
 */
#include "CharParser.h"

namespace Zarvel {

CharParser::CharParser(std::string_view text, const std::string& characterSet) : IParser(text) {
    setSearchCharSeq(characterSet);
}

CharParser::~CharParser() = default;

void CharParser::setSearchCharSeq(const std::string& characterSet) {
    // Checked before anything is assigned, so a refused empty set leaves the earlier one in force.
    if (characterSet.empty())
        ZARVEL_THROW(ParserUtil_InvalidSearchString,
                     "@char-parser.set-search-charseq.charseq-empty{Search character sequence is empty!}");
    characterSet_ = characterSet;
    // Rebuilt from empty, so that no character of an earlier set remains.
    starts_ = KeywordStarts();
    for (const char character : characterSet_)
        if (character != '\0')
            starts_.add(std::string_view(&character, 1));
}

IParser& CharParser::assertNext() {
    if (!moveOrPrepareScan("@char-parser.assert-next.at-end{Already at the last match.}"))
        scanNext();
    return *this;
}

bool CharParser::tryNext() {
    const ScanStep step = moveOrPrepare();
    if (step == ScanStep::ScanReady)
        scanNext();
    return step != ScanStep::AtEnd;
}

void CharParser::scanNext() {
    // Nothing found leaves the match at the end; the next call then reports the end.
    if (probe_.scan(characterSet_.c_str(), starts_, true) == 0)
        probe_.scan(Probe::npos);
}

} // namespace Zarvel
