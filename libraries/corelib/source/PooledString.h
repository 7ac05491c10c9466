#pragma once
// Narrow or wide text held as an index into a process-wide reference-counted pool:
// equal texts share one pool entry.

#include <cstddef>
#include <string>

namespace ZarvelCorelib {

class PooledString {
public:
    static constexpr unsigned unset = ~0u;

    PooledString() = default;
    // A copy shares the entry and holds its own reference.
    PooledString(const PooledString& other);
    PooledString& operator=(const PooledString& other);
    PooledString(PooledString&& other) noexcept;
    PooledString& operator=(PooledString&& other) noexcept;
    ~PooledString();

    // Interns the text (releasing what was held before).
    void assign(const std::string& text);
    void assign(const std::u16string& text);
    // Drops the reference; the string is unset afterwards.
    void release();

    // The pooled text when set and of that width, else an empty text.
    const std::string& getText() const;
    const std::u16string& getTextW() const;

    bool isSet() const { return index_ != unset; }
    bool isWide() const { return wide_; }
    unsigned getIndex() const { return index_; }
    std::size_t length() const { return length_; }
    // The number of strings sharing this string's pool entry (0 when unset).
    unsigned referenceCount() const;

private:
    bool wide_ = false;
    unsigned index_ = unset;
    std::size_t length_ = 0;
};

} // namespace ZarvelCorelib
