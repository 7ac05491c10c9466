/*
 * Stores each distinct text once per width and lets string objects share it by index. A
 * PooledString holds a width flag, an index and a length; assigning interns the text, copying adds
 * a reference, and releasing gives one back, with the last one freeing the text and its index.
 * Every index held must therefore be matched by exactly one counted reference, and the width flag
 * must name the pool it came from.
 */
#include "PooledString.h"

#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace ZarvelCorelib {

namespace {

// One pool of texts of one width: entries with their reference counts, a map from text
// to entry index, and the indices freed for reuse (oldest first).
template <typename Text> struct Pool {
    struct Entry {
        // Owned by the entry; null while the index waits for reuse.
        Text* text = nullptr;
        unsigned count = 0;
    };
    std::vector<Entry> entries;
    std::map<Text, unsigned> byText;
    std::deque<unsigned> freeIndices;

    // Interning "ab" twice gives the same index with a count of 2. The caller owns one reference
    // and must release it.
    unsigned intern(const Text& text) {
        auto found = byText.find(text);
        if (found != byText.end()) {
            ++entries[found->second].count;
            return found->second;
        }
        unsigned index;
        if (!freeIndices.empty()) {
            index = freeIndices.front();
            freeIndices.pop_front();
        } else {
            index = static_cast<unsigned>(entries.size());
            entries.emplace_back();
        }
        // Allocated separately, so references handed out by getText() stay valid when the entries
        // vector grows and moves its elements.
        entries[index].text = new Text(text);
        entries[index].count = 1;
        byText.emplace(text, index);
        return index;
    }

    void addReference(unsigned index) { ++entries[index].count; }

    void release(unsigned index) {
        Entry& entry = entries[index];
        if (--entry.count > 0)
            return;
        // The map is searched by the entry's own text, so this must come before the delete.
        byText.erase(*entry.text);
        delete entry.text;
        entry.text = nullptr;
        freeIndices.push_back(index);
    }
};

// The pools live for the whole process: pooled strings in static objects may be released
// during exit, after any static pool would already be gone.
Pool<std::string>& narrowPool() {
    static Pool<std::string>* pool = new Pool<std::string>();
    return *pool;
}

Pool<std::u16string>& widePool() {
    static Pool<std::u16string>* pool = new Pool<std::u16string>();
    return *pool;
}

// The getters return references, so the empty answer needs an object that outlives the call.
const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

const std::u16string& emptyTextW() {
    static const std::u16string empty;
    return empty;
}

} // namespace

PooledString::PooledString(const PooledString& other)
    : wide_(other.wide_), index_(other.index_), length_(other.length_) {
    // An unset string holds no reference, so there is nothing to count.
    if (!isSet())
        return;
    if (wide_)
        widePool().addReference(index_);
    else
        narrowPool().addReference(index_);
}

PooledString& PooledString::operator=(const PooledString& other) {
    if (this != &other) {
        // The new reference is taken before the old one is released. If both strings share an
        // index with count 2, it goes to 3 and back to 2, and the text is never freed in between.
        // After the swaps the copy is unset and its destructor gives nothing back.
        PooledString copy(other);
        release();
        std::swap(wide_, copy.wide_);
        std::swap(index_, copy.index_);
        std::swap(length_, copy.length_);
    }
    return *this;
}

PooledString::PooledString(PooledString&& other) noexcept
    : wide_(other.wide_), index_(other.index_), length_(other.length_) {
    // The reference changes hands without touching the count; the source must become unset or it
    // would release the same reference again.
    other.wide_ = false;
    other.index_ = unset;
    other.length_ = 0;
}

PooledString& PooledString::operator=(PooledString&& other) noexcept {
    if (this != &other) {
        // Leaves this string unset, and the swaps pass that state to the source.
        release();
        std::swap(wide_, other.wide_);
        std::swap(index_, other.index_);
        std::swap(length_, other.length_);
    }
    return *this;
}

PooledString::~PooledString() {
    release();
}

void PooledString::assign(const std::string& text) {
    // The text may be this string's own pooled text, which releasing can delete: keep a copy.
    const std::string kept = text;
    release();
    wide_ = false;
    // An empty text is pooled like any other, so the string is set with length 0.
    length_ = kept.size();
    index_ = narrowPool().intern(kept);
}

void PooledString::assign(const std::u16string& text) {
    const std::u16string kept = text;
    release();
    wide_ = true;
    // Counts char16_t units, so a surrogate pair counts as 2.
    length_ = kept.size();
    index_ = widePool().intern(kept);
}

void PooledString::release() {
    if (!isSet())
        return;
    if (wide_)
        widePool().release(index_);
    else
        narrowPool().release(index_);
    // The reset makes a second release do nothing, which the assignments and the destructor rely
    // on.
    wide_ = false;
    index_ = unset;
    length_ = 0;
}

const std::string& PooledString::getText() const {
    // A wide string gives empty text here; nothing is converted. The returned pooled text lasts
    // only while some string still holds a reference to it.
    if (!isSet() || wide_)
        return emptyText();
    return *narrowPool().entries[index_].text;
}

const std::u16string& PooledString::getTextW() const {
    if (!isSet() || !wide_)
        return emptyTextW();
    return *widePool().entries[index_].text;
}

unsigned PooledString::referenceCount() const {
    if (!isSet())
        return 0;
    // Counts the holders of this text in this width only.
    return wide_ ? widePool().entries[index_].count : narrowPool().entries[index_].count;
}

} // namespace ZarvelCorelib
