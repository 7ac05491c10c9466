/*
 * Finds one pair per call by a keyword search and a forward walk over the text, handing out key
 * and value as views into it. The state kept between calls is the resume position and the latch
 * that stops scanning for good.
 */
#include "KeyValueScan.h"

namespace Zarvel {

KeyValueScan::Step KeyValueScan::next() {
    if (unsure_)
        return Unsure;
    if (from_ >= text_.size())
        return End;
    const KeywordTable::Keywords& words = keys_.keywords();
    std::size_t found = words.size();
    const std::size_t at = keys_.starts().find(
        text_, from_, words.size(), [&words](std::size_t n) { return std::string_view(words[n]); }, found);
    if (at == std::string_view::npos) {
        from_ = text_.size();
        return End;
    }
    const std::size_t size = text_.size();
    std::size_t position = at + words[found].size();
    while (position < size && text_[position] == terminator_)
        ++position;
    if (position == size || text_[position] != separator_) {
        unsure_ = true;
        return Unsure;
    }
    ++position;
    // Terminators are skipped before the value, so with '=' and ';' the text "a=;;b=1" gives key
    // "a" and value "b=1".
    while (position < size && text_[position] == terminator_)
        ++position;
    if (position == size) {
        unsure_ = true;
        return Unsure;
    }
    // Set only once the pair is certain, so Unsure leaves the previous key and value in place.
    key_ = text_.substr(at, words[found].size());
    const std::size_t end = text_.find(terminator_, position);
    if (end == std::string_view::npos) {
        value_ = text_.substr(position);
        from_ = size;
    } else {
        value_ = text_.substr(position, end - position);
        // For "a=1;b=2", end is 3 and the next search begins at 4.
        from_ = end + 1;
    }
    return Pair;
}

} // namespace Zarvel
