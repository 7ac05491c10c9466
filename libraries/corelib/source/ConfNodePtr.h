#pragma once
// Reference-counted pointer to a configuration node: a node pointer and a separately
// allocated count shared by all copies. The last copy to go deletes the node. An empty
// pointer is the "not found" result of look-ups. Counts are not atomic: a tree belongs
// to one thread at a time.

namespace ZarvelCorelib {

class ConfNode;

class ConfNodePtr {
public:
    ConfNodePtr() = default;
    ConfNodePtr(const ConfNodePtr& other);
    ConfNodePtr& operator=(const ConfNodePtr& other);
    ~ConfNodePtr();

    // Drops this reference; the pointer is empty afterwards.
    void release();

    ConfNode* get() const { return node_; }
    ConfNode* operator->() const { return node_; }
    ConfNode& operator*() const { return *node_; }
    bool isNull() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const ConfNodePtr& other) const { return node_ == other.node_; }
    bool operator!=(const ConfNodePtr& other) const { return node_ != other.node_; }

    // Takes over a new node and its count, which must be 1 (for the node factory).
    static ConfNodePtr adoptNew(ConfNode* node, int* count) { return ConfNodePtr(node, count); }

private:
    ConfNodePtr(ConfNode* node, int* count) : node_(node), count_(count) {}

    ConfNode* node_ = nullptr;
    int* count_ = nullptr;
};

} // namespace ZarvelCorelib
