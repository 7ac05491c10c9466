/*
 * Fixes the exact bytes in which a StringStream keeps typed values. Each value is a type byte, its
 * content and the separator 0x1e, and a separator inside the content is replaced so that a reader
 * can find the end. write and << append at the end, while read and >> move a separate read
 * position, so values come out in the order they went in. A stream can also be a value inside
 * another one.
 */
#include "StringStream.h"
#include "PooledString.h"

#include <gtest/gtest.h>

using ZarvelCorelib::PooledString;
using ZarvelCorelib::Primitive;
using ZarvelCorelib::StringStream;

namespace {

// Taking numbers keeps zero bytes, at which a plain literal would end, and avoids hex escapes that
// swallow a digit after them. The literals below are split for that second reason.
std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int value : values)
        text += static_cast<char>(value);
    return text;
}

struct ByteCase {
    const char* name;
    Primitive value;
    std::string expected;
};

class StringStreamBytes : public testing::TestWithParam<ByteCase> {};

TEST_P(StringStreamBytes, ValueGivesExactBytesAndReadsBack) {
    StringStream stream;
    ASSERT_TRUE(stream.write(GetParam().value));
    EXPECT_EQ(GetParam().expected, stream.getText());

    // Reading starts from the expected bytes and not from the written stream, so a mistake made
    // alike in both directions can't cancel out.
    StringStream reader(GetParam().expected);
    Primitive back;
    ASSERT_TRUE(reader.read(back));
    EXPECT_EQ(GetParam().value.type, back.type);
    // Four-byte values are padded with zeros when written, so "ab" comes back with two zero bytes
    // after it.
    std::string expectedText = GetParam().value.text;
    if (back.type == Primitive::TypeFourBytes)
        expectedText.resize(4, '\0');
    EXPECT_EQ(expectedText, back.text);
    EXPECT_FALSE(reader.read(back));
}

// Types 1 and 2 put 0x1f in place of a separator and add a byte that tells where: 1 for the single
// byte, one bit per position for four bytes. Separators at positions 0 and 3 give 1 + 8 = 9. A
// real 0x1f is kept and its bit stays 0. The string, wide string and nested types write a
// separator as a backslash and 0x1f. A string's backslashes are doubled on top of the escaping
// already in its stored text.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StringStreamBytes,
    testing::Values(
        ByteCase{"bool", {0, "1"}, bytes({0, '1', 0x1e})},
        ByteCase{"byte", {1, "a"}, bytes({1, 'a', 0, 0x1e})},
        ByteCase{"byteSeparator", {1, "\x1e"}, bytes({1, 0x1f, 1, 0x1e})},
        ByteCase{"byteEscapeValue", {1, "\x1f"}, bytes({1, 0x1f, 0, 0x1e})},
        ByteCase{"fourBytes", {2, "ab"}, bytes({2, 'a', 'b', 0, 0, 0, 0x1e})},
        ByteCase{"fourBytesSeparators",
                 {2, std::string("\x1e"
                                 "b\0\x1e",
                                 4)},
                 bytes({2, 0x1f, 'b', 0, 0x1f, 9, 0x1e})},
        ByteCase{"int", {3, "-5"}, bytes({3, '-', '5', 0x1e})},
        ByteCase{"uint", {4, "7"}, bytes({4, '7', 0x1e})},
        ByteCase{"int64", {5, "-9000000000"}, std::string("\x05-9000000000\x1e")},
        ByteCase{"uint64",
                 {6, "18446744073709551615"},
                 std::string("\x06"
                             "18446744073709551615\x1e")},
        ByteCase{"double",
                 {7, "2.5"},
                 std::string("\x07"
                             "2.5\x1e")},
        ByteCase{"dateTime",
                 {8, "86400000"},
                 std::string("\x08"
                             "86400000\x1e")},
        ByteCase{"string",
                 {9, "a\\nb\\\\c"},
                 std::string("\x09"
                             "a\\\\nb\\\\\\\\c\x1e")},
        ByteCase{"stringSeparator", {9, "x\x1ey"}, bytes({9, 'x', '\\', 0x1f, 'y', 0x1e})},
        ByteCase{"emptyString", {9, ""}, bytes({9, 0x1e})},
        ByteCase{"wideString", {10, bytes({'A', 0, 0x00, 0x1e})}, bytes({10, 'A', 0, 0, '\\', 0x1f, 0x1e})},
        ByteCase{"nested", {11, bytes({3, '1', 0x1e})}, bytes({11, 3, '1', '\\', 0x1f, 0x1e})},
        ByteCase{"char", {12, "-23"}, std::string("\x0c-23\x1e")},
        ByteCase{"wideChar",
                 {13, "233"},
                 std::string("\x0d"
                             "233\x1e")}),
    [](const testing::TestParamInfo<ByteCase>& info) { return std::string(info.param.name); });

TEST(StringStream, TypedInsertionGivesTheDocumentedBytes) {
    StringStream stream;
    stream << true << -5 << 7u << int64_t{-9} << uint64_t{0} << 2.5 << 'A' << static_cast<char>(0xe9)
           << u'\u00e9' << std::string("a\nb") << std::u16string(u"\u1e00");
    // The first literal begins with the zero type byte of the bool and needs its length of 3
    // spelled out. A newline is first stored as backslash and n, and the backslash is then
    // doubled, hence two of them before the n. U+1E00 is written low byte first, so its high byte
    // 0x1e has to be escaped.
    const std::string expected = std::string("\x00"
                                             "1\x1e",
                                             3) +
                                 "\x03-5\x1e"
                                 "\x04"
                                 "7\x1e"
                                 "\x05-9\x1e"
                                 "\x06"
                                 "0\x1e"
                                 "\x07"
                                 "2.5\x1e"
                                 "\x0c"
                                 "65\x1e"
                                 "\x0c-23\x1e"
                                 "\x0d"
                                 "233\x1e"
                                 "\x09"
                                 "a\\\\nb\x1e" +
                                 bytes({10, 0x00, '\\', 0x1f, 0x1e});
    EXPECT_EQ(expected, stream.getText());
}

TEST(StringStream, StringsWithSeparatorNewlineAndBackslashReadBackIdentical) {
    const std::string narrow = std::string("a\x1e\n\\\x1f\\") + '\0' + "z";
    // These characters hide special bytes: both halves of U+1E1E are separators, and both halves
    // of U+5C5C are backslashes.
    const std::u16string wide = u"\u1e1e\n\\\u001e\u5c5c";
    StringStream stream;
    stream << narrow << wide;
    std::string narrowBack;
    std::u16string wideBack;
    stream >> narrowBack >> wideBack;
    EXPECT_EQ(narrow, narrowBack);
    EXPECT_EQ(wide, wideBack);
    EXPECT_NE(std::string::npos, stream.getText().find(std::string("a\\\x1f")));
}

TEST(StringStream, RefusedValuesLeaveTheBytesUnchanged) {
    StringStream stream;
    stream << 1;
    const std::string before = stream.getText();
    // A byte needs exactly one character, and four bytes take no more than four. An int and a
    // nested stream may not be empty, and 14 is no known type.
    EXPECT_FALSE(stream.write(Primitive(1, "ab")));
    EXPECT_FALSE(stream.write(Primitive(1, "")));
    EXPECT_FALSE(stream.write(Primitive(2, "abcde")));
    EXPECT_FALSE(stream.write(Primitive(3, "")));
    EXPECT_FALSE(stream.write(Primitive(11, "")));
    EXPECT_FALSE(stream.write(Primitive(14, "1")));
    EXPECT_EQ(before, stream.getText());
}

TEST(StringStream, MalformedBytesReadAsEnded) {
    Primitive value;
    StringStream badType(bytes({20, '1', 0x1e}));
    EXPECT_FALSE(badType.read(value));
    // An unknown type is refused before the position moves. A missing separator is noticed only
    // after the type byte, so there the position stays at 1.
    EXPECT_EQ(0u, badType.getReadPosition());

    StringStream noSeparator(bytes({3, '1'}));
    EXPECT_FALSE(noSeparator.read(value));
    EXPECT_EQ(1u, noSeparator.getReadPosition());

    // After the type, a byte value needs its content and the marker byte, and a four-byte value
    // needs five bytes. Both inputs end too early, though their separators are there.
    StringStream shortByte(bytes({1, 'a', 0x1e}));
    EXPECT_FALSE(shortByte.read(value));
    StringStream shortFour(bytes({2, 'a', 'b', 0x1e}));
    EXPECT_FALSE(shortFour.read(value));

    EXPECT_FALSE(StringStream().read(value));
}

TEST(StringStream, NestedStreamTravelsAsOneValue) {
    StringStream inner;
    inner << std::string("in\x1ener") << 5;
    StringStream outer;
    outer << 1;
    // The separators inside inner are escaped here, so outer sees one value and the 2 after it
    // stays within reach.
    outer << inner;
    outer << 2;
    StringStream empty;
    outer << empty; // nothing written

    int first = 0, last = 0;
    StringStream back;
    outer >> first;
    outer >> back;
    outer >> last;
    EXPECT_EQ(1, first);
    EXPECT_EQ(2, last);
    EXPECT_EQ(inner.getText(), back.getText());
    std::string text;
    int number = 0;
    back >> text >> number;
    EXPECT_EQ("in\x1ener", text);
    EXPECT_EQ(5, number);
    Primitive none;
    // Nothing may follow the 2, which also shows that the empty stream left no value behind.
    EXPECT_FALSE(outer.read(none));
}

TEST(StringStream, ReadingANestedStreamFromAnotherKindLeavesItUnchanged) {
    StringStream outer;
    outer << 3 << 4;
    StringStream nested(bytes({3, '9', 0x1e}));
    // The target keeps its old bytes, but the int 3 is consumed all the same, so the next read
    // gives 4.
    outer >> nested;
    EXPECT_EQ(bytes({3, '9', 0x1e}), nested.getText());
    int next = 0;
    outer >> next;
    EXPECT_EQ(4, next);
}

TEST(StringStream, WritingNeverMovesTheReadPosition) {
    StringStream stream;
    stream << 1;
    int value = 0;
    stream >> value;
    stream << 2;
    // The read position stood at the end when the 2 was appended and finds it there. A ParamStream
    // in the same state would give nothing.
    stream >> value;
    EXPECT_EQ(2, value);
}

TEST(StringStream, PooledStringsTravelAsStringValues) {
    PooledString narrow, wide, unset;
    narrow.assign(std::string("pooled\ntext"));
    wide.assign(std::u16string(u"w\u00e9"));
    StringStream stream;
    stream << narrow << wide << unset;
    PooledString narrowBack, wideBack, unsetBack;
    // Filled beforehand to show that reading replaces the old text. The unset string travels as an
    // empty string value, so it comes back set and empty, and the difference between the two is
    // lost.
    unsetBack.assign(std::string("replaced"));
    stream >> narrowBack >> wideBack >> unsetBack;
    EXPECT_EQ("pooled\ntext", narrowBack.getText());
    EXPECT_TRUE(wideBack.isWide());
    EXPECT_EQ(u"w\u00e9", wideBack.getTextW());
    EXPECT_TRUE(unsetBack.isSet());
    EXPECT_EQ("", unsetBack.getText());
}

} // namespace
