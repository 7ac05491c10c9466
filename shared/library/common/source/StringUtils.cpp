/*
 * Edits and matches byte strings in place, without regard to multi-byte characters. Most of the
 * logic lies in wildcardMatch(), which first shortens the pattern and then walks pattern and text
 * together, going back to the latest star on a mismatch.
 */
#include "StringUtils.h"

#include <cctype>

namespace Zarvel {

std::size_t trimLeading(std::string& text) {
    std::size_t count = 0;
    // The cast fixes the sign, as plain char is unsigned on some platforms and bytes from 0x80 up
    // would then stay.
    while (count < text.size() && static_cast<signed char>(text[count]) <= 32)
        ++count;
    text.erase(0, count);
    return count;
}

std::size_t replaceAll(std::string& text, const std::string& what, const std::string& with) {
    // An empty search text is found at every position, so the loop below would not end.
    if (what.empty())
        return 0;
    std::size_t count = 0;
    std::string::size_type at = text.find(what);
    while (at != std::string::npos) {
        text.replace(at, what.size(), with);
        ++count;
        // Continues behind the inserted text, so replacing "a" by "aa" ends. With "aa" to "a",
        // "aaa" becomes "aa" after one replacement.
        at = text.find(what, at + with.size());
    }
    return count;
}

void padLeft(std::string& text, std::size_t width, char character) {
    if (text.size() < width)
        text.insert(0, width - text.size(), character);
}

std::string popToken(std::string& text, const std::string& delimiters) {
    std::string::size_type at = text.find_first_of(delimiters);
    std::string token;
    if (at == std::string::npos) {
        // Without a delimiter the whole text is the token and the text becomes empty, so "a" and
        // "a," leave the same result.
        token.swap(text);
    } else {
        token = text.substr(0, at);
        text.erase(0, at + 1);
    }
    return token;
}

namespace {

// Drops a "*" or "?" that directly follows a "*", except for the stars of a run that
// began right after a "?".
std::string simplifyPattern(const std::string& pattern) {
    std::string result;
    bool starRunAfterQuestion = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        char previous = i > 0 ? pattern[i - 1] : '\0';
        if (c == '*') {
            if (previous == '?')
                starRunAfterQuestion = true;
            else if (previous == '*' && !starRunAfterQuestion)
                continue;
            else if (previous != '*')
                starRunAfterQuestion = false;
        } else if (c == '?' && previous == '*') {
            continue;
        }
        result += c;
    }
    return result;
}

} // namespace

bool wildcardMatch(const std::string& rawPattern, const std::string& text) {
    const std::string pattern = simplifyPattern(rawPattern);
    if (pattern.size() == 1 && pattern[0] == '*')
        return true;
    if (pattern.size() == 1 && pattern[0] == '?')
        return text.size() == 1;
    if (text.empty() || pattern.empty())
        return false;
    if (pattern == "?*")
        return true;
    std::size_t p = 0, t = 0, retry = 0;
    bool haveStar = false;
    std::size_t star = 0;
    while (true) {
        if (p >= pattern.size()) {
            if (t >= text.size() || pattern.back() == '*')
                return true;
            if (!haveStar)
                return false;
            // Text is left over, so the part after the star is tried again from the current text
            // position.
            p = star + 1;
            continue;
        }
        if (t >= text.size())
            return p == pattern.size() || (p == pattern.size() - 1 && pattern[p] == '*');
        char c = pattern[p];
        if (c == '*') {
            haveStar = true;
            star = p++;
        } else if (c == '?') {
            ++t;
            ++p;
        } else {
            bool equal = c == text[t];
            ++t;
            if (equal) {
                ++p;
            } else {
                if (!haveStar)
                    return false;
                p = star + 1;
                // The mismatched character gets one more try against the part after the star; a
                // second failure at the same place leaves it to the star. "*ab" on "aab" fails at
                // the second "a", takes it again as the pattern's "a" and matches.
                if (t != retry) {
                    retry = t;
                    --t;
                }
            }
        }
    }
}

std::string longToString(long value) {
    return std::to_string(value);
}

void toLower(std::string& text) {
    // Passing a negative char to tolower is undefined, hence the unsigned cast.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void splitKeyValues(const std::string& text, char lineSeparator, char keySeparator,
                    std::map<std::string, std::string>& map) {
    map.clear();
    std::string key, value;
    bool inValue = false;
    auto store = [&]() {
        if (!key.empty())
            map[key] = value;
        key.clear();
        value.clear();
        inValue = false;
    };
    for (char c : text) {
        // The separators count by state: a key separator inside a value is kept, so "a=1=2" stores
        // "1=2" under "a".
        if (!inValue) {
            if (c == keySeparator)
                inValue = true;
            else
                key += c;
        } else if (c == lineSeparator) {
            store();
        } else {
            value += c;
        }
    }
    // Stores a last entry that has no line separator. After a closing separator the key is empty
    // and nothing is added; a repeated key keeps its last value.
    store();
}

} // namespace Zarvel
