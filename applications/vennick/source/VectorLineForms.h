#pragma once
// The whole-line forms of a Vector dump's device lines and licence values: whether the
// expressions "^serial.*license.*", ".*\\(.*\\)$" and "^<.*>$" match a text as a whole
// line, as a LineMatchParser over the text finds them. A text without a line feed is
// tested by its characters as the expressions test it ("." takes any character there, and
// a match that "^" or "$" ends at a carriage return is not the whole line); a text with a
// line feed is left to the parser.

#include <string_view>

namespace Zarvel::VectorLineForms {

// True when the expression matches the text as a whole line (through LineMatchParser).
bool matchesLine(std::string_view text, const char* expression);

bool isDeviceLine(std::string_view text);
bool endsInParentheses(std::string_view text);
bool isInAngleBrackets(std::string_view text);

} // namespace Zarvel::VectorLineForms
