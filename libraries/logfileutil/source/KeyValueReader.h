#pragma once
// The pairs of a line as a KeyValueParser without quotes finds them, for converters that
// read many lines: while no flood entries are written, the pairs are found by a
// KeyValueScan; from the first text that the scan leaves to the parser, a parser over the
// line makes the moves (first the moves to the pairs that the scan gave). So every move
// finds the parser's pair, ends where it ends and throws what it throws.

#include "KeyValueParser.h"
#include "KeyValueScan.h"
#include "Logger.h"

#include <cstddef>
#include <forward_list>
#include <optional>
#include <string>
#include <string_view>

namespace Zarvel {

class KeyValueReader {
public:
    // The text's storage and the table must outlive the reader.
    KeyValueReader(std::string_view text, const KeywordTable& keys, char separator, char terminator);

    // KeyValueParser's moves: false (assertNext: its ParserUtil_AtEnd) when there is no
    // further pair.
    bool tryNext();
    void assertNext();
    // IParser::tryNextUnlessDebug.
    bool tryNextUnlessDebug(const ZarvelCorelib::Logger& endLogger);

    // The pair of the last move that found one. A value stays valid as long as the reader
    // and the text, also after further moves.
    std::string_view key() const { return key_; }
    std::string_view value() const { return value_; }

private:
    // The parser's move (assertNext when `assert`), the parser made first when needed.
    bool parserMove(bool assert);

    const std::string_view text_;
    const KeywordTable& keys_;
    const char separator_;
    const char terminator_;
    KeyValueScan scan_;
    bool scanning_;
    // The pairs that the scan gave.
    std::size_t scanned_ = 0;
    std::optional<KeyValueParser> parser_;
    // The parser's values of the pairs it found, each kept while the reader lives.
    std::forward_list<std::string> parsedValues_;
    std::string_view key_;
    std::string_view value_;
};

} // namespace Zarvel
