/*
 * Checks the text parsers through one shared cycle: a move with assertNext, then getMatch for the
 * hit and getValue for the text that goes with it, until an at-end error stops the run. A table of
 * rows drives this cycle for the character, word, keyword, number and line parsers alike, with
 * factories building each parser inside the test. The remaining tests cover stepping back, refused
 * search strings, keyword order, expression errors and caching, character removal, and random
 * texts on which two ways of finding numbers have to agree.
 */
#include "CharParser.h"
#include "IntParser.h"
#include "KeywordParser.h"
#include "LineMatchParser.h"
#include "NumberParser.h"
#include "RegistryFixture.h"
#include "WordParser.h"

#include <boost/regex.hpp>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using Zarvel::IParser;

namespace {

// The rows show that the templates are shared: WordParser ends with the character parser's and
// NumberParser with the integer parser's. The last one, parserAtEnd, is what assertPrev raises
// when there is no earlier match.
const char* const charAtEnd = "@char-parser.assert-next.at-end{Already at the last match.}";
const char* const intAtEnd = "@int-parser.assert-next.at-end{Already at the last match.}";
const char* const keywordAtEnd = "@keyword-parser.assert-next.at-end{Already at the last match.}";
const char* const lineAtEnd = "@linematch-parser.assert-next.at-end{Already at the last match.}";
const char* const parserAtEnd = "@iparser.assert-next.at-end{Already at the last match.}";

// A found match: the match and the value.
struct Found {
    std::string match;
    // For the character, keyword and number parsers this is the text passed over since the
    // previous match: in "a-12b+3" the match -12 has the value a, and +3 has b.
    std::string value;
    bool operator==(const Found& other) const { return match == other.match && value == other.value; }
};

// GoogleTest prints a failed comparison through this operator, which it finds because it stands in
// the same namespace as Found.
std::ostream& operator<<(std::ostream& out, const Found& found) {
    return out << "(" << found.match << ", " << found.value << ")";
}

using Factory = std::function<std::unique_ptr<IParser>(const std::string&)>;

// One parser over one text: the matches of every assertNext, the at-end template that
// ends them, and the match the parser stands on afterwards.
struct ParserCase {
    // Becomes part of the test's name, so it has to be unique among the rows and hold only
    // letters, digits and underscores.
    const char* name;
    Factory make;
    std::string text;
    std::vector<Found> found;
    std::string atEnd;
    // Not always the last entry of found. The line parser over "a1\nb2" finds b2 but stands on an
    // empty match after the end, while over "a1\nb2\nc3\n" it stays on b2.
    std::string matchAfter;
};

class ParserRun : public RegistryFixture, public testing::WithParamInterface<ParserCase> {};

TEST_P(ParserRun, FindsTheMatchesThenTheEnd) {
    const ParserCase& row = GetParam();
    std::unique_ptr<IParser> parser = row.make(row.text);
    std::vector<Found> found;
    std::string atEnd;
    // The limit of 50 stops a parser that never reports its end; atEnd then stays empty and the
    // comparison below fails instead of the test hanging.
    for (int i = 0; i < 50 && atEnd.empty(); ++i) {
        try {
            // Throws before anything is pushed, so the failing move adds no entry to found.
            parser->assertNext();
            found.push_back({parser->getMatch(), parser->getValue()});
            // The views give what the copies give.
            EXPECT_EQ(found.back(),
                      Found({std::string(parser->matchView()), std::string(parser->valueView())}));
        } catch (const IParser::ParserUtil_AtEnd& error) {
            atEnd = error.getTemplate();
        }
    }
    EXPECT_EQ(row.found, found);
    EXPECT_EQ(row.atEnd, atEnd);
    // Read after the throwing move, so it checks the state which that failed move left behind.
    EXPECT_EQ(row.matchAfter, parser->getMatch());
    // next swallows the end and leaves the parser where it was.
    parser->next();
    EXPECT_EQ(row.matchAfter, parser->next().getMatch());
}

template <class P> Factory plain() {
    // The parser is built when a test calls the factory, not when the rows are listed, so its
    // construction happens under the fixture.
    return [](const std::string& text) { return std::make_unique<P>(text); };
}

Factory chars(const std::string& set) {
    // The set is captured by copy because the factory outlives this call's argument.
    return [set](const std::string& text) { return std::make_unique<Zarvel::CharParser>(text, set); };
}

Factory keywords(const std::vector<std::string>& list) {
    return [list](const std::string& text) { return std::make_unique<Zarvel::KeywordParser>(text, list); };
}

Factory lines(const std::string& expression) {
    return [expression](const std::string& text) {
        return std::make_unique<Zarvel::LineMatchParser>(text, expression);
    };
}

// Character and keyword parsers hand out the rest of the text as a last entry with an empty match,
// even when that rest is empty: "a;" gives (;, a) and then an empty pair, though an empty text
// gives WordParser no entry. With keywords abc and ab, "zabc" has both hits at index 1; the
// shorter ab wins and c remains as the rest. Numbers need a digit after the point, so "2." yields
// 2. For the line parser the value "b2\nx\n" shows that the match was placed on the second b2, not
// the first.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParserRun,
    testing::Values(
        ParserCase{"IntSignedNumbers",
                   plain<Zarvel::IntParser>(),
                   "a-12b+3",
                   {{"-12", "a"}, {"+3", "b"}},
                   intAtEnd,
                   "+3"},
        ParserCase{"IntNoNumber", plain<Zarvel::IntParser>(), "abc", {}, intAtEnd, ""},
        ParserCase{"IntEmptyText", plain<Zarvel::IntParser>(), "", {}, intAtEnd, ""},
        ParserCase{"IntPlacedByCharacters",
                   plain<Zarvel::IntParser>(),
                   "x512 12",
                   {{"512", "x"}, {"12", " "}},
                   intAtEnd,
                   "12"},
        ParserCase{"NumberTrailingPoint",
                   plain<Zarvel::NumberParser>(),
                   "v .5 x 2.",
                   {{".5", "v "}, {"2", " x "}},
                   intAtEnd,
                   "2"},
        ParserCase{"NumberDate",
                   plain<Zarvel::NumberParser>(),
                   "10-06-2014",
                   {{"10", ""}, {"-06", ""}, {"-2014", ""}},
                   intAtEnd,
                   "-2014"},
        ParserCase{"CharSet", chars(",;"), "a,b;c", {{",", "a"}, {";", "b"}, {"", "c"}}, charAtEnd, ""},
        ParserCase{"CharSetAtTheEnd", chars(";"), "a;", {{";", "a"}, {"", ""}}, charAtEnd, ""},
        ParserCase{"Words",
                   plain<Zarvel::WordParser>(),
                   "Version 6.10 of",
                   {{" ", "Version"}, {" ", "6.10"}, {"", "of"}},
                   charAtEnd,
                   ""},
        ParserCase{"WordsEmptyText", plain<Zarvel::WordParser>(), "", {}, charAtEnd, ""},
        ParserCase{"KeywordNone", keywords({"q"}), "xyz", {{"", "xyz"}}, keywordAtEnd, ""},
        ParserCase{"KeywordShorterWins",
                   keywords({"abc", "ab"}),
                   "zabc",
                   {{"ab", "z"}, {"", "c"}},
                   keywordAtEnd,
                   ""},
        ParserCase{"KeywordBrackets",
                   keywords({"=", "[", "]"}),
                   "[1]=x",
                   {{"[", ""}, {"]", "1"}, {"=", ""}, {"", "x"}},
                   keywordAtEnd,
                   ""},
        ParserCase{"KeywordRepeated",
                   keywords({"a"}),
                   "a b a",
                   {{"a", ""}, {"a", " b "}, {"", ""}},
                   keywordAtEnd,
                   ""},
        ParserCase{"LineInTheMiddle", lines("b[0-9]"), "a1\nb2\nc3\n", {{"b2", ""}}, lineAtEnd, "b2"},
        ParserCase{"LastLineWithoutLineFeed", lines("b[0-9]"), "a1\nb2", {{"b2", ""}}, lineAtEnd, ""},
        ParserCase{"OnlyWholeLines", lines("b[0-9]"), "xb2y\nb2\n", {{"b2", ""}}, lineAtEnd, "b2"},
        ParserCase{"LaterCopyTakesTheMatch",
                   lines("b[0-9]"),
                   "b2\nx\nb2\nb3\n",
                   {{"b2", "b2\nx\n"}, {"b3", ""}},
                   lineAtEnd,
                   "b3"},
        ParserCase{"AnchoredLine",
                   lines("^serial.*license.*"),
                   "serial=1; license=a(1)",
                   {{"serial=1; license=a(1)", ""}},
                   lineAtEnd,
                   ""},
        ParserCase{"AnchoredLineRefused",
                   lines("^serial.*license.*"),
                   "port=1; serial=2; license=x",
                   {},
                   lineAtEnd,
                   ""},
        ParserCase{"LineEmptyText", lines("x"), "", {}, lineAtEnd, ""}),
    [](const testing::TestParamInfo<ParserCase>& info) { return std::string(info.param.name); });

TEST_F(RegistryFixture, PrevWalksBackThroughTheMatchesFound) {
    Zarvel::IntParser parser("1 2 3");
    parser.assertNext().assertNext().assertNext();
    EXPECT_EQ("2", parser.assertPrev().getMatch());
    EXPECT_EQ("1", parser.assertPrev().getMatch());
    // The parser stands on 1, the first match, so a step back throws; it stays there, and prev
    // gives 1 again without throwing.
    EXPECT_EQ(parserAtEnd, templateOf<IParser::ParserUtil_AtEnd>([&] { parser.assertPrev(); }));
    EXPECT_EQ("1", parser.prev().getMatch());
    // Moving forward after walking back gives 2 and 3 again, and the end is reported only after 3.
    EXPECT_EQ("2", parser.assertNext().getMatch());
    EXPECT_EQ("3", parser.assertNext().getMatch());
    EXPECT_THROW(parser.assertNext(), IParser::ParserUtil_AtEnd);
    EXPECT_EQ("3", parser.getMatch());

    // An empty text has no match to go back to, which is reported with the same template.
    Zarvel::WordParser empty("");
    EXPECT_EQ(parserAtEnd, templateOf<IParser::ParserUtil_AtEnd>([&] { empty.assertPrev(); }));
}

TEST_F(RegistryFixture, InvalidSearchStrings) {
    EXPECT_EQ("@char-parser.set-search-charseq.charseq-empty{Search character sequence is empty!}",
              templateOf<IParser::ParserUtil_InvalidSearchString>([] { Zarvel::CharParser("abc", ""); }));
    EXPECT_EQ("@keyword-parser.add-keyword.keyword-empty{Search keyword is empty!}",
              templateOf<IParser::ParserUtil_InvalidSearchString>([] { Zarvel::KeywordParser("abc", ""); }));
    EXPECT_EQ("@keyword-parser.add-keywords.keyword-empty{All keywords set is invalid!}",
              templateOf<IParser::ParserUtil_InvalidSearchString>([] {
                  // A list is refused only when no usable keyword is left in it; its template
                  // differs from the one for a single empty keyword.
                  Zarvel::KeywordParser("abc", std::vector<std::string>{"", ""});
              }));
    // The empty entry is dropped and b still works. Replacing the list later with nothing but
    // empty entries throws as the constructor does.
    Zarvel::KeywordParser parser("a b", std::vector<std::string>{"", "b"});
    EXPECT_EQ("b", parser.assertNext().getMatch());
    EXPECT_THROW(parser.setKeywords({""}), IParser::ParserUtil_InvalidSearchString);
}

TEST_F(RegistryFixture, KeywordsAreKeptShortestFirstInTheOrderAdded) {
    // Both hit at one position: the shortest, and of equal lengths the one added first.
    Zarvel::KeywordParser parser("xyz", std::vector<std::string>{"xyz", "xy", "x"});
    EXPECT_EQ("x", parser.assertNext().getMatch());
    // At index 0 of "ab" both a and ab hit. The shorter a is taken, which leaves b for the next
    // move; adding a twice yields no second match.
    Zarvel::KeywordParser equal("ab", "b");
    equal.addKeywords({"a", "ab"});
    equal.addKeyword("a");
    EXPECT_EQ("a", equal.assertNext().getMatch());
    EXPECT_EQ("b", equal.assertNext().getMatch());
    // A table keeps the same order; a parser over it that adds a keyword leaves it as it is.
    const Zarvel::KeywordTable table(std::vector<std::string>{"xyz", "", "xy", "x"});
    EXPECT_EQ((std::vector<std::string>{"x", "xy", "xyz"}), table.keywords());
    // The first move takes x at index 0, ahead of xy and xyz. The added z is then found at index
    // 2, past the y.
    Zarvel::KeywordParser overTable("xyz", table);
    overTable.addKeyword("z");
    EXPECT_EQ("x", overTable.assertNext().getMatch());
    EXPECT_EQ("z", overTable.assertNext().getMatch());
    EXPECT_EQ((std::vector<std::string>{"x", "xy", "xyz"}), table.keywords());
    EXPECT_THROW(Zarvel::KeywordTable({""}), IParser::ParserUtil_InvalidSearchString);
}

TEST_F(RegistryFixture, BadRegexCarriesTheLibrarysText) {
    std::string libraryText;
    try {
        // This is the "(" of the call below inside one group, the form in which makeRegex compiles
        // it, so the two library messages can be compared in full.
        boost::regex("(()");
    } catch (const boost::regex_error& error) {
        libraryText = error.what();
    }
    // Without a captured message the comparison below would check only the fixed prefix.
    ASSERT_FALSE(libraryText.empty());
    try {
        IParser::makeRegex("(");
        FAIL() << "nothing thrown";
    } catch (const IParser::LicenseParser_BadRegex& error) {
        EXPECT_EQ("LicenseParser_BadRegex", error.getClassName());
        // The template keeps its % placeholder; only getMessage fills in the library's text.
        EXPECT_EQ("@iparser.make-regex.bad-regex{Bad regex: %};", error.getTemplate());
        EXPECT_EQ(" Bad regex: " + libraryText, error.getMessage(false));
    }
    EXPECT_THROW(Zarvel::LineMatchParser("text", "[a-"), IParser::LicenseParser_BadRegex);
}

// The integer and decimal parsers scan characters instead of running their expressions;
// the same expressions written another way still run as expressions, and both find the
// same matches and values.
TEST_F(RegistryFixture, NumberScansFindWhatTheirExpressionsFind) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(21);
    // Ten of the fifteen characters are digits, so numbers are frequent, while signs, points, a
    // letter and a space break them up in awkward places.
    const std::string alphabet = "0123456789+-.a ";
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        // The length is drawn once, from 1 to 14, before the text is filled.
        for (std::size_t length = 1 + random() % 14; text.size() < length;)
            text += alphabet[random() % alphabet.size()];
        // Odd rounds test decimals and even rounds integers, 2000 of each.
        const bool decimal = round % 2 == 1;
        std::unique_ptr<Zarvel::IntParser> scanned;
        std::unique_ptr<Zarvel::IntParser> matched;
        if (decimal) {
            scanned = std::make_unique<Zarvel::NumberParser>(text);
            matched = std::make_unique<Zarvel::NumberParser>(text);
            matched->setRegex(IParser::makeRegex("(?:[-+]?[0-9]*\\.?[0-9]+)"));
        } else {
            scanned = std::make_unique<Zarvel::IntParser>(text);
            matched = std::make_unique<Zarvel::IntParser>(text);
            matched->setRegex(IParser::makeRegex("(?:[-+]?\\d+)"));
        }
        // Each match takes at least one of at most 14 characters, so 20 moves are enough to reach
        // the end. The failing move is compared too, before the loop is left.
        for (int move = 0; move < 20; ++move) {
            const bool moved = scanned->tryNext();
            ASSERT_EQ(matched->tryNext(), moved) << text;
            ASSERT_EQ(matched->getMatch(), scanned->getMatch()) << text;
            ASSERT_EQ(matched->getValue(), scanned->getValue()) << text;
            if (!moved)
                break;
        }
        Zarvel::Probe::clearRegistry();
    }
}

TEST_F(RegistryFixture, ExpressionsAreCompiledOncePerText) {
    // Regex is a handle that is dereferenced to reach the expression, so equality here means the
    // same compiled object, not merely the same pattern.
    const IParser::Regex first = IParser::makeRegex("a+b");
    EXPECT_EQ(first, IParser::makeRegex("a+b"));
    EXPECT_NE(first, IParser::makeRegex("a+c"));
    // regex_match succeeds only when the whole text fits, here two a's and a b.
    EXPECT_TRUE(boost::regex_match("aab", *first));
    // The wrapping group leaves the alternation whole.
    EXPECT_TRUE(boost::regex_match("ab", *IParser::makeRegex("x|ab")));
}

TEST_F(RegistryFixture, RemoveCharactersFromACopy) {
    const std::string text = "(1234))";
    // The range runs to the end of the text, so both closing brackets go, at indexes 5 and 6.
    EXPECT_EQ("(1234", IParser::removeChar(text, ')', 0, std::string::npos));
    // The range covers indexes 0 to 5: the opening bracket and the first closing one go, and the
    // closing one at index 6 stays.
    EXPECT_EQ("1234)", IParser::removeChars(text, "()", 0, 6));
    EXPECT_EQ("(1234))", text);
}

} // namespace
