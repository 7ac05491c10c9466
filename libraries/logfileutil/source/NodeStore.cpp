#include "NodeStore.h"

#include "Node.h"
#include "RecentNames.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Zarvel {

namespace {

// Names up to this length fit in a string without a buffer of their own; they are kept
// once per store.
const std::size_t shortName = 15;

// The marks that begin an attribute block.
const unsigned char firstBlock = 0;
const unsigned char laterBlock = 1;
const std::size_t laterHeader = 1 + sizeof(NodeRef) + sizeof(std::uint32_t);

std::size_t headerSize(const unsigned char* block) {
    return *block == firstBlock ? 1 : laterHeader;
}

// The most chunks a reference can name.
const std::size_t maxChunks = 0xffff;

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

// The bytes of an attribute entry.
std::size_t entrySize(std::uint32_t id, std::string_view value) {
    // A name numbered below 128 and a value shorter than 128 bytes take a byte each.
    if (id < 0x80 && value.size() < 0x80)
        return 2 + value.size();
    return encodedSize(id) + encodedSize(value.size()) + value.size();
}

unsigned char* encodeEntry(unsigned char* at, std::uint32_t id, std::string_view value) {
    if (id < 0x80 && value.size() < 0x80) {
        at[0] = static_cast<unsigned char>(id);
        at[1] = static_cast<unsigned char>(value.size());
        at += 2;
    } else {
        at = encode(value.size(), encode(id, at));
    }
    if (!value.empty())
        std::memcpy(at, value.data(), value.size());
    return at + value.size();
}

// The number of no attribute name.
const std::uint32_t noAttributeId = 0xffffffff;

// Attribute names are the converters' fixed vocabulary: each is kept once for the process
// under a number, never freed, so that the numbers stay valid whatever is freed. A table of
// the names in use in front answers them without hashing them whole: a name goes into it
// when it is numbered and again whenever the dictionary finds it, so that the names read as
// well as the names set stay in it. Like the trees, it is used by one thread.
class AttributeNames {
public:
    // The number of the name, given on its first use; the first 128 names numbered take one
    // byte in an entry.
    std::uint32_t idOf(std::string_view name) {
        Recent::Entry* const pair = recent_.pairOf(name);
        std::uint32_t id = 0;
        if (Recent::find(pair, name, id))
            return id;
        auto found = ids_.find(name);
        if (found == ids_.end()) {
            names_.emplace_back(name);
            found = ids_.emplace(names_.back(), static_cast<std::uint32_t>(names_.size() - 1)).first;
        }
        Recent::remember(pair, found->first, found->second);
        return found->second;
    }
    // The number of a name that has been used; false for one never used. Reading numbers no
    // name, so that asking for names that no list has (optional attributes) leaves the
    // dictionary as it is.
    bool find(std::string_view name, std::uint32_t& id) {
        Recent::Entry* const pair = recent_.pairOf(name);
        if (Recent::find(pair, name, id))
            return true;
        const auto found = ids_.find(name);
        if (found == ids_.end())
            return false;
        Recent::remember(pair, found->first, found->second);
        id = found->second;
        return true;
    }

private:
    using Recent = RecentNames<6>;
    Recent recent_;
    std::deque<std::string> names_;
    std::unordered_map<std::string_view, std::uint32_t> ids_;
};

// Asked at every attribute set and read: after the first call only a plain pointer is read.
AttributeNames* attributeNamesMade = nullptr;

AttributeNames& makeAttributeNames() {
    static auto* const instance = new AttributeNames();
    attributeNamesMade = instance;
    return *instance;
}

AttributeNames& attributeNames() {
    AttributeNames* const names = attributeNamesMade;
    return names != nullptr ? *names : makeAttributeNames();
}

} // namespace

void NodeChildIndex::add(std::string_view name, NodeRef child, std::uint32_t position) {
    const auto inserted = byName.try_emplace(name);
    Named& named = inserted.first->second;
    if (inserted.second) {
        named.first = Entry(position, child);
        return;
    }
    if (!named.later)
        named.later = std::make_unique<std::vector<Entry>>();
    named.later->emplace_back(position, child);
}

const NodeChildIndex::Named* NodeChildIndex::find(const std::string& name) const {
    // Entries stay where they are while the map grows, so the kept one stays valid.
    if (lastFound_ != nullptr && name == lastName_)
        return lastFound_;
    const auto found = byName.find(name);
    if (found == byName.end())
        return nullptr;
    lastName_ = name;
    lastFound_ = &found->second;
    return lastFound_;
}

NodeRef NodeChildIndex::last(const std::string& name, std::uint32_t count) const {
    const Named* const named = find(name);
    if (named == nullptr || named->first.first >= count)
        return 0;
    if (named->later) {
        const std::vector<Entry>& later = *named->later;
        const auto end =
            std::lower_bound(later.begin(), later.end(), count,
                             [](const Entry& entry, std::uint32_t limit) { return entry.first < limit; });
        if (end != later.begin())
            return (end - 1)->second;
    }
    return named->first.second;
}

NodeStore* NodeStore::instance_ = nullptr;

NodeStore& NodeStore::create() {
    static NodeStore* const store = new NodeStore();
    instance_ = store;
    return *store;
}

NodeStore::NodeStore() {
    nodeName(std::string());
}

NodeRef NodeStore::newChunk(std::size_t size) {
    if (chunks_.size() >= maxChunks)
        throw std::bad_alloc();
    chunks_.emplace_back(new unsigned char[size]);
    return static_cast<NodeRef>(chunks_.size() << 16);
}

NodeRef NodeStore::allocate(std::size_t size, std::size_t alignment) {
    const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(top_);
    const std::size_t padding = (alignment - top % alignment) % alignment;
    if (top_ != nullptr && padding + size <= static_cast<std::size_t>(end_ - top_)) {
        unsigned char* at = top_ + padding;
        top_ = at + size;
        return topChunk_ + static_cast<NodeRef>(at - chunks_[(topChunk_ >> 16) - 1].get());
    }
    // A large one gets a chunk of its own; the current chunk goes on being filled.
    if (size > chunkSize / 4)
        return newChunk(size);
    topChunk_ = newChunk(chunkSize);
    unsigned char* at = chunks_.back().get();
    top_ = at + size;
    end_ = at + chunkSize;
    return topChunk_;
}

std::uint32_t NodeStore::nodeName(const std::string& name) {
    // The number of a new name, counted only for one: the size of a deque takes some steps.
    const auto added = [&] {
        names_.push_back(name);
        return static_cast<std::uint32_t>(names_.size() - 1);
    };
    if (name.size() > shortName)
        return added();
    auto* const pair = recentNames_.pairOf(name);
    std::uint32_t number = 0;
    if (recentNames_.find(pair, name, number))
        return number;
    auto found = shortNames_.find(name);
    if (found == shortNames_.end()) {
        const std::uint32_t next = added();
        found = shortNames_.emplace(names_[next], next).first;
    }
    recentNames_.remember(pair, found->first, found->second);
    return found->second;
}

NodeRef NodeStore::newRecord(const std::string& name) {
    const std::uint32_t number = nodeName(name);
    const NodeRef ref = allocate(sizeof(NodeRecord), alignof(NodeRecord));
    new (bytes(ref)) NodeRecord{number, 0, 0, 0, 0, 0, 0};
    return ref;
}

void NodeStore::appendChild(NodeRef parentRef, NodeRef childRef) {
    NodeRecord& parent = at(parentRef);
    NodeRecord& child = at(childRef);
    child.parent = parentRef;
    if (parent.lastChild == 0) {
        child.nextSibling = childRef;
    } else {
        NodeRecord& last = at(parent.lastChild);
        child.nextSibling = last.nextSibling;
        last.nextSibling = childRef;
    }
    parent.lastChild = childRef;
    const std::uint32_t position = parent.childCount++;
    if (parent.childCount < indexFrom)
        return;
    std::unique_ptr<NodeChildIndex>& index = indexes_[parentRef];
    if (index) {
        index->add(nameOf(child), childRef, position);
        return;
    }
    index = std::make_unique<NodeChildIndex>();
    NodeRef each = firstChild(parent);
    for (std::uint32_t place = 0; place < parent.childCount; ++place) {
        const NodeRecord& record = at(each);
        index->add(nameOf(record), each, place);
        each = record.nextSibling;
    }
}

std::uint32_t NodeStore::attributeId(std::string_view name) {
    return attributeNames().idOf(name);
}

inline unsigned char* NodeStore::reserveEntries(NodeRecord& record, std::size_t size) {
    unsigned char* at = nullptr;
    // The list grows where it ends when nothing was allocated after it (not even by another
    // list sharing the block); else a new block goes on from the list's part of the old one.
    if (record.attributes != 0) {
        unsigned char* block = bytes(record.attributes);
        at = block + headerSize(block) + record.attributesUsed;
        if (!extend(at, size))
            at = nullptr;
    }
    if (at == nullptr) {
        const bool first = record.attributes == 0;
        const std::size_t header = first ? 1 : laterHeader;
        const NodeRef ref = allocate(header + size, 1);
        unsigned char* start = bytes(ref);
        *start = first ? firstBlock : laterBlock;
        if (!first) {
            std::memcpy(start + 1, &record.attributes, sizeof record.attributes);
            std::memcpy(start + 1 + sizeof record.attributes, &record.attributesUsed,
                        sizeof record.attributesUsed);
        }
        record.attributes = ref;
        record.attributesUsed = 0;
        at = start + header;
    }
    record.attributesUsed += static_cast<std::uint32_t>(size);
    return at;
}

void NodeStore::appendAttribute(NodeRecord& record, std::uint32_t id, std::string_view value) {
    encodeEntry(reserveEntries(record, entrySize(id, value)), id, value);
}

void NodeStore::appendAttributes(NodeRecord& record, const std::uint32_t* ids, const std::string_view* values,
                                 std::size_t count) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < count; ++i)
        size += entrySize(ids[i], values[i]);
    unsigned char* at = reserveEntries(record, size);
    for (std::size_t i = 0; i < count; ++i)
        at = encodeEntry(at, ids[i], values[i]);
}

namespace {

// Reads the entry at `at` into its name's number and its value; returns where the next begins.
inline const unsigned char* readEntry(const unsigned char* at, std::uint64_t& id, std::string_view& value) {
    id = at[0];
    std::uint64_t length = at[1];
    // A name numbered below 128 and a value shorter than 128 bytes take a byte each.
    if (id < 0x80 && length < 0x80)
        at += 2;
    else
        at = decode(decode(at, id), length);
    value = std::string_view(reinterpret_cast<const char*>(at), length);
    return at + length;
}

// Steps from a block to the one before it in its list, and the entry bytes of that one the
// list covers; false for a list's first block.
bool previousBlock(const unsigned char* block, NodeRef& ref, std::uint32_t& used) {
    if (*block == firstBlock)
        return false;
    std::memcpy(&ref, block + 1, sizeof ref);
    std::memcpy(&used, block + 1 + sizeof ref, sizeof used);
    return true;
}

} // namespace

bool NodeStore::findAttribute(NodeRef block, std::uint32_t used, std::string_view name,
                              std::string_view& value) const {
    // A name never used has no entry anywhere.
    std::uint32_t id = 0;
    return attributeNames().find(name, id) && findAttributeId(block, used, id, value);
}

bool NodeStore::findAttributeId(NodeRef ref, std::uint32_t used, std::uint32_t wanted,
                                std::string_view& value) const {
    // The newest entry of a name counts: the last one in the newest block that has it.
    while (ref != 0) {
        const unsigned char* const block = bytes(ref);
        const unsigned char* at = block + headerSize(block);
        const unsigned char* const end = at + used;
        bool found = false;
        while (at < end) {
            std::uint64_t id = 0;
            std::string_view entry;
            at = readEntry(at, id, entry);
            if (id == wanted) {
                value = entry;
                found = true;
            }
        }
        if (found)
            return true;
        if (!previousBlock(block, ref, used))
            break;
    }
    return false;
}

std::uint32_t NodeStore::findAttributes(NodeRef ref, std::uint32_t used, const std::string_view* names,
                                        std::string_view* values, std::size_t count) const {
    std::uint32_t ids[maxNamesFound];
    for (std::size_t i = 0; i < count; ++i) {
        // A name never used has no entry anywhere.
        if (!attributeNames().find(names[i], ids[i]))
            ids[i] = noAttributeId;
    }
    return findAttributeIds(ref, used, ids, values, count);
}

namespace {

// findAttributeIds for a newest block that begins with the names asked for, in the order
// asked and each once (a converter reads a node's attributes in the order it set them):
// each entry is compared with the next name only, and the entries after the last name
// with the names matched. Sets `found` and returns true when that settles the list; false
// when an entry before the last name is another name, when a name comes again, or when
// names are left that an older block may have or that were matched: the values set then
// are those of names the block has, which the full scan sets again.
bool findInOrder(const unsigned char* block, std::uint32_t used, const std::uint32_t* wanted,
                 std::string_view* values, std::size_t count, std::uint32_t& found) {
    const unsigned char* at = block + headerSize(block);
    const unsigned char* const end = at + used;
    // The names matched, by their numbers modulo 64, so that a name met twice is told (two
    // names with the same bit are taken for one: the full scan tells them apart).
    std::uint64_t seen = 0;
    const auto bit = [](std::uint64_t id) { return std::uint64_t(1) << (id & 63); };
    std::size_t matched = 0;
    while (at < end) {
        std::uint64_t id = 0;
        std::string_view value;
        at = readEntry(at, id, value);
        const bool again = (seen & bit(id)) != 0;
        if (matched == count) {
            if (again)
                return false;
            continue;
        }
        if (id != wanted[matched] || again)
            return false;
        values[matched++] = value;
        seen |= bit(id);
    }
    if (matched < count && *block != firstBlock)
        return false;
    // A name left that was matched (asked for twice) has the value matched.
    for (std::size_t i = matched; i < count; ++i) {
        if ((seen & bit(wanted[i])) != 0)
            return false;
    }
    found = (std::uint32_t(1) << matched) - 1;
    return true;
}

} // namespace

std::uint32_t NodeStore::findAttributeIds(NodeRef ref, std::uint32_t used, const std::uint32_t* wanted,
                                          std::string_view* values, std::size_t count) const {
    std::uint32_t inOrder = 0;
    if (ref != 0 && findInOrder(bytes(ref), used, wanted, values, count, inOrder))
        return inOrder;
    // The names still looked for, and those found, one bit each.
    std::uint32_t open = 0;
    std::uint32_t found = 0;
    // The numbers looked for below 64, one bit each, with the place each is asked for at, so
    // that an entry is matched in one step; the others (and a number asked for twice) are
    // compared with each number asked for.
    std::uint64_t smallIds = 0;
    unsigned char placeOf[64];
    bool compareAll = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (wanted[i] == noAttributeId)
            continue;
        open |= 1u << i;
        if (wanted[i] >= 64 || ((smallIds >> wanted[i]) & 1) != 0) {
            compareAll = true;
            continue;
        }
        smallIds |= std::uint64_t(1) << wanted[i];
        placeOf[wanted[i]] = static_cast<unsigned char>(i);
    }
    while (ref != 0 && open != 0) {
        // The newest entry of a name counts: the last one in the newest block that has it.
        std::uint32_t foundHere = 0;
        const unsigned char* const block = bytes(ref);
        const unsigned char* at = block + headerSize(block);
        const unsigned char* const end = at + used;
        while (at < end) {
            std::uint64_t id = 0;
            std::string_view value;
            at = readEntry(at, id, value);
            if (compareAll) {
                for (std::size_t i = 0; i < count; ++i) {
                    if ((open & (1u << i)) != 0 && id == wanted[i]) {
                        values[i] = value;
                        foundHere |= 1u << i;
                    }
                }
            } else if (id < 64 && ((smallIds >> id) & 1) != 0) {
                const unsigned place = placeOf[id];
                if ((open & (1u << place)) != 0) {
                    values[place] = value;
                    foundHere |= 1u << place;
                }
            }
        }
        open &= ~foundHere;
        found |= foundHere;
        if (!previousBlock(block, ref, used))
            break;
    }
    return found;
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
    recentNames_.clear();
    names_.clear();
    nodeName(std::string());
    chunks_.clear();
    top_ = nullptr;
    end_ = nullptr;
    topChunk_ = 0;
}

} // namespace Zarvel
