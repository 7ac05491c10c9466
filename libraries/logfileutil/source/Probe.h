#pragma once
// A scanning cursor over one text.
//
// The probe looks at its text through segments: a segment is a stretch of the text with
// one current match in it (mark, relative to the segment start, and size). When a scan
// has found something and the caller goes on, Probe::nextScan splits off a new segment
// right after the match; the segments of one text form a doubly linked ring behind an
// empty sentinel, so the ring is the history of the matches found so far and the caller
// can step back and forth through it.
//
// A `Probe` value is a handle holding a copy of one stored segment. Operations that
// change the match write it back into the stored segment; operations that move re-copy
// the segment moved to. Rings and their texts belong to a process-wide registry and live
// until Probe::clearRegistry, after which every handle into them is dead.

#include "Exception.h"
#include "KeywordStarts.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zarvel {

class Probe {
public:
    ZARVEL_ERROR_CLASS(Probe_OutOfMemory);
    ZARVEL_ERROR_CLASS(Probe_ProbeIsVoid);
    ZARVEL_ERROR_CLASS(Probe_NoMoreProbe);
    ZARVEL_ERROR_CLASS(Probe_NextScanNotReady);

    // As a position: the end of the segment.
    static const std::size_t npos;

    // Keyword hits: position relative to the segment start, and the keyword; hits at one
    // position keep the order in which they were inserted.
    using Hits = std::multimap<std::size_t, std::string>;

    // A void handle.
    Probe();
    Probe(const Probe& other) = default;
    Probe& operator=(const Probe& other) = default;
    // Frees nothing: segments belong to their ring.
    virtual ~Probe();

    // Registers a new ring over a copy of the text and returns a handle on its one
    // segment (start 0, end the length, no match); a void handle for an empty text.
    static Probe create(std::string_view text);
    // Frees every registered ring, its text and its segments, and empties the registry.
    static void clearRegistry();

    bool isVoid() const { return text_ == nullptr; }
    std::size_t getStart() const { return start_; }
    std::size_t getEnd() const { return end_; }
    std::size_t getMark() const { return mark_; }
    std::size_t getSize() const { return size_; }
    // The match sits at the end of the segment (start + mark = end).
    bool isAtEnd() const { return start_ + mark_ == end_; }

    // The segment's text, the text before the match, and the match.
    std::string getText() const;
    std::string getPrefix() const;
    std::string getMatch() const;
    // getText, getPrefix and getMatch without the copy: valid while the ring lives.
    std::string_view textView() const {
        return isVoid() ? std::string_view() : std::string_view(text_->data() + start_, end_ - start_);
    }
    std::string_view prefixView() const {
        return isVoid() ? std::string_view() : std::string_view(text_->data() + start_, mark_);
    }
    std::string_view matchView() const {
        if (isVoid() || size_ == 0 || start_ + mark_ >= end_)
            return std::string_view();
        return std::string_view(text_->data() + start_ + mark_, std::min(size_, end_ - start_ - mark_));
    }
    // A handle on the following segment; void when there is none or this one is void.
    Probe nextSegment() const;
    // nextSegment().getPrefix() without the copies: valid while the ring lives.
    std::string_view nextPrefixView() const {
        if (isVoid() || stored_->next_->isVoid())
            return std::string_view();
        const Probe& following = *stored_->next_;
        return std::string_view(following.text_->data() + following.start_, following.mark_);
    }
    // Takes over the other handle's segment and match.
    void copyState(const Probe& other);

    // One step forward: a match of size 1 moves on by one (never beyond the segment end);
    // the size becomes 1. Returns 1.
    int scan() {
        requireText(scanVoidTemplate);
        if (size_ == 1 && mark_ < end_ - start_)
            ++mark_;
        size_ = 1;
        writeBack();
        return 1;
    }
    // One step back: the mark moves back by one with size 1; at mark 0 the size becomes 0.
    // Returns the new size.
    std::size_t rscan() {
        requireText("@probe.rscan.probe-is-void{Cannot do operation on this void Probe!}");
        if (mark_ > 0) {
            --mark_;
            size_ = 1;
        } else {
            size_ = 0;
        }
        writeBack();
        return size_;
    }
    // Moves the mark on by `count` characters (npos: to the segment end) with size 0.
    std::size_t scan(std::size_t count);
    // Sets the match (position npos: the segment end with size 0) and writes it back.
    // Returns the size.
    std::size_t setMatch(std::size_t position, std::size_t length) {
        if (position == npos) {
            mark_ = end_ - start_;
            size_ = 0;
        } else {
            mark_ = position;
            size_ = length;
        }
        writeBack();
        return size_;
    }
    // Keyword scans: the match becomes a keyword found from the current mark on (see
    // Probe.cpp); wrap lets the scan go on from the segment start. Returns the size of the
    // match, 0 when nothing was found (the match then sits at the segment end).
    std::size_t scan(const std::vector<std::string>& keywords, bool wrap);
    // Every character of the C string is a one-character keyword, in the string's order.
    std::size_t scan(const char* characterSet, bool wrap);
    std::size_t scan(const std::string& keyword, bool wrap);
    // The scans of a list and of a character set with the starts of the same keywords
    // worked out before (see KeywordStarts), for lists that are scanned many times.
    std::size_t scan(const std::vector<std::string>& keywords, const KeywordStarts& starts, bool wrap);
    std::size_t scan(const char* characterSet, const KeywordStarts& starts, bool wrap);
    std::size_t scan(char character, bool wrap);
    // Searches the segment text with the expression and places the match on the matched
    // characters, found by a keyword scan from the current mark. Returns the size.
    std::size_t regexScan(const boost::regex& expression);
    // regexScan with a search of the caller's own: `find` gets the segment text and gives
    // the position and length of the match it finds there (false: none).
    using Finder = bool (*)(std::string_view text, std::size_t& position, std::size_t& length);
    std::size_t findScan(Finder find);

    // Move to the following (preceding) segment; Probe_NoMoreProbe at the end of the ring.
    Probe& next();
    Probe& prev();
    // next and prev for callers that expect the end: false at the end of the ring, where the
    // handle stays unchanged. Probe_ProbeIsVoid on a void handle, as next and prev.
    bool tryNext() {
        requireText("@probe.next.probe-is-void{Cannot do operation on this void Probe!}");
        const Probe* following = stored_->next_;
        if (following->isVoid())
            return false;
        takeSegment(following);
        return true;
    }
    bool tryPrev();
    // Splits off a new segment after the match, discarding every later segment, and moves
    // to it. Probe_NextScanNotReady while the match has not moved (mark and size 0).
    Probe& nextScan();
    // Splits off a new segment from `start` (a position in the whole text, not before this
    // segment's match) to this segment's end, discarding every later segment, with the
    // match set as setMatch sets it; the handle stays on this segment. What nextScan, scans
    // on the new segment and a move back would leave, in one step.
    void appendSegment(std::size_t start, std::size_t position, std::size_t length);
    // Deletes the stored segment; the handle moves to the following (preceding) segment,
    // or becomes void when there is none.
    Probe& forceErase();
    Probe& rforceErase();
    // rforceErase unless this is the first segment, which stays.
    Probe& rerase();

    // The first occurrence at or after `offset` of each keyword in the segment text.
    Hits findKeywords(const std::vector<std::string>& keywords, std::size_t offset) const;
    // The hit to take among those at the smallest position, or hits.end().
    Hits::const_iterator pickHit(const Hits& hits) const;
    std::size_t scanKeywords(const std::vector<std::string>& keywords, std::size_t offset, bool wrap);

private:
    class Ring;
    class Registry;

    // The rings of the process, cleared by Probe::clearRegistry and freed at exit. Asked at
    // every segment made: after the first call only a plain pointer is read.
    static Registry& registry();
    static Registry& makeRegistry();
    static Registry* registryMade_;

    // A stored segment over the ring's text.
    static Probe* newSegment(const std::string* text, std::size_t start, std::size_t end);
    // Gives a segment that left its ring back for reuse.
    static void deleteSegment(Probe* segment);
    // Throws Probe_ProbeIsVoid with the operation's message template when void.
    void requireText(const char* messageTemplate) const {
        if (isVoid())
            throwVoid(messageTemplate);
    }
    [[noreturn]] static void throwVoid(const char* messageTemplate);
    // The message template of the scans on a void handle.
    static const char* const scanVoidTemplate;
    std::string_view segmentText() const;
    // scanKeywords for keywords given by a count and the n-th keyword.
    template <typename Keyword>
    // `known`: the starts of the same keywords worked out before, or null.
    std::size_t scanKeywordsOf(std::size_t count, Keyword keyword, std::size_t offset, bool wrap,
                               const KeywordStarts* known = nullptr);
    // Whether the word stands in the text at the position: the first character is looked
    // at before the rest is compared.
    static bool startsAt(std::string_view text, std::size_t position, std::string_view word) {
        if (word.empty())
            return position <= text.size();
        return position < text.size() && text[position] == word[0] && text.size() - position >= word.size() &&
               std::char_traits<char>::compare(text.data() + position + 1, word.data() + 1,
                                               word.size() - 1) == 0;
    }
    // The keyword scan of a found text from the current mark, with wrapping, that places
    // the match of regexScan and findScan.
    std::size_t placeFound(std::string_view found);
    // Copies the match into the stored segment.
    void writeBack() {
        if (stored_ == nullptr || stored_ == this)
            return;
        stored_->start_ = start_;
        stored_->end_ = end_;
        stored_->mark_ = mark_;
        stored_->size_ = size_;
    }
    // Becomes a copy of the segment, or void for the sentinel.
    void takeSegment(const Probe* segment) {
        if (segment == nullptr || segment->isVoid())
            *this = Probe();
        else
            *this = *segment;
    }
    // Unlinks and deletes the stored segment; returns its neighbours.
    void unlinkStored(Probe*& before, Probe*& after);

    // The ring's text; null for a void handle and for a ring's sentinel.
    const std::string* text_;
    std::size_t start_;
    std::size_t end_;
    std::size_t mark_;
    std::size_t size_;
    Probe* next_;
    Probe* prev_;
    // The stored segment this handle copies (itself in a stored segment).
    Probe* stored_;
};

} // namespace Zarvel
