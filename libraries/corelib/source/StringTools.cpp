/*
 * Free functions for converting, trimming, splitting, escaping, matching and wrapping text. They
 * work byte by byte or unit by unit, with no knowledge of multi-byte characters, and case changes
 * touch ASCII letters alone. Number parsing raises no error: text without digits gives 0 and
 * integers out of range are clamped. Functions that return a reference change their argument and
 * return it, so calls can be chained. The narrow and wide versions of escaping and line breaking
 * share templates, so a change there affects both.
 */
#include "StringTools.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ZarvelCorelib {
namespace StringTools {

// --- narrow and wide text -------------------------------------------------------------

char16_t toWideChar(char ch) {
    // Without the unsigned step, byte 0xE9 could be sign-extended to 0xFFE9 instead of 0x00E9.
    return static_cast<char16_t>(static_cast<unsigned char>(ch));
}

char toNarrowChar(char16_t ch) {
    // Units above 0xFF have no single byte and become '?', so narrowing can lose text that
    // widening cannot restore.
    return ch > 0xFF ? '?' : static_cast<char>(static_cast<unsigned char>(ch));
}

// One unit per byte: a two-byte UTF-8 sequence becomes two units, and the length stays the same.
std::u16string toWide(const std::string& text) {
    std::u16string result;
    result.reserve(text.size());
    for (char ch : text) {
        result.push_back(toWideChar(ch));
    }
    return result;
}

std::string toNarrow(const std::u16string& text) {
    std::string result;
    result.reserve(text.size());
    for (char16_t ch : text) {
        result.push_back(toNarrowChar(ch));
    }
    return result;
}

// --- numbers to text ------------------------------------------------------------------

namespace {

// The decimal digits, a minus sign before a negative value, as printf's %d and %u give them
// (without going through the format): numbers are written for every record and log entry.
template <typename Number> std::string decimalText(Number value) {
    // The longest 64-bit values take 20 characters. to_chars writes no terminator, so the string
    // is built from the end pointer it returns.
    char buffer[24];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

} // namespace

std::string toString(bool value) {
    // The same form that toBool reads, unlike the words "true" and "false".
    return value ? "1" : "0";
}

std::string toString(signed char value) {
    // Widened to int so the value is printed as a number.
    return toString(static_cast<int>(value));
}

std::string toString(short value) {
    return toString(static_cast<int>(value));
}

std::string toString(int value) {
    return decimalText(value);
}

std::string toString(unsigned short value) {
    return toString(static_cast<unsigned int>(value));
}

std::string toString(unsigned int value) {
    return decimalText(value);
}

std::string toString(long long value) {
    return decimalText(value);
}

std::string toString(long value) {
    return toString(static_cast<long long>(value));
}

std::string toString(unsigned long long value) {
    return decimalText(value);
}

std::string toString(unsigned long value) {
    return toString(static_cast<unsigned long long>(value));
}

namespace {

// Doubles are printed the way the Windows C runtime prints them: its decimal digits are the
// value rounded to 17 significant digits, followed by zeros, and a format rounds that digit
// string (half up) to the digits it shows; the exponent has at least three digits.
struct Decimal {
    bool negative = false;
    std::string digits; // 17 significant digits
    int exponent = 0;   // of the first digit
};

Decimal decimalOf(double value) {
    char buffer[64];
    // One digit before the point and 16 after make 17: 1234.5 prints as 1.2345000000000000e+03,
    // giving digits "12345000000000000" and exponent 3. The value must be finite, since the loop
    // below runs until it meets an 'e'.
    std::snprintf(buffer, sizeof buffer, "%.16e", value);
    Decimal d;
    const char* p = buffer;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; *p != 'e'; ++p) {
        if (*p != '.') {
            d.digits.push_back(*p);
        }
    }
    d.exponent = std::atoi(p + 1);
    return d;
}

// The first count digits rounded half up on the digit after them; true when the rounding
// carried into a new leading digit (the kept digits are then "1000...").
bool roundDigits(const std::string& digits, int count, std::string& kept) {
    // A count beyond the 17 digits is filled up with zeros, and a negative count keeps nothing.
    kept = digits.substr(0, static_cast<size_t>(std::max(count, 0)));
    kept.resize(static_cast<size_t>(std::max(count, 0)), '0');
    if (count < 0 || count >= static_cast<int>(digits.size()) || digits[static_cast<size_t>(count)] < '5') {
        return false;
    }
    // The carry runs leftwards through nines: "1996" to 3 digits gives "200", and "9996" gives
    // "000", which then gets a leading 1.
    for (size_t i = kept.size(); i-- > 0;) {
        if (kept[i] != '9') {
            ++kept[i];
            return false;
        }
        kept[i] = '0';
    }
    // The kept text is now one digit longer than count. With count 0 and a first digit of 5 or
    // more, it is just "1".
    kept.insert(kept.begin(), '1');
    return true;
}

std::string exponentText(const Decimal& d, int decimals) {
    std::string kept;
    int exponent = d.exponent;
    // On a carry the extra last zero goes and the exponent rises by one, so the number of digits
    // stays the same.
    if (roundDigits(d.digits, decimals + 1, kept)) {
        kept.pop_back();
        ++exponent;
    }
    char tail[16];
    // At least three exponent digits: 1e16 with 15 decimals gives "1.000000000000000e+016".
    std::snprintf(tail, sizeof tail, "e%c%03d", exponent < 0 ? '-' : '+',
                  exponent < 0 ? -exponent : exponent);
    return (d.negative ? "-" : "") + kept.substr(0, 1) + "." + kept.substr(1) + tail;
}

std::string fixedText(const Decimal& d, int decimals) {
    // The value in units of 10^-decimals as a digit string.
    std::string units;
    // For 0.5 with 14 decimals the exponent is -1, so 14 digits are kept. For 6e-15 the count is
    // 0, and rounding alone produces one unit.
    int count = d.exponent + 1 + decimals; // significant digits down to the last decimal
    // The carry result is not needed: an extra leading digit is already right when the text counts
    // units of the last decimal.
    roundDigits(d.digits, count, units);
    if (units.empty()) {
        units = "0";
    }
    size_t nonZero = units.find_first_not_of('0');
    // Removes leading zeros but leaves one digit when the text is all zeros.
    units.erase(0, nonZero == std::string::npos ? units.size() - 1 : nonZero);
    if (units.size() < static_cast<size_t>(decimals) + 1) {
        // Ensures a digit before the point: the 14 digits of 0.5 become 15 with a zero in front,
        // then "0.50000000000000".
        units.insert(0, static_cast<size_t>(decimals) + 1 - units.size(), '0');
    }
    units.insert(units.size() - static_cast<size_t>(decimals), ".");
    return (d.negative ? "-" : "") + units;
}

} // namespace

std::string toString(double value) {
    // Also catches negative zero, which would otherwise print with a minus sign.
    if (value == 0.0) {
        return "0";
    }
    // Infinity and NaN have no digits for decimalOf to split, so printf supplies their names.
    if (!std::isfinite(value)) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%f", value);
        return buffer;
    }
    // Magnitudes above 1e15 or below 1e-15 use the exponent form; the two limits themselves are
    // still printed in fixed form.
    bool exponentForm =
        (value > 0 && (value > 1e15 || value < 1e-15)) || (value < 0 && (value < -1e15 || value > -1e-15));
    const Decimal decimal = decimalOf(value);
    if (exponentForm) {
        return exponentText(decimal, 15);
    }
    std::string text = fixedText(decimal, 14);
    size_t point = text.find('.');
    // Removes trailing zeros and then a bare point: 2.5 comes out as "2.5" and 3 as "3".
    size_t last = text.find_last_not_of('0');
    if (last < point) {
        last = point;
    }
    text.erase(last + 1);
    if (text.size() == point + 1) {
        text.erase(point);
    }
    return text;
}

// --- text to numbers ------------------------------------------------------------------

bool toBool(const std::string& text) {
    // Text other than "0" is true, the word "false" and "00" included.
    return !(text.empty() || text == "0");
}

namespace {

// Value of the run of ASCII digits at the start of the text, saturated at limit.
uint64_t leadingDigits(std::string_view text, uint64_t limit) {
    uint64_t value = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') {
            break;
        }
        uint64_t digit = static_cast<uint64_t>(ch - '0');
        // Tests before multiplying, so value cannot overflow. With limit 2147483648 and value
        // 214748364, a digit 8 still fits (2147483640 / 10 = 214748364), but a 9 returns the
        // limit.
        if (value > (limit - digit) / 10) {
            return limit;
        }
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

// Stops at the first character that is not a digit, so "12ab" gives 12. Values out of range become
// INT32_MIN or INT32_MAX.
int toInt(std::string_view text) {
    // As strtoll in the C locale: white space, a sign, then digits; the magnitude is only
    // needed up to the first value beyond the 32-bit range.
    std::size_t at = 0;
    // The range from '\t' to '\r' covers tab, newline, vertical tab, form feed and carriage
    // return.
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) {
        ++at;
    }
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    // The limit is one above INT32_MAX, the magnitude of INT32_MIN.
    const uint64_t magnitude = leadingDigits(text.substr(at), uint64_t(INT32_MAX) + 1);
    if (negative) {
        // INT32_MIN is returned directly because its magnitude does not fit in an int to be
        // negated.
        return magnitude > uint64_t(INT32_MAX) ? INT32_MIN : -static_cast<int>(magnitude);
    }
    return magnitude > uint64_t(INT32_MAX) ? INT32_MAX : static_cast<int>(magnitude);
}

unsigned int toUInt(const std::string& text) {
    // A 32-bit strtoul: the magnitude saturates at the 32-bit maximum, a '-' negates the
    // magnitude modulo 2^32.
    const char* p = text.c_str();
    // strchr also finds the terminator, so the end of the text must be tested first.
    while (*p != '\0' && std::strchr(" \t\n\v\f\r", *p) != nullptr) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // strtoull would itself skip more white space and take a second sign; this check makes "+-5"
    // give 0.
    if (*p < '0' || *p > '9') {
        return 0;
    }
    // strtoull sets errno on failure but does not clear it on success, so an older ERANGE would be
    // misread.
    errno = 0;
    unsigned long long magnitude = std::strtoull(p, nullptr, 10);
    // Clamping comes before the sign: "-5000000000" gives the maximum, while "-1" gives
    // 4294967295.
    if (errno == ERANGE || magnitude > UINT32_MAX) {
        return UINT32_MAX;
    }
    uint32_t value = static_cast<uint32_t>(magnitude);
    return negative ? 0U - value : value;
}

// Stricter than toInt: no white space or '+' is skipped, so " 5" and "+5" give 0.
int64_t toInt64(std::string_view text) {
    if (!text.empty() && text[0] == '-') {
        uint64_t magnitude = leadingDigits(text.substr(1), uint64_t(INT64_MAX) + 1);
        // As in toInt, the lowest value is returned directly rather than by negating a magnitude
        // that does not fit.
        return magnitude > uint64_t(INT64_MAX) ? INT64_MIN : -static_cast<int64_t>(magnitude);
    }
    return static_cast<int64_t>(leadingDigits(text, INT64_MAX));
}

uint64_t toUInt64(const std::string& text) {
    // A sign is not accepted, so "-5" gives 0.
    return leadingDigits(text, UINT64_MAX);
}

double toDouble(const std::string& text) {
    double value = std::atof(text.c_str());
    // "1e999" parses as infinity and is brought down to the largest finite double. NaN passes
    // through, since the comparison is false for it.
    return value > DBL_MAX ? DBL_MAX : value;
}

// --- trimming, case and characters ----------------------------------------------------

namespace {

bool isTrimmed(char ch, bool useWhitespaceSet) {
    if (useWhitespaceSet) {
        // The zero byte is excluded because strchr would find it as the end of the set.
        return ch != '\0' && std::strchr(whitespace, ch) != nullptr;
    }
    // Covers the control characters and the space, and also bytes from 0x80 up, which are negative
    // as signed char.
    return static_cast<signed char>(ch) <= 32;
}

// Clips [start, start + length) to a text of size bytes; false when nothing is left.
bool clipRange(size_t size, size_t start, size_t& length) {
    if (start >= size) {
        return false;
    }
    // Compares by subtraction because start + length could overflow when a caller passes a huge
    // length for "to the end".
    if (length > size - start) {
        length = size - start;
    }
    return true;
}

} // namespace

std::string& trimLeft(std::string& text, bool useWhitespaceSet) {
    size_t count = 0;
    while (count < text.size() && isTrimmed(text[count], useWhitespaceSet)) {
        ++count;
    }
    text.erase(0, count);
    return text;
}

std::string& trimRight(std::string& text, bool useWhitespaceSet) {
    size_t size = text.size();
    while (size > 0 && isTrimmed(text[size - 1], useWhitespaceSet)) {
        --size;
    }
    text.erase(size);
    return text;
}

std::string& trim(std::string& text, bool useWhitespaceSet) {
    // The view points into text itself, so the offset must be worked out before text changes.
    const std::string_view kept = trimmedViewOf(text, useWhitespaceSet);
    const size_t start = static_cast<size_t>(kept.data() - text.data());
    // The tail goes first, since erasing the front would shift the position where it starts.
    text.erase(start + kept.size());
    return text.erase(0, start);
}

std::string trimmed(const std::string& text, bool useWhitespaceSet) {
    std::string copy = text;
    return trim(copy, useWhitespaceSet);
}

// The result points into the caller's characters and is valid just as long as they are. The end is
// trimmed first, so blank text gives an empty view at its beginning.
std::string_view trimmedViewOf(std::string_view text, bool useWhitespaceSet) {
    while (!text.empty() && isTrimmed(text.back(), useWhitespaceSet))
        text.remove_suffix(1);
    while (!text.empty() && isTrimmed(text.front(), useWhitespaceSet))
        text.remove_prefix(1);
    return text;
}

std::string& toUpper(std::string& text) {
    for (char& ch : text) {
        if (ch >= 'a' && ch <= 'z') {
            ch = static_cast<char>(ch - 'a' + 'A');
        }
    }
    return text;
}

std::string& toLower(std::string& text) {
    for (char& ch : text) {
        if (ch >= 'A' && ch <= 'Z') {
            ch = static_cast<char>(ch - 'A' + 'a');
        }
    }
    return text;
}

std::string toLowerCopy(const std::string& text) {
    std::string copy = text;
    return toLower(copy);
}

std::string& replaceChar(std::string& text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

std::string& removeChar(std::string& text, char ch, size_t start, size_t length) {
    return removeChars(text, std::string(1, ch), start, length);
}

// The characters are a set, not a sequence. Removing "-" from the first 3 characters of "a-b-c"
// gives "ab-c": what lies beyond the range stays and moves up.
std::string& removeChars(std::string& text, const std::string& set, size_t start, size_t length) {
    if (!clipRange(text.size(), start, length)) {
        return text;
    }
    auto first = text.begin() + static_cast<std::ptrdiff_t>(start);
    auto last = first + static_cast<std::ptrdiff_t>(length);
    auto kept = std::remove_if(first, last, [&set](char ch) { return set.find(ch) != std::string::npos; });
    text.erase(kept, last);
    return text;
}

std::string& reverse(std::string& text, size_t start, size_t length) {
    if (!clipRange(text.size(), start, length) || length < 2) {
        return text;
    }
    std::reverse(text.begin() + static_cast<std::ptrdiff_t>(start),
                 text.begin() + static_cast<std::ptrdiff_t>(start + length));
    return text;
}

// Text already at the width or longer is left alone, never cut.
std::string& padLeft(std::string& text, size_t width, char ch) {
    if (text.size() < width) {
        text.insert(0, width - text.size(), ch);
    }
    return text;
}

std::string& padRight(std::string& text, size_t width, char ch) {
    if (text.size() < width) {
        text.append(width - text.size(), ch);
    }
    return text;
}

std::string& unquote(std::string& text) {
    // The size test keeps a single quote character from counting as both ends. One matching pair
    // is removed, and quotes further in remain.
    if (text.size() >= 2 && text.front() == text.back() && (text.front() == '\'' || text.front() == '"')) {
        text = text.substr(1, text.size() - 2);
    }
    return text;
}

// --- tokens, splitting and joining ----------------------------------------------------

std::string popToken(std::string& text, char separator) {
    return cutToken(text, std::string(1, separator));
}

std::string popLastToken(std::string& text, char separator) {
    size_t position = text.rfind(separator);
    std::string token;
    // Without a separator the whole text is the token and text becomes empty. Otherwise "a,b,c"
    // gives "c" and leaves "a,b".
    if (position == std::string::npos) {
        token.swap(text);
        return token;
    }
    token = text.substr(position + 1);
    text.erase(position);
    return token;
}

std::string cutToken(std::string& text, const std::string& delimiter) {
    // An empty delimiter takes nothing and leaves text as it was, so a loop that cuts until text
    // is empty would not end.
    if (delimiter.empty()) {
        return std::string();
    }
    size_t position = text.find(delimiter);
    std::string token;
    if (position == std::string::npos) {
        token.swap(text);
        return token;
    }
    token = text.substr(0, position);
    // The delimiter goes with the token: "a::b" cut at "::" gives "a" and leaves "b".
    text.erase(0, position + delimiter.size());
    return token;
}

namespace {

template <typename Container>
void splitInto(const std::string& text, Container& parts, char separator, unsigned int maxParts,
               bool skipEmpty) {
    parts.clear();
    if (text.empty()) {
        return;
    }
    // The subtraction is done in unsigned int, so 0 wraps to the largest value. One place is kept
    // for the rest: "a,b,c" with 2 parts gives "a" and "b,c".
    const size_t limit = static_cast<unsigned int>(maxParts - 1U); // 0 - 1: no limit
    size_t begin = 0;
    size_t stored = 0;
    for (size_t position = text.find(separator); position != std::string::npos;
         position = text.find(separator, begin)) {
        if (stored >= limit) {
            break;
        }
        // A skipped empty part does not count towards the limit.
        if (!(skipEmpty && position == begin)) {
            parts.push_back(text.substr(begin, position - begin));
            ++stored;
        }
        begin = position + 1;
    }
    // An empty part after the last separator is dropped even without skipEmpty: "a," gives just
    // "a".
    if (begin < text.size()) {
        parts.push_back(text.substr(begin));
    }
}

template <typename Container> std::string joinItems(const Container& items, char separator) {
    std::string result;
    for (const std::string& item : items) {
        // The separator depends on the result so far, not on the item's place: "", "a" joins to
        // "a", but "a", "", "b" keeps both separators.
        if (!result.empty()) {
            result.push_back(separator);
        }
        result += item;
    }
    return result;
}

} // namespace

void split(const std::string& text, std::vector<std::string>& parts, char separator, unsigned int maxParts,
           bool skipEmpty) {
    splitInto(text, parts, separator, maxParts, skipEmpty);
}

void split(const std::string& text, std::list<std::string>& parts, char separator, unsigned int maxParts,
           bool skipEmpty) {
    splitInto(text, parts, separator, maxParts, skipEmpty);
}

std::string join(const std::list<std::string>& items, char separator) {
    return joinItems(items, separator);
}

std::string join(const std::vector<std::string>& items, char separator) {
    return joinItems(items, separator);
}

// Compares only as many characters as other has, so 0 means that other stands in text at index:
// "hello" at 1 against "el" gives 0. A text that runs out first counts as smaller.
int compareAt(const std::string& text, size_t index, const std::string& other) {
    if (index >= text.size()) {
        return -1;
    }
    for (size_t i = 0; i < other.size(); ++i) {
        if (index + i >= text.size()) {
            return -1;
        }
        // The signed comparison puts bytes from 0x80 up before ASCII.
        signed char mine = static_cast<signed char>(text[index + i]);
        signed char theirs = static_cast<signed char>(other[i]);
        if (mine < theirs) {
            return -1;
        }
        if (mine > theirs) {
            return 1;
        }
    }
    return 0;
}

// --- escaping -------------------------------------------------------------------------

namespace {

// Doubling the escape character is what makes the result reversible: a literal backslash followed
// by 'n' stays distinct from an escaped newline.
template <typename Text, typename Char>
Text escapeText(const Text& text, Char ch, Char substitute, Char escape) {
    Text result;
    result.reserve(text.size());
    for (Char c : text) {
        if (c == escape) {
            result.push_back(escape);
            result.push_back(escape);
        } else if (c == ch) {
            result.push_back(escape);
            result.push_back(substitute);
        } else {
            result.push_back(c);
        }
    }
    return result;
}

// Reverses escapeText, but takes the substitute before the character it stands for; with both of
// one type, swapped arguments would still compile.
template <typename Text, typename Char>
Text unescapeText(const Text& text, Char substitute, Char ch, Char escape) {
    Text result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        Char c = text[i];
        // An escape character at the very end has nothing to combine with and is kept.
        if (c != escape || i + 1 >= text.size()) {
            result.push_back(c);
            continue;
        }
        Char next = text[i + 1];
        if (next == escape) {
            result.push_back(escape);
            // Skips the second character of the pair so it cannot begin another sequence.
            ++i;
        } else if (next == substitute) {
            result.push_back(ch);
            ++i;
        } else {
            result.push_back(c); // kept together with the character that follows
        }
    }
    return result;
}

} // namespace

std::string escapeChar(const std::string& text, char ch, char substitute, char escape) {
    return escapeText(text, ch, substitute, escape);
}

std::u16string escapeChar(const std::u16string& text, char16_t ch, char16_t substitute, char16_t escape) {
    return escapeText(text, ch, substitute, escape);
}

std::string& escapeCharInPlace(std::string& text, char ch, char substitute, char escape) {
    // The result is complete before it replaces text, so the source is not changed while it is
    // being read.
    text = escapeText(text, ch, substitute, escape);
    return text;
}

std::u16string& escapeCharInPlace(std::u16string& text, char16_t ch, char16_t substitute, char16_t escape) {
    text = escapeText(text, ch, substitute, escape);
    return text;
}

std::string unescapeChar(const std::string& text, char substitute, char ch, char escape) {
    return unescapeText(text, substitute, ch, escape);
}

std::u16string unescapeChar(const std::u16string& text, char16_t substitute, char16_t ch, char16_t escape) {
    return unescapeText(text, substitute, ch, escape);
}

std::string& unescapeCharInPlace(std::string& text, char substitute, char ch, char escape) {
    text = unescapeText(text, substitute, ch, escape);
    return text;
}

std::u16string& unescapeCharInPlace(std::u16string& text, char16_t substitute, char16_t ch, char16_t escape) {
    text = unescapeText(text, substitute, ch, escape);
    return text;
}

std::string escapeChars(const std::string& text, const std::string& characters,
                        const std::string& substitutes, char escape) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        // The two lists are matched by position: with "ab", "xy" and escape '!', "cab" becomes
        // "c!x!y". A character without a partner in substitutes is copied.
        size_t i = characters.find(c);
        if (i == std::string::npos || i >= substitutes.size()) {
            // This includes the escape character when it is not listed, so callers must list it if
            // the result is to be reversible.
            result.push_back(c);
        } else if (c == escape) {
            result.push_back(escape);
            result.push_back(escape);
        } else {
            result.push_back(escape);
            result.push_back(substitutes[i]);
        }
    }
    return result;
}

// --- wildcard matching ----------------------------------------------------------------

std::string collapseStars(const std::string& pattern) {
    std::string result;
    result.reserve(pattern.size());
    for (char c : pattern) {
        // "a***b*" becomes "a*b*".
        if (!(c == '*' && !result.empty() && result.back() == '*')) {
            result.push_back(c);
        }
    }
    return result;
}

bool wildcardMatch(const std::string& text, const std::string& givenPattern, size_t start, size_t length) {
    // With no text left to match, just an empty pattern or a single star fits.
    if (start >= text.size()) {
        return givenPattern.empty() || givenPattern == "*";
    }
    if (!clipRange(text.size(), start, length) || length == 0) {
        return false;
    }
    // Runs of stars match like one star; most patterns have none, and are used as they are
    // (the message bus matches every message against its hooks' patterns).
    std::string collapsed;
    const bool hasStarRun = givenPattern.find("**") != std::string::npos;
    if (hasStarRun)
        collapsed = collapseStars(givenPattern);
    const std::string& pattern = hasStarRun ? collapsed : givenPattern;
    if (pattern.empty()) {
        return false;
    }
    // The text is known to hold at least one character here, so "?*" matches as surely as "*".
    if (pattern == "*" || pattern == "?*") {
        return true;
    }
    const size_t textEnd = text.size();
    const size_t patternEnd = pattern.size();
    size_t t = start;
    size_t p = 0;

    // Literal prefix up to the first star.
    while (t < textEnd && p < patternEnd && pattern[p] != '*') {
        if (pattern[p] != '?' && pattern[p] != text[t]) {
            return false;
        }
        ++t;
        ++p;
    }

    // From here on the latest star is remembered, with the pattern position after it and the next
    // text position to try. Earlier stars need no retry, as their parts have already matched as
    // early as possible.
    bool haveBacktrack = false;
    size_t backPattern = 0;
    size_t backText = 0;
    for (;;) {
        if (p >= patternEnd) {
            if (t >= textEnd || pattern[patternEnd - 1] == '*') {
                return true;
            }
            if (!haveBacktrack) {
                return false;
            }
            // The pattern ended too early, so the last star takes one more character: "a*b" on
            // "abcb" first matches the 'b' at 1, then retries until the one at 3.
            p = backPattern;
            t = backText++;
            continue;
        }
        if (t >= textEnd) {
            // A single remaining star can match nothing. Checking for one is enough because star
            // runs were collapsed.
            return p + 1 == patternEnd && pattern[p] == '*';
        }
        if (pattern[p] == '*') {
            ++p;
            if (p >= patternEnd) {
                return true;
            }
            haveBacktrack = true;
            backPattern = p;
            // The star is first tried as empty; a later failure restarts one character further on.
            backText = t + 1;
            continue;
        }
        if (pattern[p] == '?' || pattern[p] == text[t]) {
            ++p;
            ++t;
            continue;
        }
        if (!haveBacktrack) {
            return false;
        }
        // For "a*ab" on "acab", the 'c' fails against 'a', and the retry from position 2 matches
        // to the end.
        p = backPattern;
        t = backText++;
    }
}

// --- line breaking --------------------------------------------------------------------

namespace {

// Finds where a line ends and how many characters to drop there, so the next line starts at
// breakPosition + skipCount. Both outputs are set only when the result is true.
template <typename Text>
bool searchBreak(size_t& breakPosition, size_t& skipCount, const Text& text, size_t start, size_t length,
                 size_t maximum, const Text& breakChars) {
    if (!clipRange(text.size(), start, length) || maximum == 0) {
        return false;
    }
    if (length <= maximum) {
        breakPosition = start + length;
        skipCount = 0;
        return true;
    }
    // The range is longer than maximum here, so text[windowEnd] is still inside the text and may
    // be read.
    const size_t windowEnd = start + maximum;
    size_t position = start;
    while (position < windowEnd && text[position] != '\n') {
        ++position;
    }
    // A newline right behind a full line counts too, so it does not leave an empty line for the
    // next call.
    if (text[position] == '\n') {
        breakPosition = position;
        skipCount = 1;
        return true;
    }
    // Goes back from the window's end to the last break character. The first character is left
    // out, so the line cannot be empty and the caller always advances.
    for (size_t p = windowEnd; p > start; --p) {
        if (breakChars.find(text[p]) != Text::npos) {
            if (text[p] == '-') {
                // A hyphen stays on its line, while white space is dropped: "well-known" at 6
                // breaks after "well-", and "hello world" at 8 breaks at 5 with one character
                // skipped.
                breakPosition = p + 1;
                skipCount = 0;
            } else {
                breakPosition = p;
                skipCount = 1;
            }
            return true;
        }
    }
    // A word with no place to break is cut at the maximum.
    breakPosition = windowEnd;
    skipCount = 0;
    return true;
}

} // namespace

// The limit is a byte, so 255 at most, and with 0 each search returns false. Both sets are the
// white space characters plus the hyphen, one for each text width.
LineSizeSearcher::LineSizeSearcher(uint8_t maximumLineLength)
    : maximumLineLength_(maximumLineLength), breakChars_(std::string(whitespace) + "-"),
      breakCharsW_(std::u16string(whitespaceW) + u"-") {}

bool LineSizeSearcher::search(size_t& breakPosition, size_t& skipCount, const std::string& text, size_t start,
                              size_t length) {
    return searchBreak(breakPosition, skipCount, text, start, length, maximumLineLength_, breakChars_);
}

bool LineSizeSearcher::search(size_t& breakPosition, size_t& skipCount, const std::u16string& text,
                              size_t start, size_t length) {
    return searchBreak(breakPosition, skipCount, text, start, length, maximumLineLength_, breakCharsW_);
}

} // namespace StringTools
} // namespace ZarvelCorelib
