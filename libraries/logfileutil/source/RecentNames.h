#pragma once
// A small table in front of a dictionary of names: the names found lately with their
// numbers, placed by a mix of a name's length and end bytes. A converter uses a few dozen
// names over and over, so nearly every look-up ends here, without hashing the name whole
// and, for a name of up to 32 bytes, without a call to compare its bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace Zarvel {

// Whether the `size` bytes at `a` and `b` are the same: a name of up to 32 bytes in a few
// word loads (overlapping ones when its length is no multiple of the word).
inline bool sameBytes(const char* a, const char* b, std::size_t size) {
    const auto word = [](const char* at) {
        std::uint64_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    };
    const auto half = [](const char* at) {
        std::uint32_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    };
    if (size > 32)
        return std::memcmp(a, b, size) == 0;
    if (size > 16) {
        return word(a) == word(b) && word(a + 8) == word(b + 8) &&
               word(a + size - 16) == word(b + size - 16) && word(a + size - 8) == word(b + size - 8);
    }
    if (size >= 8)
        return word(a) == word(b) && word(a + size - 8) == word(b + size - 8);
    if (size >= 4)
        return half(a) == half(b) && half(a + size - 4) == half(b + size - 4);
    if (size == 0)
        return true;
    return a[0] == b[0] && a[size / 2] == b[size / 2] && a[size - 1] == b[size - 1];
}

// 2^PairBits places of two names each, the newer first, so that two names of one place used
// in turn both stay. The table holds no text: each name it remembers must stay where it is
// until the table is cleared.
template <unsigned PairBits> class RecentNames {
public:
    struct Entry {
        const char* text;
        std::size_t size;
        std::uint32_t id;
    };

    RecentNames() { clear(); }

    // The two places of the name, where it is looked for and then remembered: the high bits
    // of its length and end bytes multiplied by an odd constant, which spreads names that
    // differ in one byte only (such as "0" to "9").
    Entry* pairOf(std::string_view name) {
        std::uint32_t mix = static_cast<std::uint32_t>(name.size()) << 16;
        if (!name.empty())
            mix ^= (static_cast<std::uint32_t>(static_cast<unsigned char>(name.front())) << 8) ^
                   static_cast<unsigned char>(name.back());
        return entries_ + 2 * ((mix * 0x9e3779b1u) >> (32 - pairBits));
    }
    static bool find(const Entry* pair, std::string_view name, std::uint32_t& id) {
        for (int way = 0; way < 2; ++way) {
            if (pair[way].size == name.size() && sameBytes(pair[way].text, name.data(), name.size())) {
                id = pair[way].id;
                return true;
            }
        }
        return false;
    }
    // `stored` is the name as it is kept by the dictionary.
    static void remember(Entry* pair, std::string_view stored, std::uint32_t id) {
        pair[1] = pair[0];
        pair[0] = Entry{stored.data(), stored.size(), id};
    }
    void clear() {
        // No name is that long: an empty place matches nothing.
        for (Entry& entry : entries_)
            entry = Entry{nullptr, noSize, 0};
    }

private:
    static constexpr unsigned pairBits = PairBits;
    static constexpr std::size_t noSize = ~std::size_t(0);
    Entry entries_[2 << PairBits];
};

} // namespace Zarvel
