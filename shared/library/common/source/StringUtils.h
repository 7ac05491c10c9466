#pragma once
// String functions of the client library: configuration-file preparation, zone-text
// matching and small conversions. None of them throws.

#include <cstddef>
#include <map>
#include <string>

namespace Zarvel {

// Removes leading bytes whose value as a signed 8-bit number is at most 32 (control
// characters, the blank and every byte from 0x80 up); returns how many were removed.
std::size_t trimLeading(std::string& text);
// Replaces every occurrence of `what`; a replacement is never searched again.
std::size_t replaceAll(std::string& text, const std::string& what, const std::string& with);
// Puts copies of `character` in front until the text is `width` long.
void padLeft(std::string& text, std::size_t width, char character);
// The text up to the first delimiter character, removed with the delimiter.
std::string popToken(std::string& text, const std::string& delimiters);
// "*" any run of characters, "?" one character; backtracks to the last star only.
bool wildcardMatch(const std::string& pattern, const std::string& text);
std::string longToString(long value);
// Lower-cases byte by byte in the C locale.
void toLower(std::string& text);
// Splits "key<keySep>value<lineSep>..." into `map`; nothing is trimmed.
void splitKeyValues(const std::string& text, char lineSeparator, char keySeparator,
                    std::map<std::string, std::string>& map);

} // namespace Zarvel
