#include "VectorLineForms.h"
#include "Probe.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

namespace Forms = Zarvel::VectorLineForms;

// The character tests against the expressions through LineMatchParser, on texts of the
// pieces that decide them, with the characters that are line separators to the expressions.
TEST(VectorLineForms, CharacterTestsAgreeWithTheExpressions) {
    std::mt19937 random(3);
    const std::vector<std::string> pieces = {
        "serial", "license",      "(",   ")", "<", ">", "\r", std::string(1, '\0'), "\f", "\x85", "\v", "x",
        " ",      "\xe2\x80\xa8", "lic", "\n"};
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (std::size_t length = random() % 8; length > 0; --length)
            text += pieces[random() % pieces.size()];
        ASSERT_EQ(Forms::matchesLine(text, "^serial.*license.*"), Forms::isDeviceLine(text)) << text;
        ASSERT_EQ(Forms::matchesLine(text, ".*\\(.*\\)$"), Forms::endsInParentheses(text)) << text;
        ASSERT_EQ(Forms::matchesLine(text, "^<.*>$"), Forms::isInAngleBrackets(text)) << text;
        Zarvel::Probe::clearRegistry();
    }
}

} // namespace
