#pragma once
// Parser whose matches are occurrences of keywords. The keyword list is kept sorted by
// length, shortest first (equal lengths in the order added), so that of two keywords
// found at one position the shorter one is taken.

#include "IParser.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace Zarvel {

class KeywordParser : public IParser {
public:
    using Keywords = std::vector<std::string>;

    KeywordParser(const std::string& text, const Keywords& keywords);
    // A braced list of keywords; without it {"a", "b"} would also read as a string.
    KeywordParser(const std::string& text, std::initializer_list<std::string> keywords);
    KeywordParser(const std::string& text, const std::string& keyword);
    ~KeywordParser() override;

    IParser& assertNext() override;
    bool tryNext() override;

    // ParserUtil_InvalidSearchString for an empty keyword.
    void addKeyword(const std::string& keyword);
    // Adds each non-empty keyword; ParserUtil_InvalidSearchString when the list then is
    // still empty.
    void addKeywords(const Keywords& keywords);
    // Replaces the list.
    void setKeywords(const Keywords& keywords);

protected:
    Keywords keywords_;

private:
    void sortKeywords();
    // The scan after moveOrPrepare has prepared one.
    void scanNext();
};

} // namespace Zarvel
