#include "DataLogRows.h"

#include <stdexcept>

namespace Zarvel {

void DataLogRows::clear() {
    text_.clear();
    valueEnds_.clear();
    rowEnds_.clear();
}

template <typename Values, typename Further>
void DataLogRows::addValues(const Values& values, const Further& further) {
    const std::size_t start = text_.size();
    // The whole row is measured before any of it is added.
    const std::size_t length = totalSize(values) + totalSize(further);
    if (length > UINT32_MAX)
        throw std::length_error("DataLogRows::add: row longer than 4 GiB");
    const auto append = [this, start](std::string_view value) {
        text_ += value;
        valueEnds_.push_back(static_cast<std::uint32_t>(text_.size() - start));
    };
    for (const auto& value : values)
        append(value);
    for (const auto& value : further)
        append(value);
    rowEnds_.push_back({text_.size(), valueEnds_.size()});
}

void DataLogRows::add(const std::vector<std::string>& values) {
    addValues(values, std::initializer_list<std::string_view>());
}

void DataLogRows::add(std::initializer_list<std::string_view> values) {
    addValues(values, std::initializer_list<std::string_view>());
}

void DataLogRows::add(const std::vector<std::string>& values,
                      std::initializer_list<std::string_view> further) {
    addValues(values, further);
}

} // namespace Zarvel
