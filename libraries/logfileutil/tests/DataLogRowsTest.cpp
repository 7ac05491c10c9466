#include "DataLogRows.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using Zarvel::DataLogRows;

namespace {

std::vector<std::string> valuesOf(const DataLogRows::Row& row) {
    std::vector<std::string> values;
    for (std::size_t i = 0; i < row.size(); ++i)
        values.emplace_back(row[i]);
    return values;
}

// Rows added in each of the three forms read back value by value, empty values and rows
// included, and the rows before a row are not disturbed by it.
TEST(DataLogRows, KeepsEachRowsValuesInOrder) {
    using Values = std::vector<std::string>;
    const std::string longValue(300, 'x');
    // Empty rows first: the storage starts empty.
    const std::vector<Values> expected{{},
                                       {""},
                                       {"1709550000000", "wibukey", "", "a,b", "", "7"},
                                       {"", ""},
                                       {longValue, "z"},
                                       {"u1", "u2", "name", ""},
                                       {"v", "n", "i"}};
    DataLogRows rows;
    EXPECT_TRUE(rows.empty());
    rows.add(expected[0]);
    rows.add({std::string_view()});
    rows.add(expected[2]);
    rows.add({"", ""});
    rows.add({std::string_view(longValue), "z"});
    rows.add(Values{"u1", "u2"}, {"name", ""});
    rows.add(Values{"v"}, {"n", "i"});
    ASSERT_EQ(expected.size(), rows.size());
    for (std::size_t row = 0; row < expected.size(); ++row)
        EXPECT_EQ(expected[row], valuesOf(rows.row(row))) << "row " << row;

    rows.clear();
    EXPECT_TRUE(rows.empty());
    rows.add({"again"});
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(Values{"again"}, valuesOf(rows.row(0)));
}

// Rows past the first megabyte of text and the first chunk of value ends, one longer than
// a chunk among them, read back as added, before and after the rows are cleared and added
// again into the storage kept.
TEST(DataLogRows, RowsSpanningManyChunksReadBack) {
    const auto valuesFor = [](std::size_t row) {
        std::vector<std::string> values{std::to_string(row), std::string(row % 50, 'a' + row % 26), ""};
        if (row == 70000)
            values.push_back(std::string((std::size_t(1) << 20) + 3, 'L'));
        return values;
    };
    DataLogRows rows;
    for (int round = 0; round < 2; ++round) {
        const std::size_t count = round == 0 ? 150000 : 80000;
        for (std::size_t row = 0; row < count; ++row)
            rows.add(valuesFor(row), {"t"});
        ASSERT_EQ(count, rows.size());
        for (std::size_t row = 0; row < count; ++row) {
            std::vector<std::string> expected = valuesFor(row);
            expected.push_back("t");
            ASSERT_EQ(expected, valuesOf(rows.row(row))) << "row " << row << " round " << round;
        }
        rows.clear();
        EXPECT_TRUE(rows.empty());
    }
}

} // namespace
