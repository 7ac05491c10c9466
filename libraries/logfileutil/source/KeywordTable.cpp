/*
 * Fills the list through addToList first, because the starts are gathered from what it kept, not
 * from the caller's keywords.
 */
#include "KeywordTable.h"

#include "KeywordParser.h"

namespace Zarvel {

KeywordTable::KeywordTable(const Keywords& keywords) {
    KeywordParser::addToList(keywords_, keywords);
    for (const std::string& keyword : keywords_)
        starts_.add(keyword);
}

KeywordTable::KeywordTable(std::initializer_list<std::string> keywords) : KeywordTable(Keywords(keywords)) {}

} // namespace Zarvel
