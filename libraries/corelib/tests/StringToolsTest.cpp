/*
 * Runs the StringTools functions over tables of inputs and expected results, and checks integer
 * conversion in both directions against the C library as well. A typical test declares a local
 * case struct, loops over its rows and streams the input into the failure message, so a broken row
 * can be found. The tests share no state, but several functions edit the string they are given, so
 * within a test the order of calls matters. The escape and line-break tests run the same rows
 * again as 16-bit text made with toWide, and so lean on the conversion checked first.
 */
#include "StringTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <random>
#include <string_view>
#include <vector>

using namespace ZarvelCorelib;

namespace {

// Each byte must become the unit of the same value. Where char is signed, 0xE9 is negative, and a
// plain widening would turn it into 0xFFE9 instead of 0x00E9; the loop over all 256 values catches
// that.
TEST(StringToolsWide, NarrowAndWideMapBytesToUnits) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    std::u16string wide = StringTools::toWide(bytes);
    ASSERT_EQ(wide.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(wide[i], static_cast<char16_t>(i));
    }
    EXPECT_EQ(StringTools::toNarrow(wide), bytes);
    // Units above 0xFF have no byte to map to and become '?', so narrowing loses text: U+0100 and
    // U+20AC both end up as the same character.
    EXPECT_EQ(StringTools::toNarrow(u"a\u0100b\u20AC"), "a?b?");
    EXPECT_EQ(StringTools::toWideChar('\xE9'), u'\u00E9');
    EXPECT_EQ(StringTools::toNarrowChar(u'\u00FF'), '\xFF');
    EXPECT_EQ(StringTools::toNarrowChar(u'\u0100'), '?');
}

TEST(StringToolsNumbers, IntegersToText) {
    EXPECT_EQ(StringTools::toString(true), "1");
    EXPECT_EQ(StringTools::toString(false), "0");
    // The cast picks the signed char overload, which must write a number and not the character.
    // The lowest value of a signed type is the edge to watch, since its magnitude does not fit the
    // type: 128 is beyond a signed char's 127.
    EXPECT_EQ(StringTools::toString(static_cast<signed char>(-128)), "-128");
    EXPECT_EQ(StringTools::toString(static_cast<short>(-32768)), "-32768");
    EXPECT_EQ(StringTools::toString(INT_MIN), "-2147483648");
    EXPECT_EQ(StringTools::toString(static_cast<unsigned short>(65535)), "65535");
    EXPECT_EQ(StringTools::toString(UINT_MAX), "4294967295");
    EXPECT_EQ(StringTools::toString(static_cast<int64_t>(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(StringTools::toString(static_cast<long long>(42)), "42");
    EXPECT_EQ(StringTools::toString(static_cast<uint64_t>(0)), "0");
    EXPECT_EQ(StringTools::toString(static_cast<uint64_t>(UINT64_MAX)), "18446744073709551615");
    EXPECT_EQ(StringTools::toString(static_cast<unsigned long long>(1234567890123ULL)), "1234567890123");
}

// The integers' text against printf's, over random values of every width of each type.
TEST(StringToolsNumbers, IntegersAsPrintfWritesThem) {
    // The fixed seed makes every run draw the same values, so a failure can be repeated.
    std::mt19937_64 random(21);
    // The longest texts here have 20 characters, such as -9223372036854775808, so 32 bytes leave
    // room for the closing NUL.
    char expected[32];
    for (int width = 1; width <= 64; ++width) {
        for (int n = 0; n < 500; ++n) {
            // The shift leaves at most `width` low bits, so short numbers are tried as often as
            // long ones. Starting at width 1 keeps the shift at 63 or less; a shift by 64 would be
            // undefined.
            const std::uint64_t bits = random() >> (64 - width);
            std::snprintf(expected, sizeof expected, "%llu", static_cast<unsigned long long>(bits));
            ASSERT_EQ(StringTools::toString(static_cast<unsigned long long>(bits)), expected);
            std::snprintf(expected, sizeof expected, "%lld", static_cast<long long>(bits));
            ASSERT_EQ(StringTools::toString(static_cast<long long>(bits)), expected);
            // The cast keeps the low 32 bits, so from width 32 on this line also sees negative
            // numbers, which the long long check above meets at width 64.
            std::snprintf(expected, sizeof expected, "%d", static_cast<int>(bits));
            ASSERT_EQ(StringTools::toString(static_cast<int>(bits)), expected);
            std::snprintf(expected, sizeof expected, "%u", static_cast<unsigned>(bits));
            ASSERT_EQ(StringTools::toString(static_cast<unsigned>(bits)), expected);
        }
    }
}

TEST(StringToolsNumbers, DoubleToText) {
    struct Case {
        double value;
        const char* text;
    };
    // The magnitude chooses the form. 1e15 is still written out in full, while 1e20 and 1e-20 take
    // an exponent of at least three digits and 15 decimals. The fixed form rounds to 14 decimals
    // and drops trailing zeros, so 6e-15 rounds up to 0.00000000000001.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.1, "0.1"},
        {-2.0, "-2"},
        {2.5, "2.5"},
        {3.0, "3"},
        {1e15, "1000000000000000"},
        {-1e15, "-1000000000000000"},
        {1e20, "1.000000000000000e+020"},
        {1e-20, "1.000000000000000e-020"},
        {-1e20, "-1.000000000000000e+020"},
        {1.5e300, "1.500000000000000e+300"},
        {1e-15, "0"}, // the double nearest 1e-15 lies just above it: fixed form, all digits zero
        {6e-15, "0.00000000000001"},
        {123.456, "123.456"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringTools::toString(c.value), c.text) << c.value;
    }
}

TEST(StringToolsNumbers, ViewsReadAsTheCStringOfTheirText) {
    // toInt as strtoll clamped to 32 bits, and both forms of a view that digits follow in
    // memory as the form of its text alone: numbers at and beyond their limits, white space,
    // signs, NUL bytes.
    const std::string texts[] = {"",
                                 "0",
                                 "-0",
                                 "7",
                                 "+",
                                 "-",
                                 " \t\n\v\f\r-12",
                                 "\x85 5",
                                 "+-5",
                                 "2147483647",
                                 "2147483648",
                                 "-2147483648",
                                 "-2147483649",
                                 "9223372036854775807",
                                 "9223372036854775808",
                                 "-9223372036854775808",
                                 "-9223372036854775809",
                                 "99999999999999999999999",
                                 "-99999999999999999999999",
                                 "000000000000000000000042",
                                 std::string("12\0"
                                             "34",
                                             5),
                                 std::string(" \0"
                                             "5",
                                             3),
                                 "4006612800000x"};
    for (const std::string& text : texts) {
        SCOPED_TRACE("\"" + text + "\"");
        // strtoll stops at a NUL byte and saturates at the 64-bit limits, so clamping its result
        // gives the expected int even for the 23-digit row. For 2147483648 it returns that number
        // and the clamp brings it down to 2147483647.
        const long long strtollValue = std::strtoll(text.c_str(), nullptr, 10);
        EXPECT_EQ(StringTools::toInt(text),
                  static_cast<int>(std::clamp<long long>(strtollValue, INT_MIN, INT_MAX)));
        // A view has no closing NUL. The digits placed right behind it expose a parser that reads
        // past the end: the view "7" would then give 7987.
        const std::string followed = text + "987";
        const std::string_view view(followed.data(), text.size());
        EXPECT_EQ(StringTools::toInt(view), StringTools::toInt(text));
        EXPECT_EQ(StringTools::toInt64(view), StringTools::toInt64(text.c_str()));
    }
}

TEST(StringToolsNumbers, TextToNumbers) {
    // Text is false just when it is empty or exactly "0". The comparison is with the whole text
    // and not its numeric value, so "00" and even "false" are true.
    EXPECT_FALSE(StringTools::toBool(""));
    EXPECT_FALSE(StringTools::toBool("0"));
    EXPECT_TRUE(StringTools::toBool("false"));
    EXPECT_TRUE(StringTools::toBool("00"));

    struct IntCase {
        const char* text;
        int value;
    };
    // toInt skips leading white space, accepts either sign, stops at the first character that is
    // not a digit and clamps at the limits. Text without a number gives 0, which a caller cannot
    // tell from a real zero.
    const IntCase ints[] = {{"42", 42},
                            {"  -17x", -17},
                            {"+5", 5},
                            {"abc", 0},
                            {"", 0},
                            {"2147483647", INT_MAX},
                            {"2147483648", INT_MAX},
                            {"-99999999999", INT_MIN}};
    for (const IntCase& c : ints) {
        EXPECT_EQ(StringTools::toInt(c.text), c.value) << c.text;
    }
    struct UIntCase {
        const char* text;
        unsigned int value;
    };
    // Too large a number saturates, but a negative one wraps: "-5" gives 4294967296 - 5 =
    // 4294967291. The "-1" row alone would not show this, because wrapping and saturating both end
    // at UINT_MAX there.
    const UIntCase uints[] = {{"42", 42u},
                              {" 7", 7u},
                              {"4294967295", UINT_MAX},
                              {"4294967296", UINT_MAX},
                              {"-1", UINT_MAX},
                              {"-5", 4294967291u},
                              {"x", 0u},
                              {"99999999999999999999999", UINT_MAX}};
    for (const UIntCase& c : uints) {
        EXPECT_EQ(StringTools::toUInt(c.text), c.value) << c.text;
    }
    struct Int64Case {
        const char* text;
        int64_t value;
    };
    // toInt64 is stricter than toInt: a leading blank or plus sign ends the parse at once, so "+5"
    // is 0 here and 5 there. A minus sign is accepted, and overflow saturates on either side.
    const Int64Case int64s[] = {{"-42abc", -42},
                                {"+5", 0},
                                {" 5", 0},
                                {"", 0},
                                {"-", 0},
                                {"9223372036854775807", INT64_MAX},
                                {"-9223372036854775808", INT64_MIN},
                                {"99999999999999999999", INT64_MAX},
                                {"-99999999999999999999", INT64_MIN}};
    for (const Int64Case& c : int64s) {
        EXPECT_EQ(StringTools::toInt64(c.text), c.value) << c.text;
    }
    EXPECT_EQ(StringTools::toUInt64(""), 0u);
    EXPECT_EQ(StringTools::toUInt64("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(StringTools::toUInt64("18446744073709551616"), UINT64_MAX);
    EXPECT_EQ(StringTools::toUInt64("123abc"), 123u);
    // There is no sign handling in the 64-bit unsigned form, so "-1" is 0, where toUInt wraps it
    // to UINT_MAX.
    EXPECT_EQ(StringTools::toUInt64("-1"), 0u);

    EXPECT_DOUBLE_EQ(StringTools::toDouble("2.5"), 2.5);
    // Overflow gives the largest finite double and not infinity. The reading back of formatted
    // numbers in a later test depends on this.
    EXPECT_EQ(StringTools::toDouble("1e999"), DBL_MAX);
    EXPECT_EQ(StringTools::toDouble("abc"), 0.0);
}

TEST(StringToolsNumbers, DoubleTextRoundsFromSeventeenSignificantDigits) {
    // The Windows runtime's digits: the value to 17 significant digits, then zeros, and the
    // format rounds that digit string (so 1e-20, 9.99999999999999945e-21, prints as 1.0).
    struct Case {
        double value;
        const char* text;
    };
    // The double for 123456789012345.67 is really 123456789012345.671875; cutting to 17 digits
    // first is what keeps 1875 out of the text. Likewise 2.675 is stored just below that value,
    // and rounding to 14 decimals brings it back. A negative number that rounds to nothing keeps
    // its sign and gives "-0", unlike -0.0 itself, which gives "0".
    const Case cases[] = {
        {1.7976931348623157e308, "1.797693134862316e+308"},
        {-2.2250738585072014e-308, "-2.225073858507201e-308"},
        {4.9e-324, "4.940656458412465e-324"},
        {123456789012345678.0, "1.234567890123457e+017"},
        {9.9999999999999995e15 + 2, "1.000000000000000e+016"},
        {123456789012345.67, "123456789012345.67"}, // digits after the 17th are zeros
        {0.3, "0.3"},
        {2.675, "2.675"},
        {1.00000000000000005, "1"},
        {0.000000000000005, "0.00000000000001"}, // half a unit of the last decimal rounds up
        {-0.000000000000004, "-0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringTools::toString(c.value), c.text) << c.value;
    }
    for (const Case& c : cases) {
        double back = StringTools::toDouble(c.text);
        // The relative part of the tolerance covers the digits lost in the exponent form. The
        // absolute part covers small numbers in fixed form: 5e-15 was written as 1e-14, so it
        // reads back 5e-15 too high.
        EXPECT_NEAR(back, c.value, std::fabs(c.value) * 1e-14 + 1e-14) << c.text;
    }
}

TEST(StringToolsTrim, Trimming) {
    struct Case {
        std::string text;
        bool useSet;
        std::string left, right, both;
    };
    // With useSet the trimmed characters are those of StringTools::whitespace, so 0xE9 and NUL
    // stay. Without it, control bytes such as 0x01 and 0x1F go too, and so does 0xE9, which is
    // below the blank where char is signed. Rows with a NUL give their length, as the literal
    // would otherwise end there.
    const Case cases[] = {
        {" \t a b \r\n", true, "a b \r\n", " \t a b", "a b"},
        {"\xE9x\xE9", false, "x\xE9", "\xE9x", "x"},
        {"\xE9x\xE9", true, "\xE9x\xE9", "\xE9x\xE9", "\xE9x\xE9"},
        {std::string("\x01\x1F x ", 5), false, "x ", std::string("\x01\x1F x", 4), "x"},
        {"\b\f\vx", true, "x", "\b\f\vx", "x"},
        {"   ", true, "", "", ""},
        {"", false, "", "", ""},
        {std::string("\0 x\0 ", 5), true, std::string("\0 x\0 ", 5), std::string("\0 x\0", 4),
         std::string("\0 x\0", 4)},
    };
    for (const Case& c : cases) {
        // Each trimming starts from a fresh copy, so an edit made by one call cannot help the
        // next. The last three forms get the const text itself and have to leave it as it is.
        std::string text = c.text;
        EXPECT_EQ(StringTools::trimLeft(text, c.useSet), c.left);
        text = c.text;
        EXPECT_EQ(StringTools::trimRight(text, c.useSet), c.right);
        text = c.text;
        EXPECT_EQ(StringTools::trim(text, c.useSet), c.both);
        EXPECT_EQ(StringTools::trimmed(c.text, c.useSet), c.both);
        EXPECT_EQ(StringTools::trimmedView(c.text, c.useSet), c.both);
        EXPECT_EQ(StringTools::trimmedViewOf(c.text, c.useSet), c.both);
    }
    // Building strings makes the comparison one of contents and not of addresses. It also pins the
    // order of the characters.
    EXPECT_EQ(std::string(StringTools::whitespace), " \r\n\t\v\b\f");
    EXPECT_EQ(std::u16string(StringTools::whitespaceW), u" \r\n\t\v\b\f");
}

TEST(StringToolsCharacters, CaseAndCharacterEdits) {
    std::string text = "aBc\xE9Z";
    // Case changes touch ASCII letters and leave the byte 0xE9 alone.
    EXPECT_EQ(StringTools::toUpper(text), "ABC\xE9Z");
    EXPECT_EQ(StringTools::toLower(text), "abc\xE9z");
    EXPECT_EQ(StringTools::toLowerCopy("MiXeD"), "mixed");
    text = "a.b.c";
    EXPECT_EQ(StringTools::replaceChar(text, '.', '-'), "a-b-c");

    struct RangeCase {
        std::string text;
        size_t start, length;
        std::string removed, reversed;
    };
    // Both functions work inside the range from start and leave the rest untouched. With start 2
    // and length 3 the range of "a-b-c-d" is "b-c": removing gives "a-bc-d", reversing gives
    // "a-c-b-d". A length beyond the end is cut to the text, and a start at the end changes
    // nothing.
    const RangeCase cases[] = {
        {"a-b-c-d", 0, std::string::npos, "abcd", "d-c-b-a"},
        {"a-b-c-d", 2, 3, "a-bc-d", "a-c-b-d"},
        {"a-b-c-d", 3, 100, "a-bcd", "a-bd-c-"},
        {"a-b", 3, 1, "a-b", "a-b"},
        {"a-b", 1, 1, "ab", "a-b"},
        {"", 0, 5, "", ""},
    };
    for (const RangeCase& c : cases) {
        std::string a = c.text;
        EXPECT_EQ(StringTools::removeChar(a, '-', c.start, c.length), c.removed) << c.text;
        std::string b = c.text;
        EXPECT_EQ(StringTools::reverse(b, c.start, c.length), c.reversed) << c.text;
    }
    text = "<a;-b>";
    EXPECT_EQ(StringTools::removeChars(text, "<>;-"), "ab");

    // The three paddings build on one another because the text is edited in place: "7" becomes
    // "007", then "007..". The width is a minimum, so asking for 2 does not shorten a text of 5.
    text = "7";
    EXPECT_EQ(StringTools::padLeft(text, 3, '0'), "007");
    EXPECT_EQ(StringTools::padRight(text, 5, '.'), "007..");
    EXPECT_EQ(StringTools::padLeft(text, 2, '0'), "007..");

    // Quotes go only as a matching pair, and one pair at a time: "'x'" inside double quotes keeps
    // its single quotes. A lone quote cannot be both ends of a pair and stays.
    const std::pair<const char*, const char*> quotes[] = {
        {"'abc'", "abc"}, {"\"abc\"", "abc"}, {"'abc\"", "'abc\""}, {"'", "'"},
        {"''", ""},       {"abc", "abc"},     {"\"'x'\"", "'x'"}};
    for (const auto& q : quotes) {
        std::string t = q.first;
        EXPECT_EQ(StringTools::unquote(t), q.second) << q.first;
    }
}

TEST(StringToolsTokens, PopAndCut) {
    std::string text = "abc";
    // The token is returned while it and its separator are removed from the text. Without a
    // separator the whole text is the token and nothing remains, which is how a caller's loop can
    // end.
    EXPECT_EQ(StringTools::popToken(text, ','), "abc");
    EXPECT_EQ(text, "");
    text = "a,b,c";
    EXPECT_EQ(StringTools::popToken(text, ','), "a");
    EXPECT_EQ(text, "b,c");
    text = "dir\\file";
    EXPECT_EQ(StringTools::popLastToken(text, '\\'), "file");
    EXPECT_EQ(text, "dir");
    text = "file";
    EXPECT_EQ(StringTools::popLastToken(text, '\\'), "file");
    EXPECT_EQ(text, "");
    text = "name>=1.2>=3";
    EXPECT_EQ(StringTools::cutToken(text, ">="), "name");
    EXPECT_EQ(text, "1.2>=3");
    // An empty separator cuts nothing and leaves the text whole, so a loop that waits for the text
    // to run out would not end with one.
    EXPECT_EQ(StringTools::cutToken(text, ""), "");
    EXPECT_EQ(text, "1.2>=3");
    text = "plain";
    EXPECT_EQ(StringTools::cutToken(text, ">="), "plain");
    EXPECT_EQ(text, "");
}

TEST(StringToolsTokens, Split) {
    struct Case {
        std::string text;
        unsigned int maxParts;
        bool skipEmpty;
        std::vector<std::string> parts;
    };
    // A maxParts of 0 sets no limit; otherwise the last part takes the unsplit rest, so "a,b,c"
    // with 2 gives "a" and "b,c". Nothing is added after a final separator, even when empty parts
    // are kept. Skipped empty parts do not count towards the limit: ",,a,b" with 2 still gives
    // both letters.
    const Case cases[] = {
        {"a,,b,", 0, false, {"a", "", "b"}},
        {"a,,b,", 0, true, {"a", "b"}},
        {"a,b,c", 2, false, {"a", "b,c"}},
        {"a,b,c", 1, false, {"a,b,c"}},
        {"a,b,c", 3, false, {"a", "b", "c"}},
        {",a", 0, false, {"", "a"}},
        {",a", 0, true, {"a"}},
        {",,a,b", 2, true, {"a", "b"}},
        {"", 0, false, {}},
        {",", 0, false, {""}},
        {"abc", 0, false, {"abc"}},
    };
    for (const Case& c : cases) {
        // The old element must be gone afterwards: split replaces the contents and does not
        // append.
        std::vector<std::string> parts = {"stale"};
        StringTools::split(c.text, parts, ',', c.maxParts, c.skipEmpty);
        EXPECT_EQ(parts, c.parts) << c.text << " max " << c.maxParts;
        std::list<std::string> list;
        StringTools::split(c.text, list, ',', c.maxParts, c.skipEmpty);
        EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), c.parts);
    }
}

TEST(StringToolsTokens, JoinAndCompareAt) {
    // A separator is written once the result holds something, so leading empty elements vanish.
    // Joining therefore does not undo every split: ",a" splits into "" and "a", which join to "a".
    EXPECT_EQ(StringTools::join(std::list<std::string>{"", "x"}, ','), "x");
    EXPECT_EQ(StringTools::join(std::list<std::string>{"a", "", "b"}, ','), "a,,b");
    EXPECT_EQ(StringTools::join(std::vector<std::string>{"a", "b", ""}, ','), "a,b,");
    EXPECT_EQ(StringTools::join(std::vector<std::string>{}, ','), "");

    struct Case {
        std::string text;
        size_t index;
        std::string other;
        int result;
    };
    // The result is exactly -1, 0 or 1. An index at the end of the text gives -1 even against an
    // empty string, while an empty string matches at index 0.
    const Case cases[] = {
        {"abc", 1, "bc", 0}, {"abc", 1, "bcd", -1}, {"abc", 1, "bb", 1},   {"abc", 3, "", -1},
        {"abc", 0, "", 0},   {"abc", 0, "abd", -1}, {"a\xE9", 1, "a", -1}, // 0xE9 is negative
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringTools::compareAt(c.text, c.index, c.other), c.result) << c.text << " " << c.other;
    }
}

TEST(StringToolsEscape, EscapeAndUnescape) {
    struct Case {
        std::string plain;
        std::string escaped;
    };
    // The escape character is doubled so that the text can be restored: a backslash followed by n
    // becomes two backslashes and n, which cannot be taken for an escaped newline.
    const Case cases[] = {
        {"a\nb", "a\\nb"}, {"a\\b", "a\\\\b"}, {"\\n", "\\\\n"}, {"", ""}, {"\n\n", "\\n\\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringTools::escapeChar(c.plain, '\n', 'n', '\\'), c.escaped);
        // Unescaping takes the substitute before the original, the reverse of the order used for
        // escaping.
        EXPECT_EQ(StringTools::unescapeChar(c.escaped, 'n', '\n', '\\'), c.plain);
        std::string text = c.plain;
        EXPECT_EQ(StringTools::escapeCharInPlace(text, '\n', 'n', '\\'), c.escaped);
        // This works on the text the line above has just escaped. The row of backslash and n would
        // fail if that edit had not been made in place, since it would turn into a newline.
        EXPECT_EQ(StringTools::unescapeCharInPlace(text, 'n', '\n', '\\'), c.plain);
        std::u16string wide = StringTools::toWide(c.plain);
        // The copying form has to leave `wide` alone: the next line escapes it again, and a second
        // pass would double the backslashes.
        EXPECT_EQ(StringTools::escapeChar(wide, u'\n', u'n', u'\\'), StringTools::toWide(c.escaped));
        EXPECT_EQ(StringTools::escapeCharInPlace(wide, u'\n', u'n', u'\\'), StringTools::toWide(c.escaped));
        EXPECT_EQ(StringTools::unescapeCharInPlace(wide, u'n', u'\n', u'\\'), StringTools::toWide(c.plain));
    }
    // An escape before any other character, or at the end, is kept as it stands.
    EXPECT_EQ(StringTools::unescapeChar("a\\tb\\", 'n', '\n', '\\'), "a\\tb\\");
    EXPECT_EQ(StringTools::unescapeChar(u"x\\q", u'n', u'\n', u'\\'), u"x\\q");
    // The record separator of the value stream.
    EXPECT_EQ(StringTools::escapeChar("a\x1E"
                                      "b",
                                      '\x1E', '\x1F', '\\'),
              "a\\\x1F"
              "b");

    // The signature framing: NUL and backslash as characters, '0' the only substitute.
    const std::string characters("\0\\", 2);
    // A substitute is found by its position in the set. NUL, the first character, becomes a
    // backslash and '0'; the backslash, second and without a substitute, stays single, so 5
    // characters become 6.
    EXPECT_EQ(StringTools::escapeChars(std::string("a\0b\\c", 5), characters, "0", '\\'), "a\\0b\\c");
    // The escape character is doubled here and its substitute 'x' is not used.
    EXPECT_EQ(StringTools::escapeChars("a\\b", "\\", "x", '\\'), "a\\\\b");
    EXPECT_EQ(StringTools::escapeChars("a;b", ";", "s", '\\'), "a\\sb");
}

TEST(StringToolsWildcard, Matching) {
    struct Case {
        std::string text;
        std::string pattern;
        bool match;
    };
    // '*' stands for any run, even an empty one, and '?' for exactly one character; letter case
    // counts. A star may have to give up its first fit: in "abcbc" the pattern "*bc" must pass
    // over the first "bc" to end at the last. In "mississippi" the second star of "m*iss*ppi"
    // takes "issi".
    const Case cases[] = {
        {"abc", "a*c", true},
        {"abc", "a?", false},
        {"a", "a*", true},
        {"a", "a*?", false},
        {"ab", "a**b", true},
        {"", "", true},
        {"", "*", true},
        {"", "**", false},
        {"x", "", false},
        {"ABC", "abc", false},
        {"abc", "*", true},
        {"abc", "?*", true},
        {"abc", "???", true},
        {"abc", "????", false},
        {"abcbc", "*bc", true},
        {"abcbd", "*bc", false},
        {"port 1", "port*", true},
        {"xport", "port*", false},
        {"aXbXc", "a*b*c", true},
        {"abXc", "a*bc", false},
        {"+01:00", "+??:??", true},
        {"+0100", "+??:??", false},
        {"+0100", "+????", true},
        {"+01:00 (+01:00 3M5W6D2H-10M5W6D3H)", "???:?? (???:?? *M*W*D*H-*M*W*D*H)", true},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringTools::wildcardMatch(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
    }
    EXPECT_EQ(StringTools::collapseStars("a***b**c*"), "a*b*c*");
    // Matching starts at index 2, so the leading "xx" is not seen. A start beyond the end, as in
    // the next check, counts as empty text, which "*" accepts.
    EXPECT_TRUE(StringTools::wildcardMatch("xxabc", "a*", 2));
    EXPECT_TRUE(StringTools::wildcardMatch("xx", "*", 5));
    // The rest from index 1 is "x" and would match, so it is the final 0 that leaves no text to
    // compare.
    EXPECT_FALSE(StringTools::wildcardMatch("xx", "x", 1, 0));
}

TEST(StringToolsLineBreak, LineSizeSearcher) {
    struct Case {
        std::string text;
        size_t start;
        bool found;
        size_t position, skip;
    };
    // The position counts from the beginning of the text, not from start, and the next line begins
    // at position plus skip. "aaaa bbbb cccc" breaks at 9 and skips the blank, and the row
    // starting at 10 carries on from there to the end, 14. A hyphen stays on its line, so nothing
    // is skipped; a text without a break point is cut at 10.
    const Case cases[] = {
        {"aaaa bbbb cccc", 0, true, 9, 1},
        {"abcdefghijklmnop", 0, true, 10, 0},
        {"abc-defghijklm", 0, true, 4, 0},
        {"\nabcdefghijklmn", 0, true, 0, 1},
        {"short", 0, true, 5, 0},
        {"abcdefghij klm", 0, true, 10, 1}, // the blank right after the window
        {"aaaa bbbb cccc", 10, true, 14, 0},
        {"abc", 3, false, 0, 0},
    };
    StringTools::LineSizeSearcher searcher(10);
    for (const Case& c : cases) {
        // 99 is no expected answer, whereas 0 is one, so a result that was not written shows up.
        size_t position = 99;
        size_t skip = 99;
        EXPECT_EQ(searcher.search(position, skip, c.text, c.start, std::string::npos), c.found) << c.text;
        size_t widePosition = 99;
        size_t wideSkip = 99;
        EXPECT_EQ(searcher.search(widePosition, wideSkip, StringTools::toWide(c.text), c.start,
                                  std::u16string::npos),
                  c.found);
        if (c.found) {
            EXPECT_EQ(position, c.position) << c.text;
            EXPECT_EQ(skip, c.skip) << c.text;
            EXPECT_EQ(widePosition, c.position) << c.text;
            EXPECT_EQ(wideSkip, c.skip) << c.text;
        }
    }
    size_t position = 0;
    size_t skip = 0;
    // A limit of 0 finds no line at all; an empty line reported each time would keep a caller's
    // loop from advancing.
    StringTools::LineSizeSearcher none(0);
    EXPECT_FALSE(none.search(position, skip, std::string("abc"), 0, 3));
}

} // namespace
