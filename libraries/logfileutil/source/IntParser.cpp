#include "IntParser.h"

namespace Zarvel {

namespace {

const char* const atEndTemplate = "@int-parser.assert-next.at-end{Already at the last match.}";
const char* const integerExpression = "[-+]?\\d+";
const char* const decimalExpression = "[-+]?[0-9]*\\.?[0-9]+";

bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

bool isSign(char character) {
    return character == '-' || character == '+';
}

std::size_t digitsEnd(std::string_view text, std::size_t from) {
    while (from < text.size() && isDigit(text[from]))
        ++from;
    return from;
}

// The leftmost match of the integer expression: a sign is taken when a digit follows it,
// then every digit.
bool findInteger(std::string_view text, std::size_t& position, std::size_t& length) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::size_t digits = isSign(text[at]) ? at + 1 : at;
        if (digits < text.size() && isDigit(text[digits])) {
            position = at;
            length = digitsEnd(text, digits) - at;
            return true;
        }
    }
    return false;
}

// The leftmost match of the decimal expression, as its backtracking finds it: a sign is
// taken when a number follows it; then every digit, and a point with the digits after it
// when at least one digit follows the point. A match needs at least one digit.
bool findDecimal(std::string_view text, std::size_t& position, std::size_t& length) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::size_t number = isSign(text[at]) ? at + 1 : at;
        std::size_t end = digitsEnd(text, number);
        if (end + 1 < text.size() && text[end] == '.' && isDigit(text[end + 1]))
            end = digitsEnd(text, end + 1);
        if (end > number) {
            position = at;
            length = end - at;
            return true;
        }
    }
    return false;
}

// The character scan that finds what the expression finds, or null for another expression.
Probe::Finder finderOf(const IParser::Regex& expression) {
    if (!expression)
        return nullptr;
    const std::string text = expression->str();
    if (text == std::string("(") + integerExpression + ")")
        return findInteger;
    if (text == std::string("(") + decimalExpression + ")")
        return findDecimal;
    return nullptr;
}

} // namespace

// The character scan needs no expression: it is compiled only when another one is set.
IntParser::IntParser(const std::string& text) : IParser(text), finder_(findInteger) {}

IntParser::~IntParser() = default;

void IntParser::setRegex(const Regex& expression) {
    expression_ = expression;
    finder_ = finderOf(expression);
}

IParser& IntParser::assertNext() {
    if (!moveOrPrepareScan(atEndTemplate) && !scanNext())
        ZARVEL_THROW(ParserUtil_AtEnd, atEndTemplate);
    return *this;
}

bool IntParser::tryNext() {
    const ScanStep step = moveOrPrepare();
    if (step != ScanStep::ScanReady)
        return step == ScanStep::Moved;
    return scanNext();
}

bool IntParser::scanNext() {
    std::size_t size = 0;
    if (finder_ == nullptr)
        size = probe_.regexScan(*expression_);
    else if (probe_.getMark() == 0 && probe_.getSize() == 0)
        size = placeFromStart();
    else
        size = probe_.findScan(finder_);
    if (size == 0) {
        // Drop the empty segment and stand on the previous match again.
        probe_.rerase();
        return false;
    }
    return true;
}

std::size_t IntParser::placeFromStart() {
    // The finders' match is the leftmost one, and any earlier occurrence of its characters
    // would be a match too: the keyword scan of findScan from the segment start, with no
    // match taken before, places it where it was found.
    const std::string_view segment = probe_.textView();
    std::size_t position = 0;
    std::size_t length = 0;
    if (finder_(segment, position, length))
        return probe_.setMatch(position, length);
    return probe_.setMatch(Probe::npos, 0);
}

void IntParser::useDecimalScan() {
    finder_ = findDecimal;
    expression_.reset();
}

} // namespace Zarvel
