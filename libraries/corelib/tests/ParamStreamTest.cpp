/*
 * Checks how a ParamStream fills the % placeholders of a template and hands its values back.
 * Values go in through <<, write or of, each kept as a Primitive, a type number with a text.
 * format begins at the first value on each call, while >> and readString move a cursor forward, so
 * reads have to follow the order of the writes. Text is stored escaped and restored on the way
 * out, in a narrow and a wide form.
 */
#include "ParamStream.h"

#include <gtest/gtest.h>

#include <limits>

using ZarvelCorelib::ParamStream;
using ZarvelCorelib::Primitive;

namespace {

struct FormatCase {
    std::vector<std::string> values;
    std::string messageTemplate;
    std::string expected;
};

class ParamStreamFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(ParamStreamFormat, FillsPlaceholdersInOrder) {
    ParamStream stream;
    for (const std::string& value : GetParam().values)
        stream << value;
    EXPECT_EQ(GetParam().expected, stream.format(GetParam().messageTemplate));
    // Formatting starts from the first value every time.
    EXPECT_EQ(GetParam().expected, stream.format(GetParam().messageTemplate));
}

// Without values the template comes back untouched. With at least one, every % is a placeholder,
// even one meant as a percent sign: "50% done" with "7" gives "507 done". A placeholder with no
// value left vanishes, as in "a-b-", and surplus values are dropped. A backslash does not protect
// a %, so "\%%" with "x" gives "\%x".
INSTANTIATE_TEST_SUITE_P(Templates, ParamStreamFormat,
                         testing::Values(FormatCase{{}, "50% done", "50% done"},
                                         FormatCase{{}, "a\\%b\\", "a\\%b\\"},
                                         FormatCase{{"7"}, "50% done", "507 done"},
                                         FormatCase{{"a", "b"}, "%-%-%", "a-b-"},
                                         FormatCase{{"x"}, "\\%%", "\\%x"}, FormatCase{{"x"}, "%\\", "x\\"},
                                         FormatCase{{"x", "y", "z"}, "[%]", "[x]"}));

TEST(ParamStream, FormatsNumbersWithTheirText) {
    // -9000000000 does not fit in 32 bits, and the last number is the largest unsigned 64-bit
    // value, which a signed conversion would show as -1.
    ParamStream stream = ParamStream::of(7, 2.5, int64_t{-9000000000}, uint64_t{18446744073709551615ull});
    EXPECT_EQ("7 2.5 -9000000000 18446744073709551615", stream.format("% % % %"));
}

struct TextFormCase {
    Primitive value;
    std::string narrow;
    std::u16string wide;
};

class PrimitiveTextForm : public testing::TestWithParam<TextFormCase> {};

TEST_P(PrimitiveTextForm, ShowsTheValue) {
    EXPECT_EQ(GetParam().narrow, GetParam().value.toString());
    EXPECT_EQ(GetParam().wide, GetParam().value.toWString());
}

// A date is stored in milliseconds: 2209075200000 is 25568 days and shows as the start of 1970, so
// the count begins that many days earlier. Char -23 is the byte 0xe9, since -23 + 256 = 233. A
// wide character that fits one byte keeps it in the narrow form, and 8364 does not, so it becomes
// "?". An empty bool shows as false, and a nested stream shows as nothing.
INSTANTIATE_TEST_SUITE_P(Kinds, PrimitiveTextForm,
                         testing::Values(TextFormCase{{Primitive::TypeBool, "1"}, "true", u"true"},
                                         TextFormCase{{Primitive::TypeBool, "0"}, "false", u"false"},
                                         TextFormCase{{Primitive::TypeBool, ""}, "false", u"false"},
                                         TextFormCase{{Primitive::TypeInt, "-3"}, "-3", u"-3"},
                                         TextFormCase{{Primitive::TypeDouble, "2.5"}, "2.5", u"2.5"},
                                         TextFormCase{{Primitive::TypeDateTime, "2209075200000"},
                                                      "1970-01-01T00:00:00.000Z",
                                                      u"1970-01-01T00:00:00.000Z"},
                                         TextFormCase{{Primitive::TypeDateTime, "3482204880089"},
                                                      "2010-05-06T07:08:00.089Z",
                                                      u"2010-05-06T07:08:00.089Z"},
                                         TextFormCase{
                                             {Primitive::TypeString, "a\\nb\\\\c"}, "a\nb\\c", u"a\nb\\c"},
                                         TextFormCase{{Primitive::TypeChar, "65"}, "A", u"A"},
                                         TextFormCase{{Primitive::TypeChar, "-23"}, "\xe9", u"\u00e9"},
                                         TextFormCase{{Primitive::TypeWideChar, "233"}, "\xe9", u"\u00e9"},
                                         TextFormCase{{Primitive::TypeWideChar, "8364"}, "?", u"\u20ac"},
                                         TextFormCase{{Primitive::TypeStream, "\x03"
                                                                              "1\x1e"},
                                                      "",
                                                      u""}));

TEST(ParamStream, TypedValuesShowAsText) {
    ParamStream stream;
    stream << true << 'A' << u'\u00e9' << std::u16string(u"w\u00e9") << static_cast<const char*>("c");
    EXPECT_EQ("true A \xe9 w\xe9 c", stream.format("% % % % %"));
}

TEST(ParamStream, StringWithNewlineAndBackslashReadsBackIdentical) {
    // The text holds a real newline and also a backslash followed by n. If only newlines were
    // escaped, the second would read back as a newline too.
    const std::string text = "line1\nline2\\end\\n";
    ParamStream stream;
    stream << text;
    std::string back;
    stream >> back;
    EXPECT_EQ(text, back);
    EXPECT_EQ(text, stream.format("%"));
}

TEST(ParamStream, WideStringReadsBackIdentical) {
    const std::u16string text = u"a\nb\\\u20ac";
    ParamStream stream;
    stream << text;
    std::u16string back;
    stream >> back;
    EXPECT_EQ(text, back);
}

TEST(ParamStream, RefusesUnknownTypesAndEmptyNumbers) {
    ParamStream stream;
    // An empty text is refused for a number but is a valid value for both string types. The size
    // of 2 shows that the refused values left nothing behind.
    EXPECT_FALSE(stream.write(Primitive(14, "x")));
    EXPECT_FALSE(stream.write(Primitive(-1, "x")));
    EXPECT_FALSE(stream.write(Primitive(Primitive::TypeInt, "")));
    EXPECT_TRUE(stream.write(Primitive(Primitive::TypeString, "")));
    EXPECT_TRUE(stream.write(Primitive(Primitive::TypeWideString, "")));
    EXPECT_EQ(2u, stream.size());
}

TEST(ParamStream, ExtractionOfAnotherKindConsumesTheValueAndKeepsTheTarget) {
    ParamStream stream = ParamStream::of(std::string("text"), 42);
    int number = -1;
    // The text is not an int, so the target keeps -1, yet the cursor moves past it. That is why
    // the next read finds 42.
    stream >> number;
    EXPECT_EQ(-1, number);
    stream >> number;
    EXPECT_EQ(42, number);
    stream >> number; // nothing left
    EXPECT_EQ(42, number);
}

TEST(ParamStream, TypedRoundTripOfEveryKind) {
    ParamStream stream;
    // int64_t -1 and the largest uint64_t have the same 64 bits, so they come back right only if
    // the signedness is kept.
    stream << true << 'x' << u'\u0416' << -5 << 7u << int64_t{-1} << std::numeric_limits<uint64_t>::max()
           << 0.25;
    // Each target starts with something other than the value written for it, so an extraction that
    // leaves its target alone is noticed.
    bool b = false;
    char c = 0;
    char16_t w = 0;
    int i = 0;
    unsigned u = 0;
    int64_t l = 0;
    uint64_t ul = 0;
    double d = 0;
    stream >> b >> c >> w >> i >> u >> l >> ul >> d;
    EXPECT_TRUE(b);
    EXPECT_EQ('x', c);
    EXPECT_EQ(u'\u0416', w);
    EXPECT_EQ(-5, i);
    EXPECT_EQ(7u, u);
    EXPECT_EQ(-1, l);
    EXPECT_EQ(std::numeric_limits<uint64_t>::max(), ul);
    EXPECT_EQ(0.25, d);
}

TEST(ParamStream, CursorPastTheEndStaysThereWhenValuesAreAppended) {
    ParamStream stream;
    stream << 1;
    EXPECT_EQ("1", stream.readString());
    stream << 2;
    // Reading the 1 used up the stream, and the 2 appended afterwards is not reached from there.
    // readString answers with an empty string when it has nothing to give.
    EXPECT_EQ("", stream.readString());
    // A copy starts at the first value.
    ParamStream copy(stream);
    EXPECT_EQ("1", copy.readString());
    EXPECT_EQ("2", copy.readString());
}

TEST(ParamStream, AssignmentCopiesValuesAndResetsTheCursor) {
    ParamStream source = ParamStream::of(1, 2);
    ParamStream target = ParamStream::of(9);
    target = source;
    EXPECT_EQ("1", target.readString());
    ParamStream& self = target;
    // Assigning a stream to itself must keep its values and still reset the cursor: the 1 read
    // just above is read again.
    target = self;
    EXPECT_EQ("1", target.readString());
}

TEST(ParamStream, WideFormat) {
    ParamStream stream = ParamStream::of(std::string("x"), 3);
    // The wide form follows the narrow rules: the narrow "x" is widened, and the third
    // placeholder, with no value left, vanishes.
    EXPECT_EQ(u"x-3-", stream.format(std::u16string(u"%-%-%")));
}

} // namespace
