#pragma once
// A node of a parse tree: a name, a parent, ordered children and text attributes.
//
// `Node` is both the stored node (made on the heap by Node::create and owned by its tree)
// and the handle through which users read and change a tree. A handle mirrors one stored
// node and holds a snapshot of it, taken when the handle was last moved or refreshed:
// changes go to the stored node and refresh the handle through which they were made,
// while other handles on the same node keep their old snapshot until they move.
//
// Every root hangs under an unnamed holder node; Node::freeAll frees every tree of the
// process at once. Handles own nothing and must not be used once their tree has been freed.
//
// The stored nodes are records in one store (NodeStore.h) that Node::freeAll releases at
// once; Node::create adds a heap `Node` that stands for its record and reads it as it is
// now. Children are only ever appended and attributes only ever appended (a newer entry of
// a name replaces the older one for whoever sees it), so a handle's snapshot is the number
// of children and the part of the attribute list it saw: moving a handle copies three
// values, whatever the size of the node or the length of its names. A long list of
// children is found by name through an index, so that a root with thousands of file nodes
// is as quick to walk as a small one.

#include "Exception.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zarvel {

using NodeRef = std::uint32_t;

class Node {
public:
    ZARVEL_ERROR_CLASS(Node_OutOfMemory);
    ZARVEL_ERROR_CLASS(Node_NodeIsVoid);
    ZARVEL_ERROR_CLASS(Node_EmptyNodeName);
    ZARVEL_ERROR_CLASS(Node_NoChild);

    using AttributeMap = std::map<std::string, std::string>;

    // An attribute name numbered once, for callers that set or read the same names over and
    // over: it is not looked up again at each use.
    class AttributeName {
    public:
        explicit AttributeName(std::string_view name);
        std::string_view text() const { return text_; }
        std::uint32_t id() const { return id_; }

    private:
        std::string text_;
        std::uint32_t id_;
    };

    // Joins the names of a path, root first.
    static const char* const pathSeparator;

    // A void handle.
    Node();
    // A free node with that name: no parent, children or attributes, mirroring no stored node.
    explicit Node(const std::string& name);
    // A handle on the same stored node with the same snapshot.
    Node(const Node& other);
    Node& operator=(const Node& other);
    // Frees the snapshot only, never the children.
    virtual ~Node();

    // A new free node on the heap; Node_OutOfMemory when it cannot be allocated.
    static Node* create(const std::string& name);
    // Hangs a free stored node under a new holder.
    static void attachToHolder(Node* node);
    // A new root under its own holder; returns a handle on it.
    static Node createRoot(const std::string& name);
    // Frees every tree of the process, with the nodes made by create.
    static void freeAll();
    // Whether handle moves write trace entries: a caller may skip moves only while none is
    // written.
    static bool isTracing();
    // Takes the stored node's current state as the handle's snapshot.
    Node& refresh();
    // Deletes a node of create, which must hang in no children list of a living node (a
    // holder, or a free node); the memory of its subtree is released by freeAll.
    static void deleteTree(Node* node);
    // Replaces the target's attributes by the source's and appends a copy of each of the
    // source's children to the target's children. Both are stored nodes; the target must
    // not lie inside the source's subtree.
    static void copy(Node* source, Node* target);

    // Makes the handle mirror the given node (a stored node, or another handle's snapshot).
    Node& moveTo(const Node* stored);
    // Appends a new child to the stored node; the handle stays on the parent.
    Node& addChild(const std::string& name);
    // Sets (inserts or replaces) one attribute of the stored node.
    Node& setAttribute(std::string_view name, std::string_view value);
    Node& setAttribute(const AttributeName& name, std::string_view value);
    // setAttribute of each of `count` names with the value at the same place, in that order.
    Node& setAttributes(const AttributeName* names, const std::string_view* values, std::size_t count);
    // Move to the first (last) child with that name, or the first (last) child at all when
    // the name is empty; Node_NoChild when there is none.
    Node& firstChild(const std::string& name);
    Node& lastChild(const std::string& name);
    // Moves to the parent; Node_NodeIsVoid on a root or a free node.
    Node& parent();
    // Moves to the top named node of the tree.
    Node& root();

    // Handles on the matching children (every child for an empty name), in child order.
    std::vector<Node> children(const std::string& name) const;
    // The same into `into`, emptied first: a walk that keeps the vector keeps its room.
    void children(const std::string& name, std::vector<Node>& into) const;
    // The number of children in the snapshot (the first ones of the stored node).
    std::size_t childCount() const;
    // The names from the root down to this node joined by "=>"; "" for a void handle.
    std::string path() const;
    const std::string& getName() const;
    bool hasAttribute(std::string_view name) const;
    // The value, or "" when the snapshot has no such attribute.
    std::string getAttribute(std::string_view name) const;
    // The same value in place, valid until the trees are freed: read without a copy.
    std::string_view attributeText(std::string_view name) const;
    std::string_view attributeText(const AttributeName& name) const;
    // attributeText of each of `count` names into the value at the same place, read in one
    // pass over the attribute list.
    void attributeTexts(const std::string_view* names, std::string_view* values, std::size_t count) const;
    void attributeTexts(const AttributeName* names, std::string_view* values, std::size_t count) const;
    // A deep copy of the stored node (named `name`, or like this node for an empty name)
    // as the new last child of its parent; returns a handle on the copy.
    Node duplicate(const std::string& name);

private:
    // A handle on the record, with its current state as the snapshot.
    static Node on(NodeRef record);
    // Makes the handle mirror the record as it is now. Inline (defined in Node.cpp, the only
    // user): every move and change of a handle ends in it.
    inline Node& mirror(NodeRef record);
    // Throws Node_NodeIsVoid with the add-child text unless the handle mirrors a stored node.
    inline void requireStored() const;
    // The attribute list the handle reads: the record's for a node of Node::create, else
    // the snapshot.
    NodeRef attributeView(std::uint32_t& used) const;
    // A new record with that name (traced like a new node); Node_OutOfMemory when it cannot
    // be allocated.
    static NodeRef newRecord(const std::string& name);
    // Replaces the target's attributes by the source's and appends copies of the source's
    // children (none for a node without record).
    static void copyInto(NodeRef source, NodeRef target);
    static std::string pathOf(NodeRef record);
    void traceSetAttribute(std::string_view name, std::string_view value) const;
    // setAttribute with the name's number. Inline (defined in Node.cpp): both setAttribute
    // forms are it.
    inline Node& setNumberedAttribute(std::uint32_t id, std::string_view name, std::string_view value);
    // Appends the entries to the stored node (the callers trace them). Inline (defined in
    // Node.cpp): setAttribute ends in it with one entry.
    inline void appendAttributes(const std::uint32_t* ids, const std::string_view* values, std::size_t count);

    // The stored node; 0 for a void handle or a free node.
    NodeRef record_;
    // The snapshot: the attribute list seen and the number of children seen.
    NodeRef attributes_;
    std::uint32_t attributesUsed_;
    std::uint32_t childCount_;
    // A node of Node::create: it is the stored node and reads its record as it is now.
    bool isStoredNode_;
    // The name of a free node.
    std::unique_ptr<std::string> ownName_;
};

} // namespace Zarvel
