#pragma once
// Where the keywords of a list may begin in a text, worked out once for a list that is
// searched many times (a keyword table, a character set). A keyword is told by its first
// two characters, or by its one character: dump texts are mostly lower-case letters and
// keywords begin with them, so the first character alone would stop at nearly every
// other position. A position passed over holds no keyword; a candidate is compared.
//
// Up to eight such starts are looked for sixteen positions at a time where the processor
// has vector steps (SSE2); the last positions of a text, more starts, or no vector steps
// are tested one position at a time through tables of the starts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define ZARVEL_KEYWORD_STARTS_VECTORS 1
#include <emmintrin.h>
#endif

namespace Zarvel {

class KeywordStarts {
public:
    KeywordStarts() = default;

    // Takes the keyword into the test; it must not be empty.
    void add(std::string_view word) {
        const unsigned char first = static_cast<unsigned char>(word[0]);
        const bool one = word.size() == 1;
        const unsigned char second = one ? 0 : static_cast<unsigned char>(word[1]);
        setBit(firstCharacters_, first);
        if (one)
            setBit(singles_, first);
        else
            setBit(pairs_, pairIndex(first, second));
        for (std::size_t n = 0; n < startCount_ && startCount_ <= maxStarts; ++n) {
            if (firsts_[n] == first && seconds_[n] == second && lengthOne_[n] == one)
                return;
        }
        if (startCount_ < maxStarts) {
            firsts_[startCount_] = first;
            seconds_[startCount_] = second;
            lengthOne_[startCount_] = one;
#if defined(ZARVEL_KEYWORD_STARTS_VECTORS)
            firstVectors_[startCount_] = _mm_set1_epi8(static_cast<char>(first));
            secondVectors_[startCount_] = _mm_set1_epi8(static_cast<char>(second));
            // A one-character keyword matches whatever follows it.
            secondMasks_[startCount_] = one ? _mm_set1_epi8(-1) : _mm_setzero_si128();
#endif
        }
        ++startCount_;
    }

    // The first position at or after `from` where one of the keywords stands (keyword(n)
    // for n below count, every one of them taken in before), or npos. `first` becomes the
    // first n whose keyword stands there: no keyword before it does.
    template <typename Keyword>
    std::size_t find(std::string_view text, std::size_t from, std::size_t count, Keyword keyword,
                     std::size_t& first) const {
        for (std::size_t position = next(text, from); position < text.size();
             position = next(text, position + 1)) {
            for (std::size_t n = 0; n < count; ++n) {
                const std::string_view word = keyword(n);
                if (word[0] == text[position] && text.size() - position >= word.size() &&
                    std::char_traits<char>::compare(text.data() + position + 1, word.data() + 1,
                                                    word.size() - 1) == 0) {
                    first = n;
                    return position;
                }
            }
        }
        return std::string_view::npos;
    }

    // The first position at or after `from` where a keyword taken in may stand; the size of
    // the text when there is none.
    std::size_t next(std::string_view text, std::size_t from) const {
#if defined(ZARVEL_KEYWORD_STARTS_VECTORS)
        if (startCount_ <= maxStarts)
            from = nextInBlocks(text, from);
#endif
        for (; from < text.size(); ++from) {
            if (mayStartAt(text, from))
                return from;
        }
        return text.size();
    }

private:
    static constexpr unsigned pairBits = 1024;
    static constexpr std::size_t maxStarts = 8;

    bool mayStartAt(std::string_view text, std::size_t position) const {
        const unsigned char first = static_cast<unsigned char>(text[position]);
        if (!isSet(firstCharacters_, first))
            return false;
        return isSet(singles_, first) ||
               (position + 1 < text.size() &&
                isSet(pairs_, pairIndex(first, static_cast<unsigned char>(text[position + 1]))));
    }

#if defined(ZARVEL_KEYWORD_STARTS_VECTORS)
    // Steps over blocks of sixteen positions (with the character after each) that hold no
    // start; returns the first candidate found, or the position where the blocks end.
    std::size_t nextInBlocks(std::string_view text, std::size_t from) const {
        const char* data = text.data();
        for (; from + 17 <= text.size(); from += 16) {
            const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
            const __m128i seconds = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from + 1));
            __m128i found = _mm_setzero_si128();
            for (std::size_t n = 0; n < startCount_; ++n) {
                const __m128i second =
                    _mm_or_si128(_mm_cmpeq_epi8(seconds, secondVectors_[n]), secondMasks_[n]);
                found = _mm_or_si128(found, _mm_and_si128(_mm_cmpeq_epi8(firsts, firstVectors_[n]), second));
            }
            const int mask = _mm_movemask_epi8(found);
            if (mask != 0)
                return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
        return from;
    }
#endif

    static unsigned pairIndex(unsigned char first, unsigned char second) {
        return ((unsigned(first) << 5) ^ second) & (pairBits - 1);
    }
    static void setBit(std::uint64_t* bits, unsigned index) {
        bits[index >> 6] |= std::uint64_t(1) << (index & 63);
    }
    static bool isSet(const std::uint64_t* bits, unsigned index) {
        return bits[index >> 6] >> (index & 63) & 1;
    }

    // The first characters of all keywords, the one-character keywords, and the first two
    // characters of the longer ones folded into a table.
    std::uint64_t firstCharacters_[4] = {};
    std::uint64_t singles_[4] = {};
    std::uint64_t pairs_[pairBits / 64] = {};
    // The distinct starts for the vector steps; beyond maxStarts only counted.
    std::size_t startCount_ = 0;
    unsigned char firsts_[maxStarts] = {};
    unsigned char seconds_[maxStarts] = {};
    bool lengthOne_[maxStarts] = {};
#if defined(ZARVEL_KEYWORD_STARTS_VECTORS)
    __m128i firstVectors_[maxStarts] = {};
    __m128i secondVectors_[maxStarts] = {};
    __m128i secondMasks_[maxStarts] = {};
#endif
};

} // namespace Zarvel
