#include "VectorLineForms.h"

#include "LineMatchParser.h"

namespace Zarvel::VectorLineForms {

bool matchesLine(const std::string& text, const char* expression) {
    LineMatchParser parser(text, expression);
    parser.next();
    return !parser.getMatch().empty();
}

bool isDeviceLine(const std::string& text) {
    if (text.find('\n') != std::string::npos)
        return matchesLine(text, "^serial.*license.*");
    return text.compare(0, 6, "serial") == 0 && text.find("license", 6) != std::string::npos;
}

bool endsInParentheses(const std::string& text) {
    if (text.find('\n') != std::string::npos)
        return matchesLine(text, ".*\\(.*\\)$");
    return text.size() >= 2 && text.back() == ')' && text.find('(') < text.size() - 1;
}

bool isInAngleBrackets(const std::string& text) {
    if (text.find('\n') != std::string::npos)
        return matchesLine(text, "^<.*>$");
    return text.size() >= 2 && text.front() == '<' && text.back() == '>';
}

} // namespace Zarvel::VectorLineForms
