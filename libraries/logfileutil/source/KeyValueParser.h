#pragma once
// Parser over the pairs key, separator, value, terminator of a text, such as the fields
// "port=COM1; serial=1-2; " of a dump line. A key is an occurrence of one of the keywords
// (shortest first at one position) that is followed by the separator, with only
// terminators in between; after the separator, terminators are skipped and the value runs
// up to the next terminator (or between the quote characters when an open quote other
// than 0 is given), or to the end of the text.
//
// Every pair found occupies two segments of the probe's ring: the key segment, whose match
// is the key, and the value segment, which begins at the value and whose match is the
// character that ended it. After every successful move the parser stands on a key
// segment: getMatch gives the key, getValue the value.

#include "KeywordParser.h"

#include <initializer_list>
#include <string>

namespace Zarvel {

class KeyValueParser : public KeywordParser {
public:
    KeyValueParser(const std::string& text, const Keywords& keywords, char separator, char terminator,
                   char openQuote, char closeQuote);
    // A braced list of keywords; without it {"a", "b"} would also read as a string.
    KeyValueParser(const std::string& text, std::initializer_list<std::string> keywords, char separator,
                   char terminator, char openQuote, char closeQuote);
    KeyValueParser(const std::string& text, const std::string& keyword, char separator, char terminator,
                   char openQuote, char closeQuote);
    // Searches the table's keywords without copying them: the table must outlive the parser.
    KeyValueParser(const std::string& text, const KeywordTable& table, char separator, char terminator,
                   char openQuote, char closeQuote);
    ~KeyValueParser() override;

    // The value of the current pair: the prefix of the following segment, "" when there is none.
    std::string getValue() const override;
    std::string_view valueView() const override;
    // Moves to the next (previous) pair; ParserUtil_AtEnd when there is none.
    IParser& assertNext() override;
    IParser& assertPrev() override;
    bool tryNext() override;

    // Whether the parsers' flood entries are written: while they are not, a caller that
    // knows a move's result from the text may take it without making the move.
    static bool floodEntriesWritten();

private:
    // The state machine's states.
    enum State {
        NoKey = -1, // no further key: no further pair
        Done = 0,
        FindKey = 1,
        SaveValue = 2,
        FindSeparator = 3,
        FindValue = 4,
        OpenQuote = 5,
        SaveQuoted = 6
    };

    bool doScan();
    // The state machine from the state on; true when it found a pair.
    bool scanPair(State state);
    // scanPair from FindKey while no flood entries are written.
    bool scanQuietPair();
    State findKey();
    // The common pair after the key found, key, terminators, the separator, terminators and
    // an unquoted value, placed in one step as the states from FindSeparator on would place
    // it (used while no flood entries are written, as those states write them); false,
    // with nothing changed, for any other text after the key.
    bool placePair();
    State findSeparator();
    State findValue();
    State saveValue(char end);
    // Steps on until a character other than the terminator; false when the end of the text
    // was reached instead (the pair is then complete with an empty value).
    bool stepPastTerminators(char& character);
    // Completes the pair with an empty value when the last step reached the end of the text.
    bool endOfString();
    char current() const;

    char separator_;
    char terminator_;
    char openQuote_;
    char closeQuote_;
};

} // namespace Zarvel
