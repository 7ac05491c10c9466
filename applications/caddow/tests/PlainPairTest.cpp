// The converter's looks at a line against the parsers that they spare: for a plain pair
// (the key-value parser), and for the words of the runtime's version text (the word parser).
#include "KeyValueParser.h"
#include "KeywordTable.h"
#include "RawPollCvtrCodeMtr.h"
#include "WordParser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace Zarvel;

// Checks one direction only: where holdsPlainPair says yes, the parser must find a pair too. A no
// is not compared with the parser in the random loop.
TEST(CodeMeterPlainPair, FoundOnlyWhereTheParserFindsAPair) {
    const KeywordTable tables[] = {KeywordTable{"FC", "firmname"},
                                   KeywordTable{"PC", "used", "total", "ProductItemText"}};
    // "P" and "C" can join into the key "PC", while "firm" and "tot" stay cut-off keys, so the
    // lines hold near misses as well as pairs.
    const std::string pieces[] = {"FC", "PC",   "firmname", "used", "total", "ProductItemText",
                                  "=",  ";",    " ",        "x",    "\n",    "P",
                                  "C",  "firm", "tot"};
    std::mt19937 random(21);
    int found = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string line;
        for (std::size_t n = random() % 7; n > 0; --n)
            line += pieces[random() % std::size(pieces)];
        for (const KeywordTable& keys : tables) {
            if (!RawPollCvtrCodeMtr::holdsPlainPair(line, keys))
                continue;
            ++found;
            KeyValueParser parser(line, keys, '=', '\n', 0, 0);
            EXPECT_TRUE(parser.tryNext()) << line;
        }
    }
    // Without this bound, a holdsPlainPair that returned false for every line would pass the loop.
    // The fixed seed keeps the count the same from run to run.
    EXPECT_GT(found, 300);
    EXPECT_TRUE(RawPollCvtrCodeMtr::holdsPlainPair("PC=11; used=0", tables[1]));
    EXPECT_FALSE(RawPollCvtrCodeMtr::holdsPlainPair("PC=", tables[1]));
    EXPECT_FALSE(RawPollCvtrCodeMtr::holdsPlainPair("PC=1\n", tables[1]));
}

TEST(CodeMeterPlainPair, ClassifyingKeyIsTheFirstLicenceKey) {
    // The converter's classifying and licence keys.
    const KeywordTable classify{"codemeter", "serial", "PC", "FC"};
    const KeywordTable licence{"FC", "PC"};
    const std::string pieces[] = {"FC", "PC", "codemeter", "serial", "=", ";", " ", "x", "P", "F", "code"};
    std::mt19937 random(21);
    int licences = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string line;
        for (std::size_t n = random() % 7; n > 0; --n)
            line += pieces[random() % std::size(pieces)];
        KeyValueParser first(line, classify, '=', ';', 0, 0);
        // Lines with no pair, or whose first match is codemeter or serial, are skipped: the two
        // key tables need to agree only once a line is classified by FC or PC.
        if (!first.tryNext() || (first.matchView() != "FC" && first.matchView() != "PC"))
            continue;
        ++licences;
        KeyValueParser pairs(line, licence, '=', ';', 0, 0);
        ASSERT_TRUE(pairs.tryNext()) << line;
        EXPECT_EQ(pairs.matchView(), first.matchView()) << line;
    }
    EXPECT_GT(licences, 500);
}

TEST(CodeMeterWords, SplitAsTheWordParserMoves) {
    const std::string pieces[] = {"Version", "6.10",   "of",    " ", "  ", "\t",
                                  "\r",      "(Build", "1867)", "x", "\f"};
    std::mt19937 random(5);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (std::size_t n = random() % 9; n > 0; --n)
            text += pieces[random() % std::size(pieces)];
        std::string_view words[6];
        const std::size_t count = RawPollCvtrCodeMtr::splitWords(text, words, std::size(words));
        WordParser parser(text);
        std::size_t moved = 0;
        // The capacity is tested before tryNext, so the parser stops at six words, and the
        // ASSERT_LT keeps the loop from reading entries beyond the count that splitWords returned.
        for (; moved < std::size(words) && parser.tryNext(); ++moved) {
            ASSERT_LT(moved, count) << text;
            EXPECT_EQ(parser.getValue(), std::string(words[moved])) << text;
        }
        // The loop catches words that splitWords missed; this also catches a count higher than the
        // number of words the parser found.
        EXPECT_EQ(moved, count) << text;
    }
}
