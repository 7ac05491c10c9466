#pragma once
// The memory behind every node tree of the process. Node records, their attribute lists and
// their names are carved out of large chunks that are released together when every tree is
// freed, so that a tree of a few dozen nodes costs no allocation of its own per node and
// nothing per node to tear down.
//
// A node's attributes are an append-only list: setting a name again appends a new entry,
// and the newest entry of a name is its value. A view of a list (its newest block and the
// bytes of that block it covers) therefore stays valid while the list grows, which is what
// lets handles keep a snapshot of the attributes without copying them.

#include "RecentNames.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Zarvel {

class Node;

// A place in the store: the number of its chunk plus one in the high 16 bits, the offset
// in the chunk in the low 16; 0 for none. Half the size of a pointer, so that a record is
// small.
using NodeRef = std::uint32_t;

// A stored node. An attribute list is a chain of blocks, each a run of bytes: a mark, then
// for any block but a list's first the previous block and how many of its entry bytes the
// list covered when this block was begun, then entries (the name's number and the value's
// length, each in 7-bit groups, then the value's bytes).
struct NodeRecord {
    // The number of the name in the store.
    std::uint32_t name;
    NodeRef parent;
    // The children are a ring: the last one's next sibling is the first.
    NodeRef lastChild;
    NodeRef nextSibling;
    // The attribute list: its newest block and the entry bytes of that block the list covers.
    NodeRef attributes;
    std::uint32_t attributesUsed;
    std::uint32_t childCount;
};

// For a long children list: each name's children with their positions, ascending.
struct NodeChildIndex {
    using Entry = std::pair<std::uint32_t, NodeRef>;
    struct Named {
        Entry first;
        // The later children of the name; only made for a second one.
        std::unique_ptr<std::vector<Entry>> later;
    };
    std::unordered_map<std::string_view, Named> byName;

    void add(std::string_view name, NodeRef child, std::uint32_t position);
    // The entries of the name below `count`, first to last, until `visit` returns false.
    template <typename Visit> void forEach(const std::string& name, std::uint32_t count, Visit visit) const {
        const Named* const named = find(name);
        if (named == nullptr || named->first.first >= count || !visit(named->first.second))
            return;
        if (!named->later)
            return;
        for (const Entry& entry : *named->later) {
            if (entry.first >= count || !visit(entry.second))
                return;
        }
    }
    // The last child of the name below `count`, or 0.
    NodeRef last(const std::string& name, std::uint32_t count) const;

private:
    // The children of the name, or null. A converter asks for the same name (its source
    // file's node under the root) many times in a row: the last name found is compared
    // before the name is hashed.
    const Named* find(const std::string& name) const;

    mutable std::string lastName_;
    mutable const Named* lastFound_ = nullptr;
};

class NodeStore {
public:
    // From this many children on, a node's children are indexed by name.
    static const std::uint32_t indexFrom = 16;

    // Asked at every handle move: after the first call only a plain pointer is read, with
    // no guard of a function-local static in front of it.
    static NodeStore& instance() {
        NodeStore* const store = instance_;
        return store != nullptr ? *store : create();
    }

    NodeRecord& at(NodeRef ref) const { return *reinterpret_cast<NodeRecord*>(bytes(ref)); }
    const std::string& nameOf(const NodeRecord& record) const { return names_[record.name]; }
    // Whether the record is a holder (or any node named ""): the empty name is number 0.
    static bool isUnnamed(const NodeRecord& record) { return record.name == 0; }
    NodeRef firstChild(const NodeRecord& record) const {
        return record.lastChild == 0 ? 0 : at(record.lastChild).nextSibling;
    }

    // A new record with that name and nothing else; throws std::bad_alloc.
    NodeRef newRecord(const std::string& name);
    // Appends the child to the parent's children and sets its parent.
    void appendChild(NodeRef parent, NodeRef child);
    // The index of a record with at least indexFrom children.
    const NodeChildIndex& indexOf(NodeRef record) const { return *indexes_.at(record); }

    // The number of an attribute name, given on its first use and kept for the process.
    static std::uint32_t attributeId(std::string_view name);
    // Appends an attribute entry (the name by its number) to the record's list.
    void appendAttribute(NodeRecord& record, std::uint32_t id, std::string_view value);
    // Appends `count` entries, in that order, in one step.
    void appendAttributes(NodeRecord& record, const std::uint32_t* ids, const std::string_view* values,
                          std::size_t count);
    // The newest value of the name in the list (its newest block and the entry bytes of it
    // covered); false when there is none.
    bool findAttribute(NodeRef block, std::uint32_t used, std::string_view name,
                       std::string_view& value) const;
    // The same for a name by its number (attributeId).
    bool findAttributeId(NodeRef block, std::uint32_t used, std::uint32_t id, std::string_view& value) const;
    // findAttribute of `count` (at most maxNamesFound) names in one pass over the list: each
    // value found is set, the others are left as they are. Bit i of the result tells
    // whether names[i] was found.
    static constexpr std::size_t maxNamesFound = 8;
    std::uint32_t findAttributes(NodeRef block, std::uint32_t used, const std::string_view* names,
                                 std::string_view* values, std::size_t count) const;
    // The same for names by their numbers (attributeId).
    std::uint32_t findAttributeIds(NodeRef block, std::uint32_t used, const std::uint32_t* ids,
                                   std::string_view* values, std::size_t count) const;

    // Heap nodes of Node::create, deleted with the trees.
    void addCreated(Node* node) { created_.push_back(node); }
    // Forgets a heap node of Node::create; false when it is none.
    bool removeCreated(Node* node);

    // Frees every record, name and heap node.
    void clear();

private:
    NodeStore();
    // Makes the store on first use; never destroyed: handles may outlive every static object.
    static NodeStore& create();
    static NodeStore* instance_;
    unsigned char* bytes(NodeRef ref) const { return chunks_[(ref >> 16) - 1].get() + (ref & 0xffff); }
    // `size` bytes at a multiple of `alignment`; throws std::bad_alloc.
    NodeRef allocate(std::size_t size, std::size_t alignment);
    // A new chunk of `size` bytes; its reference at offset 0.
    NodeRef newChunk(std::size_t size);
    // Grows the newest allocation, which ends at `end`, by `size` bytes where it lies;
    // false when it is not the newest or the chunk has no room.
    bool extend(const unsigned char* end, std::size_t size) {
        if (end != top_ || size > static_cast<std::size_t>(end_ - top_))
            return false;
        top_ += size;
        return true;
    }
    std::uint32_t nodeName(const std::string& name);
    // Room for `size` more entry bytes at the end of the record's list, counted in the list.
    // Inline (defined in NodeStore.cpp, the only user).
    inline unsigned char* reserveEntries(NodeRecord& record, std::size_t size);

    // Chunks hold 64 KiB, so that an offset takes 16 bits.
    static const std::size_t chunkSize = 64 * 1024;
    std::vector<std::unique_ptr<unsigned char[]>> chunks_;
    unsigned char* top_ = nullptr;
    unsigned char* end_ = nullptr;
    // The chunk that top_ lies in.
    NodeRef topChunk_ = 0;
    // Names of nodes: short ones once per store, every long one on its own.
    std::deque<std::string> names_;
    std::unordered_map<std::string_view, std::uint32_t> shortNames_;
    // The short names made or found lately, so that the names of a converter's fixed nodes
    // ("meta", "0", ...) are found without hashing them.
    RecentNames<4> recentNames_;
    std::unordered_map<NodeRef, std::unique_ptr<NodeChildIndex>> indexes_;
    std::vector<Node*> created_;
};

} // namespace Zarvel
