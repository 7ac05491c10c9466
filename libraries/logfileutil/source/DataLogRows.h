#pragma once
// The rows of a data log kept until they are written, compactly: the values of the rows
// back to back in texts of about a megabyte each (a row never split), with the end of each
// value and of each row. A batch may hold the rows of a whole run, and a vector of strings
// per row costs several times its text. Rows are added into reserved chunks, so that adding
// never copies the rows added before (one growing text would be copied at every growth).

#include <cstddef>
#include <cstdint>
#include <deque>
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
        const RowEnd& end = rowEnds_[row];
        const Chunk& chunk = chunks_[end.chunk];
        const bool first = row == 0 || rowEnds_[row - 1].chunk != end.chunk;
        const std::size_t text = first ? 0 : rowEnds_[row - 1].text;
        const std::size_t value = first ? 0 : rowEnds_[row - 1].value;
        return Row(chunk.text.data() + text, chunk.valueEnds.data() + value, end.value - value);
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

    // The chunk that takes a row of that length and that many values, a new one (or the
    // next one kept by clear) when the current one has no room left for it.
    struct Chunk;
    Chunk& chunkFor(std::size_t length, std::size_t values);

    // Whole rows: their values' text and the end of each value, counted from the start of
    // its row's text (a row's text is far below 4 GiB; a longer one is refused).
    struct Chunk {
        std::string text;
        std::vector<std::uint32_t> valueEnds;
    };
    // The ends of a row in its chunk.
    struct RowEnd {
        std::size_t chunk;
        std::size_t text;  // in the chunk's text
        std::size_t value; // in the chunk's valueEnds
    };

    // Never shrinks: clear empties the chunks and keeps their storage.
    std::vector<Chunk> chunks_;
    std::size_t current_ = 0;
    // A deque: growing it never copies the ends before.
    std::deque<RowEnd> rowEnds_;
};

} // namespace Zarvel
