#pragma once
// The pairs of a text as a KeyValueParser without quotes finds them, found in one pass
// over the text without the parser's probe, for converters that read many lines of the
// common form "key=value; key=value; ".
//
// A pair is taken only where the parser's first steps take it the same way: the nearest
// keyword (the first in table order of those at one position), then terminators, the
// separator, terminators and a value that runs up to the next terminator or the end of
// the text. For any other text after the keyword the scan answers Unsure and the caller
// leaves the text to the parser. The parser writes flood entries along its moves and the
// scan writes none: callers scan only while KeyValueParser::floodEntriesWritten() is
// false. The text must not be empty (the parser logs an error for an empty text).

#include "KeywordTable.h"

#include <cstddef>
#include <string_view>

namespace Zarvel {

class KeyValueScan {
public:
    enum Step {
        Pair,  // the parser's next move finds the pair key() = value()
        End,   // the parser's next move finds no pair (ParserUtil_AtEnd from assertNext)
        Unsure // the parser's moves from here must be made by the parser
    };

    // The table must outlive the scan, and the text's storage too.
    KeyValueScan(std::string_view text, const KeywordTable& keys, char separator, char terminator)
        : text_(text), keys_(keys), separator_(separator), terminator_(terminator) {}

    // The step of the parser's next move; after Unsure the scan answers Unsure again.
    Step next();
    std::string_view key() const { return key_; }
    std::string_view value() const { return value_; }

private:
    std::string_view text_;
    const KeywordTable& keys_;
    char separator_;
    char terminator_;
    // Where the search for the next keyword begins: right after the last value's terminator.
    std::size_t from_ = 0;
    bool unsure_ = false;
    std::string_view key_;
    std::string_view value_;
};

} // namespace Zarvel
