#pragma once
// Parser whose matches are the single characters of a set, one after the other.

#include "IParser.h"
#include "KeywordStarts.h"

#include <string>
#include <string_view>

namespace Zarvel {

class CharParser : public IParser {
public:
    // ParserUtil_InvalidSearchString when the set is empty.
    CharParser(std::string_view text, const std::string& characterSet);
    ~CharParser() override;

    IParser& assertNext() override;
    bool tryNext() override;
    void setSearchCharSeq(const std::string& characterSet);

private:
    // The scan after moveOrPrepare has prepared one.
    void scanNext();

    std::string characterSet_;
    // Where the set's characters stand, for the probe's scans.
    KeywordStarts starts_;
};

} // namespace Zarvel
