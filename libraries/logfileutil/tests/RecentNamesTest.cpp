// The table of recent names compares names in word loads instead of memcmp: every length
// and every place of a difference must give memcmp's answer, and names that differ in one
// byte only must be told apart by the table.

#include "RecentNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

namespace {

TEST(RecentNamesTest, SameBytesAgreesWithMemcmpAtEveryLengthAndPlace) {
    for (std::size_t size = 0; size <= 40; ++size) {
        std::string a(size, 'x');
        for (std::size_t i = 0; i < size; ++i)
            a[i] = static_cast<char>('a' + i % 26);
        const std::string same = a;
        EXPECT_TRUE(Zarvel::sameBytes(a.data(), same.data(), size)) << "length " << size;
        for (std::size_t at = 0; at < size; ++at) {
            std::string other = a;
            other[at] = static_cast<char>(other[at] ^ 0x20);
            EXPECT_EQ(std::memcmp(a.data(), other.data(), size) == 0,
                      Zarvel::sameBytes(a.data(), other.data(), size))
                << "length " << size << " difference at " << at;
        }
    }
}

TEST(RecentNamesTest, FindsTheNamesItRemembersAndNoOther) {
    Zarvel::RecentNames<2> recent;
    // Many more names than places, several of one length and end bytes.
    std::deque<std::string> names;
    for (const char* name : {"", "0", "1", "9", "a", "ab", "abc", "add_data1", "add_data2", "add_data_type",
                             "a-long-attribute-name-1", "a-long-attribute-name-2",
                             "a-name-longer-than-32-bytes-1", "a-name-longer-than-32-bytes-2"})
        names.emplace_back(name);
    std::uint32_t id = 0;
    for (const std::string& name : names)
        EXPECT_FALSE(recent.find(recent.pairOf(name), name, id)) << "the empty table has \"" << name << "\"";
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        auto* const pair = recent.pairOf(names[i]);
        recent.remember(pair, names[i], i);
        ASSERT_TRUE(recent.find(pair, names[i], id));
        EXPECT_EQ(i, id);
        // Every name found is the one remembered under that number.
        for (std::uint32_t j = 0; j < names.size(); ++j) {
            if (recent.find(recent.pairOf(names[j]), names[j], id)) {
                EXPECT_EQ(j, id) << names[j];
            }
        }
    }
    recent.clear();
    for (const std::string& name : names)
        EXPECT_FALSE(recent.find(recent.pairOf(name), name, id)) << "a cleared table has \"" << name << "\"";
}

} // namespace
