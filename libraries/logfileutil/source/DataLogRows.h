#pragma once
// The rows of a data log kept until they are written, compactly: the values of all rows
// back to back in one text, with the end of each value and of each row. A batch may hold
// the rows of a whole run, and a vector of strings per row costs several times its text.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Zarvel {

class DataLogRows {
public:
    bool empty() const { return rowEnds_.empty(); }
    std::size_t size() const { return rowEnds_.size(); }
    // Removes the rows; the storage is kept for the rows to come.
    void clear();
    // Appends a row of the values.
    void add(const std::vector<std::string>& values);
    void add(std::initializer_list<std::string_view> values);
    // Appends a row of the values followed by the further ones.
    void add(const std::vector<std::string>& values, std::initializer_list<std::string_view> further);

    // The values of one row (valid until the next add or clear).
    class Row {
    public:
        std::size_t size() const { return count_; }
        std::string_view operator[](std::size_t index) const {
            const std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
            return std::string_view(text_ + begin, ends_[index] - begin);
        }

    private:
        friend class DataLogRows;
        Row(const char* text, const std::uint32_t* ends, std::size_t count)
            : text_(text), ends_(ends), count_(count) {}
        const char* text_;
        const std::uint32_t* ends_;
        std::size_t count_;
    };
    Row row(std::size_t row) const {
        const std::size_t first = firstValue(row);
        return Row(text_.data() + firstText(row), valueEnds_.data() + first, rowEnds_[row].value - first);
    }

private:
    template <typename Values, typename Further> void addValues(const Values& values, const Further& further);
    // The length of all the values together.
    template <typename Values> static std::size_t totalSize(const Values& values) {
        std::size_t size = 0;
        for (const auto& value : values)
            size += value.size();
        return size;
    }

    struct RowEnd {
        std::size_t text;  // in text_
        std::size_t value; // in valueEnds_
    };

    std::size_t firstValue(std::size_t row) const { return row == 0 ? 0 : rowEnds_[row - 1].value; }
    std::size_t firstText(std::size_t row) const { return row == 0 ? 0 : rowEnds_[row - 1].text; }

    std::string text_;
    // The end of each value, counted from the start of its row's text (a row's text is far
    // below 4 GiB; a longer one is refused), and the ends of each row.
    std::vector<std::uint32_t> valueEnds_;
    std::vector<RowEnd> rowEnds_;
};

} // namespace Zarvel
