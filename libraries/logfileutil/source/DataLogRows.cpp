#include "DataLogRows.h"

namespace Zarvel {

void DataLogRows::clear() {
    text_.clear();
    valueEnds_.clear();
    rowEnds_.clear();
}

void DataLogRows::add(const std::vector<std::string>& values) {
    for (const std::string& value : values) {
        text_ += value;
        valueEnds_.push_back(text_.size());
    }
    rowEnds_.push_back(valueEnds_.size());
}

std::string_view DataLogRows::value(std::size_t row, std::size_t index) const {
    const std::size_t position = firstValue(row) + index;
    const std::size_t begin = position == 0 ? 0 : valueEnds_[position - 1];
    return std::string_view(text_).substr(begin, valueEnds_[position] - begin);
}

} // namespace Zarvel
