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

} // namespace
