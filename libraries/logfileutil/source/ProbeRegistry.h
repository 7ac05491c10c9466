#pragma once
// The storage behind Probe (used by Probe.cpp only): the rings of the process and the
// segments not in use.

#include "Probe.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zarvel {

// One registered text with its segments: an empty sentinel followed by the segments in
// text order, closed back to the sentinel. The ring owns the text and every segment.
class Probe::Ring {
public:
    Ring() { clear(); }
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;
    ~Ring() {
        Probe* segment = sentinel.next_;
        while (segment != &sentinel) {
            Probe* following = segment->next_;
            delete segment;
            segment = following;
        }
    }

    // Empty again, with no segment.
    void clear() {
        sentinel.next_ = &sentinel;
        sentinel.prev_ = &sentinel;
        sentinel.stored_ = &sentinel;
    }

    std::string text;
    Probe sentinel;
};

// Parsers are made per line and per value, each with a ring and a few segments: clearing
// the registry keeps the rings (with their texts' storage) and the segments for the next
// ones, so that a run of many files allocates no more than its largest file needed.
class Probe::Registry {
public:
    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;
    ~Registry() {
        while (spareSegments != nullptr) {
            Probe* following = spareSegments->next_;
            delete spareSegments;
            spareSegments = following;
        }
    }

    // A ring without segments over a copy of the text.
    Ring& newRing(std::string_view text) {
        if (ringsInUse == rings.size())
            rings.push_back(std::make_unique<Ring>());
        Ring& ring = *rings[ringsInUse];
        // Appended to the cleared text: the ring's storage is kept, and no overlap is to be
        // handled, as assign would.
        ring.text.clear();
        ring.text.append(text);
        ++ringsInUse;
        return ring;
    }

    // The registry of the process, made at the first call.
    static Registry& get() {
        Registry* const made = registryMade_;
        return made != nullptr ? *made : makeRegistry();
    }

    // A segment over the text from start to end, with no match and not linked: a spare one
    // when there is one, else Probe::newSegment's new one. The segment steps of every parser
    // move come here, so this is kept to a few instructions.
    static Probe* segment(const std::string* text, std::size_t start, std::size_t end) {
        Registry& registry = get();
        Probe* segment = registry.spareSegments;
        if (segment == nullptr)
            return Probe::newSegment(text, start, end);
        registry.spareSegments = segment->next_;
        segment->text_ = text;
        segment->start_ = start;
        segment->end_ = end;
        segment->mark_ = segment->size_ = 0;
        segment->next_ = segment->prev_ = nullptr;
        segment->stored_ = segment;
        return segment;
    }

    // Links the segment in after the current one, discarding every segment beyond it.
    static void linkAfter(Probe* current, Probe* segment) {
        Probe* following = current->next_;
        while (!following->isVoid()) {
            Probe* after = following->next_;
            get().deleteSegment(following);
            following = after;
        }
        segment->prev_ = current;
        segment->next_ = following;
        current->next_ = segment;
        following->prev_ = segment;
    }

    Probe* newSegment() {
        if (spareSegments == nullptr)
            return new Probe();
        Probe* segment = spareSegments;
        spareSegments = segment->next_;
        // As a new Probe, without making one to copy.
        segment->text_ = nullptr;
        segment->start_ = segment->end_ = segment->mark_ = segment->size_ = 0;
        segment->next_ = segment->prev_ = segment->stored_ = nullptr;
        return segment;
    }

    void deleteSegment(Probe* segment) {
        segment->next_ = spareSegments;
        spareSegments = segment;
    }

    void clear() {
        // Each ring's segments, linked from the first to the last, go to the spare ones at
        // once.
        for (std::size_t n = 0; n < ringsInUse; ++n) {
            Ring& ring = *rings[n];
            if (ring.sentinel.next_ != &ring.sentinel) {
                ring.sentinel.prev_->next_ = spareSegments;
                spareSegments = ring.sentinel.next_;
            }
            ring.clear();
        }
        ringsInUse = 0;
    }

private:
    std::vector<std::unique_ptr<Ring>> rings;
    std::size_t ringsInUse = 0;
    // The segments not in use, linked through their next_.
    Probe* spareSegments = nullptr;
};

} // namespace Zarvel
