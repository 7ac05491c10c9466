#include "DataLogRows.h"

#include <algorithm>
#include <stdexcept>

namespace Zarvel {

namespace {

// The text a chunk is made for, and the value ends reserved with it (values of a data log
// are some ten bytes long).
const std::size_t chunkText = std::size_t(1) << 20;
const std::size_t chunkValues = chunkText / 8;

} // namespace

void DataLogRows::clear() {
    for (Chunk& chunk : chunks_) {
        chunk.text.clear();
        chunk.valueEnds.clear();
    }
    current_ = 0;
    rowEnds_.clear();
}

DataLogRows::Chunk& DataLogRows::chunkFor(std::size_t length, std::size_t values) {
    if (!chunks_.empty()) {
        Chunk& chunk = chunks_[current_];
        const bool room = chunk.text.size() + length <= chunk.text.capacity() &&
                          chunk.valueEnds.size() + values <= chunk.valueEnds.capacity();
        // An empty chunk takes any row: a row longer than a chunk gets one of its own.
        if (room || chunk.valueEnds.empty())
            return chunk;
        ++current_;
    }
    if (current_ == chunks_.size())
        chunks_.emplace_back();
    Chunk& chunk = chunks_[current_];
    chunk.text.reserve(std::max(chunkText, length));
    chunk.valueEnds.reserve(std::max(chunkValues, values));
    return chunk;
}

template <typename Values, typename Further>
void DataLogRows::addValues(const Values& values, const Further& further) {
    // The whole row is measured before any of it is added.
    const std::size_t length = totalSize(values) + totalSize(further);
    if (length > UINT32_MAX)
        throw std::length_error("DataLogRows::add: row longer than 4 GiB");
    Chunk& chunk = chunkFor(length, values.size() + further.size());
    const std::size_t start = chunk.text.size();
    const auto append = [&chunk, start](std::string_view value) {
        chunk.text += value;
        chunk.valueEnds.push_back(static_cast<std::uint32_t>(chunk.text.size() - start));
    };
    for (const auto& value : values)
        append(value);
    for (const auto& value : further)
        append(value);
    rowEnds_.push_back({current_, chunk.text.size(), chunk.valueEnds.size()});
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
