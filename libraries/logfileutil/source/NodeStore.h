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

// One block of an attribute list, a run of bytes: a mark, then for any block but a list's
// first the previous block and how many of its entry bytes the list covered when this
// block was begun, then entries (the name's number and the value's length, each in 7-bit
// groups, then the value's bytes). Only NodeStore reads and writes its bytes.
struct NodeAttributeBlock;

// A stored node.
struct NodeRecord {
    const std::string* name;
    NodeRecord* parent;
    // The children are a ring: the last one's next sibling is the first.
    NodeRecord* lastChild;
    NodeRecord* nextSibling;
    // The attribute list: its newest block and the entry bytes of that block the list covers.
    NodeAttributeBlock* attributes;
    std::uint32_t attributesUsed;
    std::uint32_t childCount;

    NodeRecord* firstChild() const { return lastChild == nullptr ? nullptr : lastChild->nextSibling; }
};

// For a long children list: each name's children with their positions, ascending.
struct NodeChildIndex {
    using Entry = std::pair<std::uint32_t, NodeRecord*>;
    struct Named {
        Entry first;
        // The later children of the name; only made for a second one.
        std::unique_ptr<std::vector<Entry>> later;
    };
    std::unordered_map<std::string_view, Named> byName;

    void add(NodeRecord* child, std::uint32_t position);
    // The entries of the name below `count`, first to last, until `visit` returns false.
    template <typename Visit> void forEach(const std::string& name, std::uint32_t count, Visit visit) const {
        const auto found = byName.find(name);
        if (found == byName.end() || found->second.first.first >= count || !visit(found->second.first.second))
            return;
        if (!found->second.later)
            return;
        for (const Entry& entry : *found->second.later) {
            if (entry.first >= count || !visit(entry.second))
                return;
        }
    }
    // The last child of the name below `count`, or null.
    NodeRecord* last(const std::string& name, std::uint32_t count) const;
};

class NodeStore {
public:
    // From this many children on, a node's children are indexed by name.
    static const std::uint32_t indexFrom = 16;

    static NodeStore& instance();

    // A new record with that name and nothing else; throws std::bad_alloc.
    NodeRecord* newRecord(const std::string& name);
    // Appends the child to the parent's children and sets its parent.
    void appendChild(NodeRecord* parent, NodeRecord* child);
    // The index of a record with at least indexFrom children.
    const NodeChildIndex& indexOf(const NodeRecord* record) const { return *indexes_.at(record); }

    // Appends an attribute entry to the record's list.
    void appendAttribute(NodeRecord* record, const std::string& name, const std::string& value);
    // The newest value of the name in the list view; false when there is none.
    static bool findAttribute(const NodeAttributeBlock* block, std::uint32_t used, const std::string& name,
                              std::string_view& value);

    // Heap nodes of Node::create, deleted with the trees.
    void addCreated(Node* node) { created_.push_back(node); }
    // Forgets a heap node of Node::create; false when it is none.
    bool removeCreated(Node* node);

    // Frees every record, name and heap node.
    void clear();

private:
    NodeStore() = default;
    // `size` bytes at a multiple of `alignment`.
    unsigned char* allocate(std::size_t size, std::size_t alignment);
    // Grows the newest allocation, which ends at `end`, by `size` bytes where it lies;
    // false when it is not the newest or the block has no room.
    bool extend(const unsigned char* end, std::size_t size);
    const std::string* nodeName(const std::string& name);

    static const std::size_t chunkSize = 64 * 1024;
    std::vector<std::unique_ptr<unsigned char[]>> chunks_;
    unsigned char* top_ = nullptr;
    unsigned char* end_ = nullptr;
    // Names of nodes: short ones once per store, every long one on its own.
    std::deque<std::string> names_;
    std::unordered_map<std::string_view, const std::string*> shortNames_;
    std::unordered_map<const NodeRecord*, std::unique_ptr<NodeChildIndex>> indexes_;
    std::vector<Node*> created_;
};

} // namespace Zarvel
