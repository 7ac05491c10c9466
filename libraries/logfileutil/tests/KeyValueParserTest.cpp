/*
 * Checks which pairs a key-value text yields, how reading ends, and where the parser stands
 * afterwards. One table of texts goes through a shared loop that collects pairs until the end
 * exception, once with a keyword list and once with a keyword table; further tests cover walking
 * back and forth, quoted values, another terminator and a refused keyword list. After each move
 * the loop also compares the view getters with the copying ones.
 */
#include "KeyValueParser.h"
#include "RegistryFixture.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

using Zarvel::IParser;
using Zarvel::KeyValueParser;

namespace {

// Stepping back before the first pair gives this same text, so the tests use it for both
// directions.
const char* const kvAtEnd = "@keyvalue-parser.assert-next.at-end{Already at the last match.}";

using Pair = std::pair<std::string, std::string>;

// A text read with the keywords port, serial and hardware_version, '=' and ';': the pairs
// in order, then the end; and where given, the key and value the parser stands on then.
struct PairCase {
    // Becomes the suffix of the test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::string text;
    std::vector<Pair> pairs;
    // With no value the position goes unchecked; Pair{"", ""} is a real check that key and value
    // are both empty after the end.
    std::optional<Pair> after;
};

class KeyValueText : public RegistryFixture, public testing::WithParamInterface<PairCase> {};

// The views give what the copies give, wherever the parser stands.
void expectViewsAsCopies(const IParser& parser) {
    EXPECT_EQ(parser.getMatch(), parser.matchView());
    EXPECT_EQ(parser.getValue(), parser.valueView());
}

// The limit of 50 moves stops a parser that never reports its end. In that case atEnd stays empty,
// and the caller's comparison with the end text fails.
std::vector<Pair> readAll(KeyValueParser& parser, std::string& atEnd) {
    std::vector<Pair> pairs;
    for (int i = 0; i < 50; ++i) {
        try {
            parser.assertNext();
        } catch (const IParser::ParserUtil_AtEnd& error) {
            atEnd = error.getTemplate();
            break;
        }
        pairs.emplace_back(parser.getMatch(), parser.getValue());
        expectViewsAsCopies(parser);
    }
    // Once more after the end, where the parser may stand on an empty pair or still on the last
    // one.
    expectViewsAsCopies(parser);
    return pairs;
}

TEST_P(KeyValueText, GivesThePairsThenTheEnd) {
    const PairCase& row = GetParam();
    KeyValueParser parser(row.text, {"port", "serial", "hardware_version"}, '=', ';', '\0', '\0');
    std::string atEnd;
    EXPECT_EQ(row.pairs, readAll(parser, atEnd));
    EXPECT_EQ(kvAtEnd, atEnd);
    // Checked before the next assertNext, so it describes the position left by the first end
    // exception.
    if (row.after) {
        EXPECT_EQ(*row.after, Pair(parser.getMatch(), parser.getValue()));
    }
    // The end stays the end.
    EXPECT_THROW(parser.assertNext(), IParser::ParserUtil_AtEnd);
    // A parser over a keyword table reads the same pairs.
    const Zarvel::KeywordTable table{"port", "serial", "hardware_version"};
    KeyValueParser overTable(row.text, table, '=', ';', '\0', '\0');
    std::string tableAtEnd;
    EXPECT_EQ(row.pairs, readAll(overTable, tableAtEnd));
}

// In "port=;;x;" the terminators right after the separator are skipped and the value is "x",
// whereas the blank in "port= x;" belongs to the value. In "port=serial=3; serial=4" the search
// resumes after the first value, so the serial inside it starts no pair. The end can leave
// different positions: "port=1; serial" ends on an empty pair, "port=1; serial x" still on port
// and 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, KeyValueText,
    testing::Values(
        PairCase{"DumpLine",
                 "port=COM1; serial=1-2; hardware_version=3; ",
                 {{"port", "COM1"}, {"serial", "1-2"}, {"hardware_version", "3"}},
                 Pair{"hardware_version", "3"}},
        PairCase{"NoTerminator", "port=COM1", {{"port", "COM1"}}, Pair{"", ""}},
        PairCase{"EmptyValueAtTheEnd", "port=", {{"port", ""}}, std::nullopt},
        PairCase{"TerminatorBeforeSeparator", "port;=x;", {{"port", "x"}}, std::nullopt},
        PairCase{"TerminatorsAfterSeparator", "port=;;x;", {{"port", "x"}}, std::nullopt},
        PairCase{"KeyWithoutSeparator", "port serial=7;", {{"serial", "7"}}, std::nullopt},
        PairCase{"SeparatorInsideTheValue", "port=a=b;", {{"port", "a=b"}}, std::nullopt},
        PairCase{"BlankStartsTheValue", "port= x;", {{"port", " x"}}, std::nullopt},
        PairCase{"KeyInsideAWord", "xport=1;", {{"port", "1"}}, std::nullopt},
        PairCase{"KeyAtTheVeryEnd", "port=1; serial", {{"port", "1"}}, Pair{"", ""}},
        PairCase{"KeyWithoutSeparatorAfterLastPair", "port=1; serial x", {{"port", "1"}}, Pair{"port", "1"}},
        PairCase{"KeywordInsideAValue",
                 "port=serial=3; serial=4",
                 {{"port", "serial=3"}, {"serial", "4"}},
                 std::nullopt},
        PairCase{"ShortestKeywordFirst",
                 "hardware_version=9; port=8",
                 {{"hardware_version", "9"}, {"port", "8"}},
                 std::nullopt},
        PairCase{"NoKey", "nothing here", {}, std::nullopt}, PairCase{"EmptyText", "", {}, Pair{"", ""}}),
    [](const testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

TEST_F(RegistryFixture, KeyValuePrevAndNextWalkTheKeptPairs) {
    KeyValueParser parser("port=COM1; serial=1-2; ", {"port", "serial"}, '=', ';', '\0', '\0');
    parser.assertNext();
    // The failed step back does not move the parser, and prev() in the same place returns it on
    // "port" without throwing.
    EXPECT_EQ(kvAtEnd, templateOf<IParser::ParserUtil_AtEnd>([&] { parser.assertPrev(); }));
    EXPECT_EQ("port", parser.prev().getMatch());
    parser.assertNext();
    EXPECT_EQ(Pair("serial", "1-2"), Pair(parser.getMatch(), parser.getValue()));
    parser.assertPrev();
    EXPECT_EQ(Pair("port", "COM1"), Pair(parser.getMatch(), parser.getValue()));
    parser.assertNext();
    EXPECT_EQ(Pair("serial", "1-2"), Pair(parser.getMatch(), parser.getValue()));
    EXPECT_THROW(parser.assertNext(), IParser::ParserUtil_AtEnd);
    // next() at the end does not throw either; the parser stays on the last pair.
    EXPECT_EQ("serial", parser.next().getMatch());

    // An empty text is accepted by the constructor; with no pair read yet, stepping back is
    // already the end.
    KeyValueParser empty("", "port", '=', ';', '\0', '\0');
    EXPECT_EQ(kvAtEnd, templateOf<IParser::ParserUtil_AtEnd>([&] { empty.assertPrev(); }));
}

TEST_F(RegistryFixture, KeyValueQuotedValuesRunToTheCloseQuote) {
    KeyValueParser parser("port=\"a;b\"; serial=2;", {"port", "serial"}, '=', ';', '"', '"');
    std::string atEnd;
    // The terminator between the quotes belongs to the value and the quotes themselves do not. The
    // second value has no quotes and still ends at its terminator.
    const std::vector<Pair> expected{{"port", "a;b"}, {"serial", "2"}};
    EXPECT_EQ(expected, readAll(parser, atEnd));
}

TEST_F(RegistryFixture, KeyValueOtherTerminator) {
    // The form of the container and firm lines: a line feed ends the value.
    KeyValueParser parser("FC=10; X=y\nPC=20\n", {"FC", "PC"}, '=', '\n', '\0', '\0');
    std::string atEnd;
    // With a line feed as terminator, the semicolon and the second '=' are plain characters of the
    // first value.
    const std::vector<Pair> expected{{"FC", "10; X=y"}, {"PC", "20"}};
    EXPECT_EQ(expected, readAll(parser, atEnd));
}

// The only keyword is empty, and the constructor itself throws.
TEST_F(RegistryFixture, KeyValueWithoutKeywordsIsRefused) {
    EXPECT_THROW(KeyValueParser("port=1", std::vector<std::string>{""}, '=', ';', '\0', '\0'),
                 IParser::ParserUtil_InvalidSearchString);
}

} // namespace
