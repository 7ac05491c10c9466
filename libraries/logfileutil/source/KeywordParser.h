#pragma once
// Parser whose matches are occurrences of keywords. The keyword list is kept sorted by
// length, shortest first (equal lengths in the order added), so that of two keywords
// found at one position the shorter one is taken.

#include "IParser.h"
#include "KeywordTable.h"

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
    // Searches the table's keywords without copying them: the table must outlive the parser.
    KeywordParser(const std::string& text, const KeywordTable& table);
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
    // addKeywords on the list given.
    static void addToList(Keywords& list, const Keywords& keywords);

protected:
    const Keywords& keywords() const { return table_ != nullptr ? table_->keywords() : keywords_; }
    // The probe's scan for the keywords from the current mark (Probe::scan with a list).
    std::size_t scanKeywords(bool wrap);

private:
    static void sortKeywords(Keywords& keywords);
    // The parser's own list, taken over from the table before it changes.
    Keywords& ownKeywords();
    // The scan after moveOrPrepare has prepared one.
    void scanNext();

    Keywords keywords_;
    // The table searched instead of the parser's own list; null for the own list.
    const KeywordTable* table_ = nullptr;
};

} // namespace Zarvel
