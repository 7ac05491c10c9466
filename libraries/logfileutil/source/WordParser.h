#pragma once
// Character parser over the whitespace set: its matches are the separators between words,
// so the value after the n-th move is the n-th word.

#include "CharParser.h"

#include <string>
#include <string_view>

namespace Zarvel {

class WordParser : public CharParser {
public:
    explicit WordParser(std::string_view text);
    ~WordParser() override;
};

} // namespace Zarvel
