/*
 * Each form test answers by plain character checks and hands a text with a line feed to
 * matchesLine, which runs the expression itself.
 */
#include "VectorLineForms.h"

#include "LineMatchParser.h"

namespace Zarvel::VectorLineForms {

bool matchesLine(std::string_view text, const char* expression) {
    LineMatchParser parser(std::string(text), expression);
    parser.next();
    return !parser.getMatch().empty();
}

bool isDeviceLine(std::string_view text) {
    if (text.find('\n') != std::string_view::npos)
        return matchesLine(text, "^serial.*license.*");
    // A text shorter than six characters already fails the compare.
    return text.compare(0, 6, "serial") == 0 && text.find("license", 6) != std::string_view::npos;
}

bool endsInParentheses(std::string_view text) {
    if (text.find('\n') != std::string_view::npos)
        return matchesLine(text, ".*\\(.*\\)$");
    // The size test keeps back() off an empty text. Without "(", find gives npos, which fails the
    // comparison; "A (1)" passes with 2 < 4.
    return text.size() >= 2 && text.back() == ')' && text.find('(') < text.size() - 1;
}

bool isInAngleBrackets(std::string_view text) {
    if (text.find('\n') != std::string_view::npos)
        return matchesLine(text, "^<.*>$");
    return text.size() >= 2 && text.front() == '<' && text.back() == '>';
}

} // namespace Zarvel::VectorLineForms
