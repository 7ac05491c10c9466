#pragma once
// Parser whose matches are the integers of a text (an optional sign and digits).

#include "IParser.h"

#include <string>

namespace Zarvel {

class IntParser : public IParser {
public:
    explicit IntParser(const std::string& text);
    ~IntParser() override;

    IParser& assertNext() override;
    bool tryNext() override;
    void setRegex(const Regex& expression);

private:
    // The scan after moveOrPrepare has prepared one; false when no number follows.
    bool scanNext();

    // The scan of the match: the expression, or for the integer and decimal expressions of
    // the number parsers a plain character scan that finds the same match.
    Probe::Finder finder_;
    Regex expression_;
};

} // namespace Zarvel
