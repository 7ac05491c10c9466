#pragma once
// Free text functions of the core library: conversions between text and numbers,
// trimming, case, tokens, splitting and joining, escaping, padding and wildcard matching.
//
// Text is bytes: a narrow string holds one byte per character. A wide character is one
// 16-bit code unit (char16_t, wide text std::u16string). Narrow to wide maps byte n to
// code unit n (0-255); wide to narrow maps code unit n to byte n and every unit above 255
// to '?'. No function depends on the C locale's character classes beyond the C locale
// itself; numbers are read and printed in the C locale.
//
// Most functions change the string they are given and return a reference to it; the
// others return a new string. None throws an exception of its own and none logs.

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace ZarvelCorelib {
namespace StringTools {

// The whitespace set: space, carriage return, line feed, tab, vertical tab, backspace,
// form feed.
inline constexpr char whitespace[] = " \r\n\t\v\b\f";
inline constexpr char16_t whitespaceW[] = u" \r\n\t\v\b\f";

// --- narrow and wide text -------------------------------------------------------------

std::u16string toWide(const std::string& text);
std::string toNarrow(const std::u16string& text);
char16_t toWideChar(char ch);
char toNarrowChar(char16_t ch);

// --- numbers to text ------------------------------------------------------------------

std::string toString(bool value);               // "1" or "0"
std::string toString(signed char value);        // decimal
std::string toString(short value);              // decimal
std::string toString(int value);                // decimal
std::string toString(unsigned short value);     // decimal
std::string toString(unsigned int value);       // decimal
std::string toString(long value);               // 64-bit decimal, optional '-'
std::string toString(long long value);          // 64-bit decimal, optional '-'
std::string toString(unsigned long value);      // 64-bit unsigned decimal
std::string toString(unsigned long long value); // 64-bit unsigned decimal
// 0 gives "0"; magnitudes above 1e15 or below 1e-15 print as "%.15e" with an exponent of
// at least three digits (1.000000000000000e+020); every other value prints as "%.14f"
// with trailing zeros (and a bare trailing point) removed.
std::string toString(double value);

// --- text to numbers ------------------------------------------------------------------

// False for the empty text and for exactly "0"; true for anything else.
bool toBool(const std::string& text);
// C strtol/strtoul with base 10 (leading white space and a sign accepted, 0 when nothing
// converts); the result is clamped to 32 bits as a 32-bit long would be. The view forms
// read the text up to its end or its first NUL byte, as the C string of a std::string.
int toInt(std::string_view text);
inline int toInt(const std::string& text) {
    return toInt(std::string_view(text));
}
inline int toInt(const char* text) {
    return toInt(std::string_view(text));
}
unsigned int toUInt(const std::string& text);
// An optional '-' as the very first character, then the longest run of ASCII digits; no
// white space and no '+'. No digits give 0. A value beyond the 64-bit range saturates at
// the nearest limit.
int64_t toInt64(std::string_view text);
inline int64_t toInt64(const std::string& text) {
    return toInt64(std::string_view(text));
}
inline int64_t toInt64(const char* text) {
    return toInt64(std::string_view(text));
}
// The longest run of ASCII digits at the start (0 without); saturates at the largest value.
uint64_t toUInt64(const std::string& text);
// C atof; a positive overflow gives the largest finite double.
double toDouble(const std::string& text);

// --- trimming, case and characters (in place) -----------------------------------------

// With useWhitespaceSet the characters of the whitespace set are removed; without it every
// byte whose value as a signed 8-bit character is at most 32 (controls, space and every
// byte from 0x80 to 0xFF).
std::string& trimLeft(std::string& text, bool useWhitespaceSet);
std::string& trimRight(std::string& text, bool useWhitespaceSet);
std::string& trim(std::string& text, bool useWhitespaceSet);
std::string trimmed(const std::string& text, bool useWhitespaceSet);
// The part of the text that trim leaves, without a copy; trimmedViewOf looks at every
// character that may be trimmed, trimmedView first at the two ends only.
std::string_view trimmedViewOf(std::string_view text, bool useWhitespaceSet);
inline std::string_view trimmedView(std::string_view text, bool useWhitespaceSet) {
    // Most texts end in characters above the space, which neither way trims.
    const auto kept = [](char ch) { return static_cast<signed char>(ch) > 32; };
    if (text.empty() || (kept(text.front()) && kept(text.back())))
        return text;
    return trimmedViewOf(text, useWhitespaceSet);
}

std::string& toUpper(std::string& text);
std::string& toLower(std::string& text);
std::string toLowerCopy(const std::string& text);

std::string& replaceChar(std::string& text, char from, char to);
// Remove every ch (every byte of set) inside [start, start + length), clipped to the text.
std::string& removeChar(std::string& text, char ch, size_t start = 0, size_t length = std::string::npos);
std::string& removeChars(std::string& text, const std::string& set, size_t start = 0,
                         size_t length = std::string::npos);
// Reverse [start, start + length), clipped to the text.
std::string& reverse(std::string& text, size_t start = 0, size_t length = std::string::npos);
std::string& padLeft(std::string& text, size_t width, char ch);
std::string& padRight(std::string& text, size_t width, char ch);
// Removes one pair of equal surrounding quote characters (' or ").
std::string& unquote(std::string& text);

// --- tokens, splitting and joining ----------------------------------------------------

// The part before the first separator; that part and the separator are erased from text.
// Without a separator the whole text is returned and text becomes empty.
std::string popToken(std::string& text, char separator);
// The part after the last separator; that part and the separator are erased from text.
std::string popLastToken(std::string& text, char separator);
// Like popToken with a delimiter string; an empty delimiter returns "" and changes nothing.
std::string cutToken(std::string& text, const std::string& delimiter);

// Replaces the contents of parts with the parts of text. maxParts 0 means no limit; once
// maxParts - 1 parts are stored the rest of the text is the last part. A part that ends at
// a separator is skipped when skipEmpty is set and it is empty; a trailing separator never
// yields a trailing empty part.
void split(const std::string& text, std::vector<std::string>& parts, char separator,
           unsigned int maxParts = 0, bool skipEmpty = false);
void split(const std::string& text, std::list<std::string>& parts, char separator, unsigned int maxParts = 0,
           bool skipEmpty = false);

// The items concatenated; the separator goes before an item only when the text built so
// far is not empty.
std::string join(const std::list<std::string>& items, char separator);
std::string join(const std::vector<std::string>& items, char separator);

// Compares other with the characters of text from index on, as signed 8-bit characters:
// -1 (index outside text, a smaller byte, or text ends first), 1 (a greater byte), or 0
// (all of other matched).
int compareAt(const std::string& text, size_t index, const std::string& other);

// --- escaping -------------------------------------------------------------------------

// Each ch becomes escape + substitute; each escape becomes two escapes.
std::string escapeChar(const std::string& text, char ch, char substitute, char escape);
std::u16string escapeChar(const std::u16string& text, char16_t ch, char16_t substitute, char16_t escape);
std::string& escapeCharInPlace(std::string& text, char ch, char substitute, char escape);
std::u16string& escapeCharInPlace(std::u16string& text, char16_t ch, char16_t substitute, char16_t escape);
// escape + substitute becomes ch; two escapes become one; escape + any other character
// (or a final escape) is kept as it stands.
std::string unescapeChar(const std::string& text, char substitute, char ch, char escape);
std::u16string unescapeChar(const std::u16string& text, char16_t substitute, char16_t ch, char16_t escape);
std::string& unescapeCharInPlace(std::string& text, char substitute, char ch, char escape);
std::u16string& unescapeCharInPlace(std::u16string& text, char16_t substitute, char16_t ch, char16_t escape);
// A character found at position i of characters, with i < substitutes.size(), becomes
// escape + substitutes[i] (escape itself becomes two escapes); others are copied.
std::string escapeChars(const std::string& text, const std::string& characters,
                        const std::string& substitutes, char escape);

// --- wildcard matching ----------------------------------------------------------------

// '*' any run of characters, '?' exactly one, everything else itself (case-sensitive).
// The text from start to its end must match the whole pattern.
bool wildcardMatch(const std::string& text, const std::string& pattern, size_t start = 0,
                   size_t length = std::string::npos);
// The pattern with every '*' that directly follows a '*' dropped.
std::string collapseStars(const std::string& pattern);

// --- line breaking --------------------------------------------------------------------

// Finds where to break a long text into lines. The owner deletes a searcher through its
// concrete type, so the base has no virtual destructor (it is protected instead).
class StringSearcher {
public:
    // Out: the break position and how many characters to skip after it. False when no
    // line can be taken from start.
    virtual bool search(size_t& breakPosition, size_t& skipCount, const std::string& text, size_t start,
                        size_t length) = 0;
    virtual bool search(size_t& breakPosition, size_t& skipCount, const std::u16string& text, size_t start,
                        size_t length) = 0;

protected:
    StringSearcher() = default;
    StringSearcher(const StringSearcher&) = default;
    StringSearcher& operator=(const StringSearcher&) = default;
    ~StringSearcher() = default;
};

// Breaks at a line feed, else after the last hyphen or at the last whitespace character
// that fits into the maximum line length, else hard at the maximum length.
class LineSizeSearcher final : public StringSearcher {
public:
    explicit LineSizeSearcher(uint8_t maximumLineLength);

    bool search(size_t& breakPosition, size_t& skipCount, const std::string& text, size_t start,
                size_t length) override;
    bool search(size_t& breakPosition, size_t& skipCount, const std::u16string& text, size_t start,
                size_t length) override;

private:
    uint8_t maximumLineLength_;
    std::string breakChars_;
    std::u16string breakCharsW_;
};

} // namespace StringTools
} // namespace ZarvelCorelib
