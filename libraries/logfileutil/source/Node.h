#pragma once
// A node of a parse tree: a name, a parent, ordered children and text attributes.
//
// `Node` is both the stored node (made on the heap by Node::create and owned by its tree)
// and the handle through which users read and change a tree. A handle mirrors one stored
// node and holds a snapshot of it, taken when the handle was last moved or refreshed:
// changes go to the stored node and refresh the handle through which they were made,
// while other handles on the same node keep their old snapshot until they move.
//
// Every root hangs under an unnamed holder node kept in a process-wide registry;
// Node::freeAll frees every tree of the process at once. Handles own nothing and must not
// be used once their tree has been freed.
//
// Children are only ever appended, so a snapshot of a node's children is the first n
// children of the stored node; snapshots of the attributes share the stored node's list
// until it changes. A handle on a stored node refers to the stored node's name instead of
// copying it. Moving a handle therefore costs nothing that grows with the number of
// children or the length of names. Attributes are a small flat list sorted by name, whose
// names are kept once per process; a long list of children is found by name through an
// index, so that a root with thousands of file nodes is as quick to walk as a small one.

#include "Exception.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zarvel {

class Node {
public:
    ZARVEL_ERROR_CLASS(Node_OutOfMemory);
    ZARVEL_ERROR_CLASS(Node_NodeIsVoid);
    ZARVEL_ERROR_CLASS(Node_EmptyNodeName);
    ZARVEL_ERROR_CLASS(Node_NoChild);

    using AttributeMap = std::map<std::string, std::string>;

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
    // Hangs a free stored node under a new holder in the holder registry.
    static void attachToHolder(Node* node);
    // A new root under its own holder; returns a handle on it.
    static Node createRoot(const std::string& name);
    // Frees every tree of the process and empties the holder registry.
    static void freeAll();
    // Whether handle moves write trace entries: a caller may skip moves only while none is
    // written.
    static bool isTracing();
    // Deletes the node's subtrees, first to last and depth first, then the node. The node
    // must hang in no children list of a living node (a holder, or a free node).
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
    Node& setAttribute(const std::string& name, const std::string& value);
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
    // The number of children in the snapshot (the first ones of the stored node).
    std::size_t childCount() const { return childCount_; }
    // The names from the root down to this node joined by "=>"; "" for a void handle.
    std::string path() const;
    const std::string& getName() const { return *name_; }
    bool hasAttribute(const std::string& name) const;
    // The value, or "" when the snapshot has no such attribute.
    std::string getAttribute(const std::string& name) const;
    // A deep copy of the stored node (named `name`, or like this node for an empty name)
    // as the new last child of its parent; returns a handle on the copy.
    Node duplicate(const std::string& name);

private:
    struct ChildList;
    struct Holders;
    struct Attributes;

    const std::vector<Node*>& storedChildren() const;
    // Appends a new child named `name` to this stored node and returns it.
    Node* appendNewChild(const std::string& name);
    void appendChild(Node* child);
    // Throws Node_NodeIsVoid with the add-child text unless the handle mirrors a stored node.
    void requireStored() const;
    Node& refresh();
    // Takes the name of the node or handle: a reference to a stored node's name, a copy of
    // a free node's.
    void takeName(const Node& source);
    static Holders& holders();

    // The name of a stored node or a free node; unused in a handle on a stored node.
    std::string ownName_;
    // The name: ownName_ of the stored node (or of this free node); a shared empty name in
    // a void handle.
    const std::string* name_;
    Node* parent_;
    // The stored node this value mirrors (itself for a stored node); null for a void
    // handle or a free node made on the stack.
    Node* stored_;
    std::size_t childCount_;
    // Shared with the stored node and other snapshots; changed in place only while the
    // stored node alone holds it, else replaced by a changed copy.
    std::shared_ptr<Attributes> attributes_;
    // Only in stored nodes that have children: the children and their index by name.
    std::unique_ptr<ChildList> childList_;
};

} // namespace Zarvel
