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

void KeywordParser::sortKeywords(Keywords& keywords) {
    const auto shorter = [](const std::string& a, const std::string& b) { return a.size() < b.size(); };
    // Converters pass lists that are in order already: a stable sort would leave them as they are.
    if (!std::is_sorted(keywords.begin(), keywords.end(), shorter))
        std::stable_sort(keywords.begin(), keywords.end(), shorter);
}

void KeywordParser::addKeyword(const std::string& keyword) {
    if (keyword.empty())
        ZARVEL_THROW(ParserUtil_InvalidSearchString,
                     "@keyword-parser.add-keyword.keyword-empty{Search keyword is empty!}");
    ownKeywords().push_back(keyword);
    sortKeywords(keywords_);
}

void KeywordParser::addToList(Keywords& list, const Keywords& keywords) {
    // An empty keyword is left out; one stable sort afterwards orders the list as adding
    // the keywords one by one would.
    for (const std::string& keyword : keywords) {
        if (!keyword.empty())
            list.push_back(keyword);
    }
    if (list.empty())
        ZARVEL_THROW(ParserUtil_InvalidSearchString,
                     "@keyword-parser.add-keywords.keyword-empty{All keywords set is invalid!}");
    sortKeywords(list);
}

void KeywordParser::addKeywords(const Keywords& keywords) {
    addToList(ownKeywords(), keywords);
}

void KeywordParser::setKeywords(const Keywords& keywords) {
    table_ = nullptr;
    keywords_.clear();
    addKeywords(keywords);
}

KeywordParser::KeywordParser(const std::string& text, const KeywordTable& table)
    : IParser(text), table_(&table) {}

KeywordParser::Keywords& KeywordParser::ownKeywords() {
    if (table_ != nullptr) {
        keywords_ = table_->keywords();
        table_ = nullptr;
    }
    return keywords_;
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
    if (scanKeywords(true) == 0)
        probe_.scan(Probe::npos);
}

std::size_t KeywordParser::scanKeywords(bool wrap) {
    // A table's starts are worked out once for all the parsers over it.
    if (table_ != nullptr)
        return probe_.scan(table_->keywords(), table_->starts(), wrap);
    return probe_.scan(keywords_, wrap);
}

} // namespace Zarvel
