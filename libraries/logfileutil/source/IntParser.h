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

protected:
    // The scan of the decimal expression "[-+]?[0-9]*\\.?[0-9]+", as setRegex with it gives.
    void useDecimalScan();

private:
    // The scan after moveOrPrepare has prepared one; false when no number follows.
    bool scanNext();
    // findScan with the finder on a segment whose match is at its start and empty.
    std::size_t placeFromStart();

    // The scan of the match: the expression, or for the integer and decimal expressions of
    // the number parsers a plain character scan that finds the same match (and no expression).
    Probe::Finder finder_;
    Regex expression_;
};

} // namespace Zarvel
