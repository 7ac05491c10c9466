#pragma once
// Parser whose matches are whole lines that a regular expression matches. A line is found
// when the leftmost match of the expression in the rest of the text equals the line; the
// match is then placed on the first occurrence of those characters from the line's end
// on (a later identical line), else on the line itself.

#include "IParser.h"

#include <cstddef>
#include <string>

namespace Zarvel {

class LineMatchParser : public IParser {
public:
    // LicenseParser_BadRegex when the expression does not compile.
    LineMatchParser(const std::string& text, const std::string& expression);
    ~LineMatchParser() override;

    IParser& assertNext() override;
    bool tryNext() override;

private:
    // The scan after moveOrPrepare has prepared one; false when no further line matches.
    bool scanNext();
    // Takes the segments of the lines passed over out of the ring, so that the found
    // line's segment follows the previous match.
    void dropSkippedLines(std::size_t skipped);

    Regex expression_;
};

} // namespace Zarvel
