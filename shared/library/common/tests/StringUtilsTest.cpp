/*
 * Runs the string helpers over tables of inputs and exact results, with no files or shared state.
 * Wildcard matching must cover the whole text, and splitting replaces the contents of the map it
 * is given. The remaining helpers mostly change their argument in place, so both the return value
 * and the string left behind are checked.
 */
#include "StringUtils.h"

#include <gtest/gtest.h>

namespace Zarvel {
namespace {

TEST(WildcardMatch, Table) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    // "*" may take nothing while "?" needs exactly one character, so "?*" refuses only the empty
    // text. "*ab" against "aab" needs a second try: the first "a" leads nowhere and the star must
    // take it.
    const Case cases[] = {
        {"+??:??", "+01:00", true},
        {"+??:??", "+1:00", false},
        {"???:?? (???:?? *M*W*D*H-*M*W*D*H)", "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)", true},
        {"???:?? (???:?? *M*W*D*H-*M*W*D*H)", "+01:00", false},
        {"*", "", true},
        {"*", "anything", true},
        {"?", "a", true},
        {"?", "ab", false},
        {"?", "", false},
        {"?*", "x", true},
        {"?*", "", false},
        {"", "a", false},
        {"a*", "", false},
        {"*.data", "a.b.data", true},
        {"*.data", "x..data", true},
        {"*.data", "x.data.send", false},
        {"*ab", "aab", true},
        {"a*c", "abc", true},
        {"a*c", "abd", false},
        {"a**?c", "abbc", true},
        {"abc", "abc", true},
        {"abc", "abcd", false},
        {"abc*", "abc", true},
        {"+????*", "+0100", true},
        {"+????*", "+010", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcardMatch(c.pattern, c.text), c.match) << c.pattern << " vs " << c.text;
}

TEST(SplitKeyValues, Table) {
    struct Case {
        const char* text;
        std::map<std::string, std::string> expected;
    };
    // A key runs to the next "=", even across a line end, which is why "junk\nserver" is one key.
    // The value then runs to the line end and may hold further "=" signs. Spaces are kept, a later
    // duplicate wins and an empty key is dropped.
    const Case cases[] = {
        {"a=1\nb=2=3", {{"a", "1"}, {"b", "2=3"}}},
        {"", {}},
        {"server = x\nport=1", {{"server ", " x"}, {"port", "1"}}},
        {"junk\nserver=x\nport=7", {{"junk\nserver", "x"}, {"port", "7"}}},
        {"a=1\na=2\n=3\n", {{"a", "2"}}},
        {"k=", {{"k", ""}}},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> map{{"stale", "x"}};
        splitKeyValues(c.text, '\n', '=', map);
        EXPECT_EQ(map, c.expected) << c.text;
    }
}

TEST(StringFunctions, TrimReplacePadPopLower) {
    // Seven bytes go: three of the UTF-8 byte order mark and four of white space. The space at the
    // end stays.
    std::string text = "\xEF\xBB\xBF \r\n\tkey=v ";
    EXPECT_EQ(trimLeading(text), 7u);
    EXPECT_EQ(text, "key=v ");

    text = "[tessel]\nserver=a[tessel]";
    EXPECT_EQ(replaceAll(text, "[tessel]", " "), 2u);
    EXPECT_EQ(text, " \nserver=a ");
    text = "aaa";
    // Inserted text is not searched again; otherwise replacing "a" by "aa" would never end.
    EXPECT_EQ(replaceAll(text, "a", "aa"), 3u);
    EXPECT_EQ(text, "aaaaaa");

    text = "7";
    padLeft(text, 3, '0');
    EXPECT_EQ(text, "007");
    // The width is a minimum, so a longer text is not cut.
    padLeft(text, 2, '0');
    EXPECT_EQ(text, "007");

    text = "one,two;three";
    EXPECT_EQ(popToken(text, ",;"), "one");
    EXPECT_EQ(popToken(text, ",;"), "two");
    EXPECT_EQ(popToken(text, ",;"), "three");
    EXPECT_EQ(text, "");
    // An empty text keeps giving empty tokens, so a loop must test the text itself for its end.
    EXPECT_EQ(popToken(text, ",;"), "");

    text = "AbC/D\xC4";
    toLower(text);
    // Only ASCII letters change; the byte above 127 stays as it is.
    EXPECT_EQ(text, "abc/d\xC4");
    EXPECT_EQ(longToString(-42), "-42");
}

} // namespace
} // namespace Zarvel
