// The zone texts made and read by hand against their printf and wildcard forms.
#include "StringTools.h"
#include "TimeZone.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

using namespace ZarvelCorelib;

namespace {

std::string printedOffset(int64_t milliseconds) {
    // Negating in unsigned arithmetic keeps INT64_MIN defined: its magnitude, 2^63, does not fit
    // in int64_t.
    uint64_t magnitude = milliseconds < 0 ? 0ULL - static_cast<uint64_t>(milliseconds) : milliseconds;
    char buffer[64];
    // Two digits are a minimum, not a limit: 359999999999 prints as "+99999:59".
    std::snprintf(buffer, sizeof buffer, "%s%02llu:%02llu", milliseconds < 0 ? "-" : "+",
                  static_cast<unsigned long long>(magnitude / 3600000),
                  static_cast<unsigned long long>(magnitude % 3600000 / 60000));
    return buffer;
}

// The colon form has six characters and the short form five, so a text can match only one of them.
// "-0530" takes hours from position 1 and minutes from position 3: 18000000 + 1800000 = 19800000,
// negated at the end.
int64_t wildcardOffset(const std::string& text) {
    using StringTools::wildcardMatch;
    uint64_t hours = 0;
    uint64_t minutes = 0;
    if (wildcardMatch(text, "+??:??") || wildcardMatch(text, "-??:??")) {
        hours = StringTools::toUInt64(text.substr(1, 2));
        minutes = StringTools::toUInt64(text.substr(4, 2));
    } else if (wildcardMatch(text, "+????") || wildcardMatch(text, "-????")) {
        hours = StringTools::toUInt64(text.substr(1, 2));
        minutes = StringTools::toUInt64(text.substr(3, 2));
    } else {
        return 0;
    }
    int64_t value = static_cast<int64_t>(hours) * 3600000 + static_cast<int64_t>(minutes) * 60000;
    return text[0] == '-' ? -value : value;
}

} // namespace

TEST(TimeZoneTextForms, OffsetTextAsPrinted) {
    std::mt19937_64 random(21);
    const int64_t edges[] = {0,         1,        -1,       59999,    60000,    -60000,    3599999,
                             3600000,   -3600000, 35999999, 36000000, 86400000, -86400000, 359999999999,
                             INT64_MAX, INT64_MIN};
    for (int64_t value : edges)
        EXPECT_EQ(TimeZone::formatOffset(value), printedOffset(value)) << value;
    for (int i = 0; i < 20000; ++i) {
        // Shifting by 0 to 63 bits spreads the values over all magnitudes and keeps the sign;
        // unshifted ones would nearly all be huge.
        const int64_t value = static_cast<int64_t>(random()) >> (random() % 64);
        EXPECT_EQ(TimeZone::formatOffset(value), printedOffset(value)) << value;
    }
}

TEST(TimeZoneTextForms, RuleTextAsPrinted) {
    // Runs each field through one, two and three digits where its range allows, mostly far outside
    // a valid rule, since ruleText only writes. The casts wrap: 100 gives weekday 700 - 2 * 256 =
    // 188 and the text "100M155W188D33H".
    for (unsigned value = 0; value < 256; ++value) {
        TimeZone::Rule rule;
        rule.month = static_cast<uint8_t>(value);
        rule.week = static_cast<uint8_t>(255 - value);
        rule.weekday = static_cast<uint8_t>(value * 7);
        rule.hour = static_cast<uint8_t>(value / 3);
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%uM%uW%uD%uH", unsigned(rule.month), unsigned(rule.week),
                      unsigned(rule.weekday), unsigned(rule.hour));
        EXPECT_EQ(TimeZone::ruleText(rule), buffer);
    }
}

TEST(TimeZoneTextForms, OffsetReadAsTheWildcardFormsRead) {
    // Short texts over the characters the forms look at, every length up to seven.
    const std::string alphabet = "+-:0159a";
    // The fixed seed gives the same texts in every run, so a failing one comes back.
    std::mt19937 random(21);
    for (int i = 0; i < 50000; ++i) {
        std::string text(random() % 8, ' ');
        for (char& character : text)
            character = alphabet[random() % alphabet.size()];
        EXPECT_EQ(TimeZone::parseOffset(text), wildcardOffset(text)) << text;
    }
}
