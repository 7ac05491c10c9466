#pragma once
// Parser whose matches are the decimal numbers of a text (optional sign, digits, an
// optional point, and at least one digit after it).

#include "IntParser.h"

#include <string>

namespace Zarvel {

class NumberParser : public IntParser {
public:
    explicit NumberParser(const std::string& text);
    ~NumberParser() override;
};

} // namespace Zarvel
