#include "NodeStore.h"

#include "Node.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace Zarvel {

namespace {

// Names up to this length fit in a string without a buffer of their own; they are kept
// once per store.
const std::size_t shortName = 15;

const std::size_t headerAlignment = alignof(NodeRecord) > alignof(NodeAttributeBlock)
                                        ? alignof(NodeRecord)
                                        : alignof(NodeAttributeBlock);

std::size_t encodedSize(std::uint64_t number) {
    std::size_t size = 1;
    while (number >= 0x80) {
        number >>= 7;
        ++size;
    }
    return size;
}

unsigned char* encode(std::uint64_t number, unsigned char* at) {
    while (number >= 0x80) {
        *at++ = static_cast<unsigned char>(number | 0x80);
        number >>= 7;
    }
    *at++ = static_cast<unsigned char>(number);
    return at;
}

const unsigned char* decode(const unsigned char* at, std::uint64_t& number) {
    number = 0;
    for (unsigned shift = 0;; shift += 7) {
        const unsigned char byte = *at++;
        number |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0)
            return at;
    }
}

// Attribute names are the converters' fixed vocabulary: each is kept once for the process
// under a number. Never freed, so that the numbers stay valid whatever is freed.
struct AttributeNames {
    std::mutex lock;
    std::deque<std::string> names;
    std::unordered_map<std::string_view, std::uint32_t> ids;
};

AttributeNames& attributeNames() {
    static auto* const instance = new AttributeNames();
    return *instance;
}

} // namespace

void NodeChildIndex::add(NodeRecord* child, std::uint32_t position) {
    const auto inserted = byName.try_emplace(*child->name);
    Named& named = inserted.first->second;
    if (inserted.second) {
        named.first = Entry(position, child);
        return;
    }
    if (!named.later)
        named.later = std::make_unique<std::vector<Entry>>();
    named.later->emplace_back(position, child);
}

NodeRecord* NodeChildIndex::last(const std::string& name, std::uint32_t count) const {
    const auto found = byName.find(name);
    if (found == byName.end() || found->second.first.first >= count)
        return nullptr;
    if (found->second.later) {
        const std::vector<Entry>& later = *found->second.later;
        const auto end =
            std::lower_bound(later.begin(), later.end(), count,
                             [](const Entry& entry, std::uint32_t limit) { return entry.first < limit; });
        if (end != later.begin())
            return (end - 1)->second;
    }
    return found->second.first.second;
}

NodeStore& NodeStore::instance() {
    // Never destroyed: handles may outlive every static object.
    static auto* const store = new NodeStore();
    return *store;
}

void* NodeStore::allocate(std::size_t size) {
    const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(top_);
    const std::size_t padding = (headerAlignment - top % headerAlignment) % headerAlignment;
    if (top_ != nullptr && padding + size <= static_cast<std::size_t>(end_ - top_)) {
        unsigned char* at = top_ + padding;
        top_ = at + size;
        return at;
    }
    if (size > blockSize / 4) {
        // A large one gets a block of its own; the current block goes on being filled.
        blocks_.emplace_back(new unsigned char[size]);
        return blocks_.back().get();
    }
    blocks_.emplace_back(new unsigned char[blockSize]);
    unsigned char* at = blocks_.back().get();
    top_ = at + size;
    end_ = at + blockSize;
    return at;
}

bool NodeStore::extend(const unsigned char* end, std::size_t size) {
    if (end != top_ || size > static_cast<std::size_t>(end_ - top_))
        return false;
    top_ += size;
    return true;
}

const std::string* NodeStore::nodeName(const std::string& name) {
    if (name.size() > shortName) {
        names_.push_back(name);
        return &names_.back();
    }
    const auto found = shortNames_.find(name);
    if (found != shortNames_.end())
        return found->second;
    names_.push_back(name);
    const std::string* kept = &names_.back();
    shortNames_.emplace(*kept, kept);
    return kept;
}

NodeRecord* NodeStore::newRecord(const std::string& name) {
    void* memory = allocate(sizeof(NodeRecord));
    return new (memory) NodeRecord{nodeName(name), nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0};
}

void NodeStore::appendChild(NodeRecord* parent, NodeRecord* child) {
    child->parent = parent;
    child->nextSibling = nullptr;
    if (parent->lastChild == nullptr)
        parent->firstChild = child;
    else
        parent->lastChild->nextSibling = child;
    parent->lastChild = child;
    const std::uint32_t position = parent->childCount++;
    if (parent->childCount < indexFrom)
        return;
    std::unique_ptr<NodeChildIndex>& index = indexes_[parent];
    if (index) {
        index->add(child, position);
        return;
    }
    index = std::make_unique<NodeChildIndex>();
    std::uint32_t at = 0;
    for (NodeRecord* each = parent->firstChild; each != nullptr; each = each->nextSibling)
        index->add(each, at++);
}

std::uint32_t NodeStore::attributeNameId(const std::string& name) {
    AttributeNames& table = attributeNames();
    std::lock_guard<std::mutex> guard(table.lock);
    const auto found = table.ids.find(name);
    if (found != table.ids.end())
        return found->second;
    const auto id = static_cast<std::uint32_t>(table.names.size());
    table.names.push_back(name);
    table.ids.emplace(table.names.back(), id);
    return id;
}

const std::string& NodeStore::attributeName(std::uint32_t id) {
    return attributeNames().names[id];
}

void NodeStore::appendAttribute(NodeRecord* record, const std::string& name, const std::string& value) {
    const std::uint32_t id = attributeNameId(name);
    const std::size_t size = encodedSize(id) + encodedSize(value.size()) + value.size();
    NodeAttributeBlock* block = record->attributes;
    // The newest block grows where it lies when this list covers all of it and nothing
    // was allocated after it; else a new block goes on from this list's part of it.
    if (block == nullptr || record->attributesUsed != block->used ||
        !extend(block->entries() + block->used, size)) {
        NodeAttributeBlock* next = new (allocate(sizeof(NodeAttributeBlock) + size))
            NodeAttributeBlock{block, record->attributesUsed, 0};
        block = next;
    }
    unsigned char* at = block->entries() + block->used;
    at = encode(id, at);
    at = encode(value.size(), at);
    if (!value.empty())
        std::memcpy(at, value.data(), value.size());
    block->used += static_cast<std::uint32_t>(size);
    record->attributes = block;
    record->attributesUsed = block->used;
}

bool NodeStore::findAttribute(const NodeAttributeBlock* block, std::uint32_t used, const std::string& name,
                              std::string_view& value) {
    for (; block != nullptr; used = block->previousUsed, block = block->previous) {
        // The newest entry of the name counts: the last one in the newest block that has it.
        bool found = false;
        const unsigned char* at = block->entries();
        const unsigned char* const end = at + used;
        while (at < end) {
            std::uint64_t id = 0;
            std::uint64_t length = 0;
            at = decode(decode(at, id), length);
            if (attributeName(static_cast<std::uint32_t>(id)) == name) {
                value = std::string_view(reinterpret_cast<const char*>(at), length);
                found = true;
            }
            at += length;
        }
        if (found)
            return true;
    }
    return false;
}

bool NodeStore::removeCreated(Node* node) {
    const auto found = std::find(created_.begin(), created_.end(), node);
    if (found == created_.end())
        return false;
    created_.erase(found);
    return true;
}

void NodeStore::clear() {
    std::vector<Node*> created;
    created.swap(created_);
    for (Node* node : created)
        delete node;
    indexes_.clear();
    shortNames_.clear();
    names_.clear();
    blocks_.clear();
    top_ = nullptr;
    end_ = nullptr;
}

} // namespace Zarvel
