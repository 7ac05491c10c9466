#pragma once
// Names of the rows of a parameterised test table: each row's `name` with every character
// that a test name cannot hold turned into "_".

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace ZarvelTest {

template <class Row> std::string caseName(const testing::TestParamInfo<Row>& info) {
    std::string name;
    for (char c : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

} // namespace ZarvelTest
