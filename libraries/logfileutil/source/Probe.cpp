/*
 * Splits a text into segments and searches inside them. Registry holds the text and its segments;
 * a Probe handle is a copy of one segment's state whose stored_ leads back to the registered
 * segment. The segments of a text form a ring closed by a void sentinel, so walking off either end
 * meets a void Probe, not a null pointer. A scan sets mark_ and size_, the place and length of the
 * match counted from start_; nextScan then opens a segment behind that match, and next, prev and
 * the erase methods move along the ring. The keyword, character and regex scans meet in
 * scanKeywordsOf, which remembers the current match so that repeated calls advance.
 */
#include "Probe.h"
#include "ProbeRegistry.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

namespace Zarvel {

// The message template of the scans on a void handle, defined here once for the scans in
// this file and those that the header defines inline, which every parser step calls
// without a call into this file.
const char* const Probe::scanVoidTemplate =
    "@probe.scan.probe-is-void{Cannot do operation on this void Probe!}";

Probe::Registry& Probe::registry() {
    // Registry::get, for the steps that do not make segments.
    return Registry::get();
}

// PollParserApp calls this before it parses each source file, so one file's segments are not
// carried into the next.
void Probe::clearRegistry() {
    registry().clear();
}

const std::size_t Probe::npos = static_cast<std::size_t>(-1);

// A default handle has neither text nor stored segment; create returns such a handle for empty
// text.
Probe::Probe()
    : text_(nullptr), start_(0), end_(0), mark_(0), size_(0), next_(nullptr), prev_(nullptr),
      stored_(nullptr) {}

// A handle does not own its segment: ending one leaves the ring as it is, and segments go through
// deleteSegment or the registry.
Probe::~Probe() = default;

// Adds a segment behind the current one with its match already set, but leaves the handle where it
// is, unlike nextScan. The position counts from the new segment's start, not from the start of the
// text.
void Probe::appendSegment(std::size_t start, std::size_t position, std::size_t length) {
    requireText("@probe.next-scan.probe-is-void{Cannot do operation on this void Probe!}");
    Probe* segment = Registry::segment(text_, start, end_);
    Probe* current = stored_;
    Registry::linkAfter(current, segment);
    segment->setMatch(position, length);
    // Returns to the segment that was current on entry, so a series of calls inserts each new
    // segment directly behind it, ahead of those added earlier.
    takeSegment(current);
}

Probe::Registry* Probe::registryMade_ = nullptr;
// The registry is built at the first call and lives until the program ends; registryMade_ keeps
// its address.
Probe::Registry& Probe::makeRegistry() {
    static Registry instance;
    registryMade_ = &instance;
    return instance;
}

std::string Probe::getText() const {
    return isVoid() ? std::string() : text_->substr(start_, end_ - start_);
}

// The text goes into a new ring, and segments refer to it by offsets instead of holding pieces of
// it. The first segment spans the whole text.
Probe Probe::create(std::string_view text) {
    if (text.empty())
        return Probe();
    try {
        Ring& ring = Registry::get().newRing(text);
        Probe* segment = Registry::segment(&ring.text, 0, text.size());
        // With a single segment the sentinel is both neighbours, so linking and unlinking need no
        // special case for the first or last segment.
        segment->next_ = &ring.sentinel;
        segment->prev_ = &ring.sentinel;
        ring.sentinel.next_ = segment;
        ring.sentinel.prev_ = segment;
        return *segment;
    } catch (const std::bad_alloc&) {
        ZARVEL_THROW(Probe_OutOfMemory, ZarvelCorelib::outOfMemoryTemplate);
    }
}

// stored_ points to the segment itself, so that a handle copied from it can find the registered
// segment again. The text is referred to, not copied, and must outlive the segment.
Probe* Probe::newSegment(const std::string* text, std::size_t start, std::size_t end) {
    try {
        Probe* segment = registry().newSegment();
        segment->text_ = text;
        segment->start_ = start;
        segment->end_ = end;
        segment->stored_ = segment;
        return segment;
    } catch (const std::bad_alloc&) {
        ZARVEL_THROW(Probe_OutOfMemory, ZarvelCorelib::outOfMemoryTemplate);
    }
}

void Probe::deleteSegment(Probe* segment) {
    registry().deleteSegment(segment);
}

void Probe::throwVoid(const char* messageTemplate) {
    // Reached from requireText for a void handle only.
    ZARVEL_THROW(Probe_ProbeIsVoid, messageTemplate);
}

// The part of the segment before the mark, which after a match is the text in front of it.
std::string Probe::getPrefix() const {
    return isVoid() ? std::string() : text_->substr(start_, mark_);
}

std::string Probe::getMatch() const {
    if (isVoid() || size_ == 0 || start_ + mark_ >= end_)
        return std::string();
    // The match is cut at the segment's end: with start_ 10, end_ 20, mark_ 7 and size_ 5, just 3
    // characters are returned.
    return text_->substr(start_ + mark_, std::min(size_, end_ - start_ - mark_));
}

// Looks ahead without moving this handle. Behind the last segment stands the sentinel, whose state
// is taken like any other.
Probe Probe::nextSegment() const {
    Probe following;
    if (!isVoid())
        following.takeSegment(stored_->next_);
    return following;
}

void Probe::copyState(const Probe& other) {
    *this = other;
}

// Erases the current segment and steps back, but leaves the first segment of the ring in place,
// since the handle would otherwise land on the sentinel. rforceErase makes no such exception.
Probe& Probe::rerase() {
    requireText("@probe.rerase.probe-is-void{Cannot do operation on this void Probe!}");
    if (!stored_->prev_->isVoid())
        rforceErase();
    return *this;
}

// Each character of the set is a keyword of length 1, in the order of the set. The starts must
// have been built for this same set, because their find reports an index into it.
std::size_t Probe::scan(const char* characterSet, const KeywordStarts& starts, bool wrap) {
    requireText(scanVoidTemplate);
    const std::size_t count = std::char_traits<char>::length(characterSet);
    return scanKeywordsOf(
        count, [characterSet](std::size_t n) { return std::string_view(characterSet + n, 1); }, mark_, wrap,
        &starts);
}

// Erases the segment and moves to the following one; after the last segment that is the sentinel.
// Other handles on the erased segment still point to it through stored_ and must not be used to
// move on.
Probe& Probe::forceErase() {
    requireText("@probe.force-erase.probe-is-void{Cannot do operation on this void Probe!}");
    Probe* before = nullptr;
    Probe* after = nullptr;
    unlinkStored(before, after);
    takeSegment(after);
    return *this;
}

Probe& Probe::rforceErase() {
    requireText("@probe.rforce-erase.probe-is-void{Cannot do operation on this void Probe!}");
    Probe* before = nullptr;
    Probe* after = nullptr;
    unlinkStored(before, after);
    takeSegment(before);
    return *this;
}

// Moves the mark on by a number of characters, counted from the mark and not from the match's end,
// and leaves an empty match there. In a segment of 10 with the mark at 4, a count of 5 gives mark
// 9, while 6 reaches the end and counts as no match.
std::size_t Probe::scan(std::size_t count) {
    requireText(scanVoidTemplate);
    const std::size_t left = end_ - start_ - mark_;
    return setMatch(count >= left ? npos : mark_ + count, 0);
}

std::size_t Probe::scan(const std::vector<std::string>& keywords, bool wrap) {
    requireText(scanVoidTemplate);
    // No keyword in the segment at all ends in the same no-match as a search that finds
    // nothing from the mark, with or without wrapping.
    return scanKeywords(keywords, mark_, wrap);
}

std::size_t Probe::scan(const char* characterSet, bool wrap) {
    requireText(scanVoidTemplate);
    const std::size_t count = std::char_traits<char>::length(characterSet);
    return scanKeywordsOf(
        count, [characterSet](std::size_t n) { return std::string_view(characterSet + n, 1); }, mark_, wrap);
}

std::size_t Probe::scan(const std::string& keyword, bool wrap) {
    requireText(scanVoidTemplate);
    return scanKeywordsOf(
        1, [&keyword](std::size_t) { return std::string_view(keyword); }, mark_, wrap);
}

std::size_t Probe::scan(char character, bool wrap) {
    requireText(scanVoidTemplate);
    return scanKeywordsOf(
        1, [&character](std::size_t) { return std::string_view(&character, 1); }, mark_, wrap);
}

// A view into the ring's text, made without copying. It dereferences text_, so callers check for a
// void handle first.
std::string_view Probe::segmentText() const {
    return std::string_view(text_->data() + start_, end_ - start_);
}

// Records for each keyword its first place at or after the offset. Searching the view keeps a hit
// from reaching past the segment's end and makes positions relative to its start.
Probe::Hits Probe::findKeywords(const std::vector<std::string>& keywords, std::size_t offset) const {
    Hits hits;
    if (isVoid())
        return hits;
    const std::string_view segment(text_->data() + start_, end_ - start_);
    for (const std::string& keyword : keywords) {
        const std::size_t position = segment.find(keyword, offset);
        if (position != std::string_view::npos)
            hits.emplace(position, keyword);
    }
    return hits;
}

// Looks at the nearest position alone and returns the end when its keywords were all taken before,
// even if hits farther on exist.
Probe::Hits::const_iterator Probe::pickHit(const Hits& hits) const {
    if (hits.empty() || hits.begin()->first == npos)
        return hits.end();
    const auto range = hits.equal_range(hits.begin()->first);
    for (auto hit = range.first; hit != range.second; ++hit) {
        // A hit no longer than the current match and not beyond it was taken before.
        const bool takenBefore = size_ >= hit->second.size() && mark_ >= hit->first;
        // With "<" matched at 4, a further scan passes over "<" there (1 >= 1 and 4 >= 4) but
        // still takes "<=", which is longer than the current match.
        if (!takenBefore)
            return hit;
    }
    return hits.end();
}

std::size_t Probe::scanKeywords(const std::vector<std::string>& keywords, std::size_t offset, bool wrap) {
    return scanKeywordsOf(
        keywords.size(), [&keywords](std::size_t n) { return std::string_view(keywords[n]); }, offset, wrap);
}

// The hits of findKeywords, taken as pickHit takes them, without building the hit list: among the
// keywords nearest to the offset, the first in keyword order not taken before, else on from there.
template <typename Keyword>
std::size_t Probe::scanKeywordsOf(std::size_t count, Keyword keyword, std::size_t offset, bool wrap,
                                  const KeywordStarts* known) {
    const std::string_view segment = segmentText();
    // Several non-empty keywords: one pass that looks closer only where a keyword begins.
    std::uint64_t firstCharacters[4] = {0, 0, 0, 0};
    // An empty keyword has no first character to look for, so its presence turns the single pass
    // off and the plain find below is used.
    bool onePass = count > 1 && known == nullptr;
    for (std::size_t n = 0; onePass && n < count; ++n) {
        const unsigned char first = keyword(n).empty() ? 0 : static_cast<unsigned char>(keyword(n)[0]);
        // The four words form a set of 256 bits, one for each byte value: the upper two bits
        // choose the word, the lower six the bit. For 'a' (97) that is word 1, bit 33.
        firstCharacters[first >> 6] |= std::uint64_t(1) << (first & 63);
        onePass = !keyword(n).empty();
    }
    std::size_t found = count; // the first keyword standing where known->find stops, else count
    const auto nearest = [&](std::size_t from) {
        if (known != nullptr)
            return known->find(segment, from, count, keyword, found);
        if (onePass) {
            for (std::size_t position = from; position < segment.size(); ++position) {
                const unsigned char c = static_cast<unsigned char>(segment[position]);
                for (std::size_t n = 0; n < count && (firstCharacters[c >> 6] >> (c & 63) & 1); ++n) {
                    if (startsAt(segment, position, keyword(n)))
                        return position;
                }
            }
            return std::string_view::npos;
        }
        std::size_t position = std::string_view::npos;
        for (std::size_t n = 0; n < count; ++n)
            position = std::min(position, segment.find(keyword(n), from));
        return position;
    };
    // Goes on one character past a position whose keywords were all taken. In "a;b;" with ";"
    // matched at 1, position 1 is passed over, the search resumes at 2 and the match becomes 3.
    for (std::size_t position; (position = nearest(offset)) != std::string_view::npos;
         offset = position + 1) {
        // When known->find named a keyword, those before it do not stand here and it needs no
        // second comparison; otherwise the loop tests them from the first.
        for (std::size_t n = found < count ? found : 0; n < count; ++n) {
            const std::string_view word = keyword(n);
            if (n != found && !startsAt(segment, position, word))
                continue;
            // A hit no longer than the current match and not beyond it was taken before.
            const bool takenBefore = size_ >= word.size() && mark_ >= position;
            if (!takenBefore)
                return setMatch(position, word.size());
        }
    }
    // The wrapped search starts at the segment's beginning and does not ask whether a hit was
    // taken before, so a keyword that occurs once is matched again at the same place.
    if (wrap) {
        const std::size_t position = nearest(0);
        if (position != std::string_view::npos) {
            for (std::size_t n = found < count ? found : 0; n < count; ++n) {
                if (n == found || startsAt(segment, position, keyword(n)))
                    return setMatch(position, keyword(n).size());
            }
        }
    }
    return setMatch(npos, 0);
}

// The expression is searched from the segment's start, not from the mark; it just supplies the
// text that placeFound then looks for. In "x12 y12" with "12" matched at 1, a search for digits
// finds the first "12" again, and placeFound moves the match to 5.
std::size_t Probe::regexScan(const boost::regex& expression) {
    requireText("@probe.reegx-scan.probe-is-void{Cannot do operation on this void Probe!}");
    boost::match_results<std::string::const_iterator> found;
    const auto begin = text_->begin() + static_cast<std::ptrdiff_t>(start_);
    const auto end = text_->begin() + static_cast<std::ptrdiff_t>(end_);
    if (boost::regex_search(begin, end, found, expression))
        return placeFound(std::string_view(text_->data() + (found[0].first - text_->begin()),
                                           static_cast<std::size_t>(found.length(0))));
    return setMatch(npos, 0);
}

// Works like regexScan with a function in place of the expression; the position it reports counts
// from the segment's start.
std::size_t Probe::findScan(Finder find) {
    requireText("@probe.reegx-scan.probe-is-void{Cannot do operation on this void Probe!}");
    const std::string_view segment = segmentText();
    std::size_t position = 0;
    std::size_t length = 0;
    if (find(segment, position, length))
        return placeFound(segment.substr(position, length));
    return setMatch(npos, 0);
}

// Searches for the found text literally from the mark on, wrapping to the start. The match may
// therefore be another occurrence than the one found.
std::size_t Probe::placeFound(std::string_view found) {
    return scanKeywordsOf(
        1, [found](std::size_t) { return found; }, mark_, true);
}

Probe& Probe::next() {
    if (!tryNext())
        ZARVEL_THROW(Probe_NoMoreProbe, "@probe.next.no-more-probe{No more probe available!}");
    return *this;
}

// The neighbours are read before the segment is deleted. Afterwards stored_ still points to the
// deleted segment, so the caller must take one of the two neighbours at once.
void Probe::unlinkStored(Probe*& before, Probe*& after) {
    Probe* current = stored_;
    before = current->prev_;
    after = current->next_;
    before->next_ = after;
    after->prev_ = before;
    deleteSegment(current);
}

Probe& Probe::prev() {
    if (!tryPrev())
        ZARVEL_THROW(Probe_NoMoreProbe, "@probe.prev.no-more-probe{No more probe available!}");
    return *this;
}

// On the first segment the preceding entry is the void sentinel: the result is false and the
// handle stays put. prev turns that into an exception.
bool Probe::tryPrev() {
    requireText("@probe.prev.probe-is-void{Cannot do operation on this void Probe!}");
    const Probe* preceding = stored_->prev_;
    if (preceding->isVoid())
        return false;
    takeSegment(preceding);
    return true;
}

Probe& Probe::nextScan() {
    requireText("@probe.next-scan.probe-is-void{Cannot do operation on this void Probe!}");
    // With mark and size both zero the new segment would cover the same range as the current one,
    // and a loop over nextScan would make no progress.
    if (mark_ == 0 && size_ == 0)
        ZARVEL_THROW(Probe_NextScanNotReady,
                     "@probe.next-scan.next-scan-not-ready{Probe is not ready to make a new scan. (start=%, "
                     "end=%, mark=%, size=%}",
                     start_, end_, mark_, size_);
    // The new segment begins right behind the match: start_ 10, mark_ 5 and size_ 2 give 17. A
    // match that reaches the end leaves an empty segment, since the start is held at end_.
    Probe* segment = Registry::segment(text_, std::min(start_ + mark_ + size_, end_), end_);
    Registry::linkAfter(stored_, segment);
    takeSegment(segment);
    return *this;
}

std::size_t Probe::scan(const std::vector<std::string>& keywords, const KeywordStarts& starts, bool wrap) {
    requireText(scanVoidTemplate);
    if (size_ == 0) {
        // With no match taken before, the first keyword at the nearest position is the match;
        // wrapping looks once more from the segment start and takes the first found there.
        const auto keyword = [&keywords](std::size_t n) { return std::string_view(keywords[n]); };
        std::size_t first = 0;
        // The index put into first selects the keyword whose length becomes the match size, so
        // starts and keywords must belong together.
        std::size_t position = starts.find(segmentText(), mark_, keywords.size(), keyword, first);
        // With the mark at 0 the first search has already covered the whole segment, so a second
        // one could find nothing new.
        if (position == std::string_view::npos && wrap && mark_ > 0)
            position = starts.find(segmentText(), 0, keywords.size(), keyword, first);
        return position == std::string_view::npos ? setMatch(npos, 0)
                                                  : setMatch(position, keywords[first].size());
    }
    return scanKeywordsOf(
        keywords.size(), [&keywords](std::size_t n) { return std::string_view(keywords[n]); }, mark_, wrap,
        &starts);
}

} // namespace Zarvel
