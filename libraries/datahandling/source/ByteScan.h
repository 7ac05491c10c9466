#pragma once
// Copying a text while looking for two bytes in it, a word at a time: the field values of
// every record written are stored and checked for the separator and the escape character
// in one pass.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ZarvelCorelib {

namespace ByteScan {

// Marks of a word against a pattern (a byte in every byte of the word) of either byte: a
// byte equal to the one looked for leaves a zero byte, and (x - ones) & ~x has the high bit
// of some byte set exactly when x has a zero byte. The marks of many words are joined and
// looked at once.
template <typename Word> inline Word eitherMarks(Word word, Word firsts, Word seconds) {
    constexpr Word ones = static_cast<Word>(0x0101010101010101ULL);
    const Word a = word ^ firsts;
    const Word b = word ^ seconds;
    return ((a - ones) & ~a) | ((b - ones) & ~b);
}

// Copies the size bytes at data to target (the two do not overlap) in words, the last one
// overlapping the one before (size is at least a word); with Scan, whether any word holds
// either byte.
template <typename Word, bool Scan>
inline bool copyWords(char* target, const char* data, std::size_t size, char first, char second) {
    constexpr Word ones = static_cast<Word>(0x0101010101010101ULL);
    constexpr Word highs = static_cast<Word>(0x8080808080808080ULL);
    const Word firsts = static_cast<Word>(ones * static_cast<unsigned char>(first));
    const Word seconds = static_cast<Word>(ones * static_cast<unsigned char>(second));
    Word marks = 0;
    Word word;
    for (std::size_t position = 0; position + sizeof word < size; position += sizeof word) {
        std::memcpy(&word, data + position, sizeof word);
        if constexpr (Scan)
            marks |= eitherMarks(word, firsts, seconds);
        std::memcpy(target + position, &word, sizeof word);
    }
    std::memcpy(&word, data + size - sizeof word, sizeof word);
    if constexpr (Scan)
        marks |= eitherMarks(word, firsts, seconds);
    std::memcpy(target + size - sizeof word, &word, sizeof word);
    return (marks & highs) != 0;
}

// As copyWords for any size: the short texts of a record are copied without a call.
template <bool Scan>
inline bool copy(char* target, const char* data, std::size_t size, char first, char second) {
    if (size >= 8)
        return copyWords<std::uint64_t, Scan>(target, data, size, first, second);
    if (size >= 4)
        return copyWords<std::uint32_t, Scan>(target, data, size, first, second);
    bool found = false;
    for (std::size_t position = 0; position < size; ++position) {
        target[position] = data[position];
        if constexpr (Scan)
            found |= data[position] == first || data[position] == second;
    }
    return found;
}

} // namespace ByteScan

// Copies the size bytes at data to target (the two do not overlap); whether one of them is
// first or second.
inline bool copyNotingEitherByte(char* target, const char* data, std::size_t size, char first, char second) {
    return ByteScan::copy<true>(target, data, size, first, second);
}

// Copies the size bytes at data to target (the two do not overlap).
inline void copyBytes(char* target, const char* data, std::size_t size) {
    ByteScan::copy<false>(target, data, size, '\0', '\0');
}

} // namespace ZarvelCorelib
