#pragma once
// A keyword list in the order in which the keyword parsers search it: by length, shortest
// first, equal lengths in the order given, empty keywords left out. Converters make their
// lists once and build their many parsers over them instead of copying a list into each.

#include "KeywordStarts.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace Zarvel {

class KeywordTable {
public:
    using Keywords = std::vector<std::string>;

    // IParser::ParserUtil_InvalidSearchString when no keyword is left.
    explicit KeywordTable(const Keywords& keywords);
    KeywordTable(std::initializer_list<std::string> keywords);

    const Keywords& keywords() const { return keywords_; }
    // Where the keywords may begin, for the probe's scans.
    const KeywordStarts& starts() const { return starts_; }

private:
    Keywords keywords_;
    KeywordStarts starts_;
};

} // namespace Zarvel
