#include "KeywordParser.h"

#include <algorithm>

namespace Zarvel {

KeywordParser::KeywordParser(const std::string& text, const Keywords& keywords) : IParser(text) {
    setKeywords(keywords);
}

KeywordParser::KeywordParser(const std::string& text, std::initializer_list<std::string> keywords)
    : KeywordParser(text, Keywords(keywords)) {}

KeywordParser::KeywordParser(const std::string& text, const std::string& keyword) : IParser(text) {
    addKeyword(keyword);
}

KeywordParser::~KeywordParser() = default;

void KeywordParser::sortKeywords() {
    const auto shorter = [](const std::string& a, const std::string& b) { return a.size() < b.size(); };
    // Converters pass lists that are in order already: a stable sort would leave them as they are.
    if (!std::is_sorted(keywords_.begin(), keywords_.end(), shorter))
        std::stable_sort(keywords_.begin(), keywords_.end(), shorter);
}

void KeywordParser::addKeyword(const std::string& keyword) {
    if (keyword.empty())
        ZARVEL_THROW(ParserUtil_InvalidSearchString,
                     "@keyword-parser.add-keyword.keyword-empty{Search keyword is empty!}");
    keywords_.push_back(keyword);
    sortKeywords();
}

void KeywordParser::addKeywords(const Keywords& keywords) {
    // An empty keyword is left out; one stable sort afterwards orders the list as adding
    // the keywords one by one would.
    for (const std::string& keyword : keywords) {
        if (!keyword.empty())
            keywords_.push_back(keyword);
    }
    if (keywords_.empty())
        ZARVEL_THROW(ParserUtil_InvalidSearchString,
                     "@keyword-parser.add-keywords.keyword-empty{All keywords set is invalid!}");
    sortKeywords();
}

void KeywordParser::setKeywords(const Keywords& keywords) {
    keywords_.clear();
    addKeywords(keywords);
}

IParser& KeywordParser::assertNext() {
    if (!moveOrPrepareScan("@keyword-parser.assert-next.at-end{Already at the last match.}"))
        scanNext();
    return *this;
}

bool KeywordParser::tryNext() {
    const ScanStep step = moveOrPrepare();
    if (step == ScanStep::ScanReady)
        scanNext();
    return step != ScanStep::AtEnd;
}

void KeywordParser::scanNext() {
    // Nothing found leaves the match at the end; the next call then reports the end.
    if (probe_.scan(keywords_, true) == 0)
        probe_.scan(Probe::npos);
}

} // namespace Zarvel
