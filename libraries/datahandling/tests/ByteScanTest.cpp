// The word-at-a-time copy and byte scan against a byte-at-a-time scan, on random texts of
// every short length, with the bytes looked for anywhere (or nowhere) and with every byte
// value around them, the high ones included: the copy is the text, and nothing beside it
// is written.

#include "ByteScan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

bool byteAtATime(const std::string& text, char first, char second) {
    for (char ch : text)
        if (ch == first || ch == second)
            return true;
    return false;
}

TEST(ByteScan, AgreesWithAByteAtATimeScan) {
    std::mt19937 random(21);
    const char pairs[][2] = {{'\xA6', '\xAF'}, {'|', '\\'}, {'\0', '\xFF'}, {'\x80', '\x7F'}, {'a', 'a'}};
    for (const auto& pair : pairs) {
        // A byte that is neither of the pair.
        char other = static_cast<char>(pair[0] ^ 0x01);
        if (other == pair[1])
            other = static_cast<char>(pair[0] ^ 0x03);
        for (std::size_t length = 0; length <= 40; ++length) {
            for (int round = 0; round < 300; ++round) {
                std::string text(length, '\0');
                for (char& ch : text)
                    ch = static_cast<char>(random() % 256);
                // Most texts of a record hold neither byte: leave them out of some texts.
                if (round % 2 == 0)
                    for (char& ch : text)
                        if (ch == pair[0] || ch == pair[1])
                            ch = other;
                if (round % 3 == 0 && length > 0)
                    text[random() % length] = pair[random() % 2];
                for (bool scan : {true, false}) {
                    const std::string guard(8, '\x5A');
                    std::string target = guard + std::string(length, '\0') + guard;
                    if (scan)
                        ASSERT_EQ(ZarvelCorelib::copyNotingEitherByte(&target[guard.size()], text.data(),
                                                                      text.size(), pair[0], pair[1]),
                                  byteAtATime(text, pair[0], pair[1]))
                            << "length " << length << " round " << round;
                    else
                        ZarvelCorelib::copyBytes(&target[guard.size()], text.data(), text.size());
                    ASSERT_EQ(target, guard + text + guard) << "length " << length << " round " << round;
                }
            }
        }
    }
}

} // namespace
