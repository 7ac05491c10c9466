// The converter's look at a line for a plain pair against the key-value parser that it spares.
#include "KeyValueParser.h"
#include "KeywordTable.h"
#include "RawPollCvtrCodeMtr.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace Zarvel;

TEST(CodeMeterPlainPair, FoundOnlyWhereTheParserFindsAPair) {
    const KeywordTable tables[] = {KeywordTable{"FC", "firmname"},
                                   KeywordTable{"PC", "used", "total", "ProductItemText"}};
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
        if (!first.tryNext() || (first.matchView() != "FC" && first.matchView() != "PC"))
            continue;
        ++licences;
        KeyValueParser pairs(line, licence, '=', ';', 0, 0);
        ASSERT_TRUE(pairs.tryNext()) << line;
        EXPECT_EQ(pairs.matchView(), first.matchView()) << line;
    }
    EXPECT_GT(licences, 500);
}
