#include "DataLogRows.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Zarvel {

void DataLogRows::clear() {
    text_.clear();
    valueEnds_.clear();
    rowEnds_.clear();
}

template <typename Values, typename Further>
void DataLogRows::addValues(const Values& values, const Further& further) {
    const std::size_t length = totalSize(values) + totalSize(further);
    if (length > UINT32_MAX)
        throw std::length_error("DataLogRows::add: row longer than 4 GiB");
    // The whole row is measured before any of it is added: its text and value ends get
    // their room in one step each, and the values are then copied into it.
    char* const row = text_.extend(length);
    std::uint32_t* end = valueEnds_.extend(values.size() + further.size());
    std::uint32_t offset = 0;
    const auto append = [row, &end, &offset](std::string_view value) {
        if (!value.empty())
            std::memcpy(row + offset, value.data(), value.size());
        offset += static_cast<std::uint32_t>(value.size());
        *end++ = offset;
    };
    for (const auto& value : values)
        append(value);
    for (const auto& value : further)
        append(value);
    rowEnds_.push_back({text_.size(), valueEnds_.size()});
}

template <typename T> void DataLogRows::Store<T>::grow(std::size_t count) {
    const std::size_t capacity = std::max(size_ + count, 2 * capacity_);
    std::unique_ptr<T[]> grown(new T[capacity]);
    if (size_ != 0)
        std::memcpy(grown.get(), data_.get(), size_ * sizeof(T));
    data_ = std::move(grown);
    capacity_ = capacity;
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
