// The one-pass scan of key-value pairs, and the reader that moves by it, against the parser
// whose moves they spare.
#include "KeyValueScan.h"
#include "KeyValueParser.h"
#include "KeyValueReader.h"
#include "RegistryFixture.h"

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using Zarvel::IParser;
using Zarvel::KeyValueParser;
using Zarvel::KeyValueReader;
using Zarvel::KeyValueScan;
using Zarvel::KeywordTable;

namespace {

// Reads the text with the scan and the parser side by side: every pair and end that the
// scan answers must be the parser's. Returns how many steps the scan answered.
int compareWithParser(const std::string& text, const KeywordTable& keys, char terminator) {
    KeyValueScan scan(text, keys, '=', terminator);
    KeyValueParser parser(text, keys, '=', terminator, 0, 0);
    int answered = 0;
    for (int i = 0; i < 20; ++i) {
        const KeyValueScan::Step step = scan.next();
        if (step == KeyValueScan::Unsure)
            break;
        ++answered;
        const bool moved = parser.tryNext();
        EXPECT_EQ(step == KeyValueScan::Pair, moved) << text;
        if (!moved)
            break;
        EXPECT_EQ(scan.key(), parser.matchView()) << text;
        EXPECT_EQ(std::string(scan.value()), parser.getValue()) << text;
    }
    return answered;
}

// The keyword tables of the random texts: the converters' and overlapping ones.
const KeywordTable& randomTable(std::size_t n) {
    static const KeywordTable tables[] = {
        KeywordTable{"serial", "hardware_type", "hardware_name", "driver", "channels", "license"},
        KeywordTable{"PC", "used", "total", "ProductItemText"}, KeywordTable{"license"},
        KeywordTable{"a", "ab", "b"}};
    return tables[n % std::size(tables)];
}

// Up to nine pieces: keys, parts of keys, separators, terminators and other characters.
std::string randomText(std::mt19937& random) {
    static const std::string pieces[] = {
        "serial", "license", "channels", "PC",  "used", "total", "ProductItemText",
        "a",      "ab",      "b",        "=",   "=",    ";",     ";",
        " ",      "x",       "\n",       "lic", "ser",  "P"};
    std::string text;
    for (std::size_t n = random() % 10; n > 0; --n)
        text += pieces[random() % std::size(pieces)];
    return text;
}

TEST_F(RegistryFixture, KeyValueScanAnswersAsTheParserOnRandomTexts) {
    std::mt19937 random(7);
    int answered = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = randomText(random);
        if (text.empty())
            continue;
        for (std::size_t n = 0; n < 4; ++n) {
            answered += compareWithParser(text, randomTable(n), ';');
            answered += compareWithParser(text, randomTable(n), '\n');
        }
        Zarvel::Probe::clearRegistry();
    }
    EXPECT_GT(answered, 50000);
}

TEST_F(RegistryFixture, KeyValueScanReadsDumpLines) {
    const KeywordTable keys{"serial", "hardware_type", "hardware_name", "driver", "channels", "license"};
    struct Row {
        std::string text;
        int answered;
    } rows[] = {
        {"serial=007112-015000; hardware_type=55; hardware_name=Device Channel 1; driver=8.2.40; "
         "channels=2; license=Example (0x021); ",
         7},
        {"serial=1; driver", 1},   // a key at the very end: left to the parser
        {"serial=1; driver x", 1}, // a key without separator: left to the parser
        {"serial=1; license=", 1}, // nothing after the separator: left to the parser
        {"serial=1;; ;=;; x", 2},  // terminators around the separator, then no key
        {"serial=a=b", 2},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.answered, compareWithParser(row.text, keys, ';')) << row.text;
}

TEST_F(RegistryFixture, KeyValueReaderMovesAsTheParserOnRandomTexts) {
    std::mt19937 random(11);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = randomText(random);
        const KeywordTable& keys = randomTable(random());
        const char terminator = random() % 2 == 0 ? ';' : '\n';
        KeyValueReader reader(text, keys, '=', terminator);
        KeyValueParser parser(text, keys, '=', terminator, 0, 0);
        // Moves by tryNext, or by assertNext: the end is the parser's exception.
        const bool asserting = random() % 2 == 0;
        // The values found so far, which stay valid after further moves.
        std::vector<std::pair<std::string, std::string_view>> values;
        for (int move = 0; move < 20; ++move) {
            if (asserting) {
                try {
                    parser.assertNext();
                } catch (const IParser::ParserUtil_AtEnd& end) {
                    EXPECT_EQ(end.getTemplate(),
                              templateOf<IParser::ParserUtil_AtEnd>([&] { reader.assertNext(); }))
                        << text;
                    break;
                }
                reader.assertNext();
            } else {
                const bool found = parser.tryNext();
                ASSERT_EQ(found, reader.tryNext()) << text;
                if (!found)
                    break;
            }
            EXPECT_EQ(parser.matchView(), reader.key()) << text;
            EXPECT_EQ(parser.getValue(), std::string(reader.value())) << text;
            values.emplace_back(parser.getValue(), reader.value());
        }
        for (const auto& value : values)
            EXPECT_EQ(value.first, std::string(value.second)) << text;
        Zarvel::Probe::clearRegistry();
    }
}

} // namespace
