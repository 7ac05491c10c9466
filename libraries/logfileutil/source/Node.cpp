/*
 * Implements a tree of named nodes with attributes as light handles on records kept in one shared
 * NodeStore. A handle holds a record reference, 0 for none, and a snapshot of the record's child
 * count and attributes, which mirror() takes; nodes made by create() read these two from the store
 * instead. firstChild, lastChild, parent and root move the handle itself and return it, so calls
 * can be chained. Changes go to the store first and are then mirrored back. A handle built from a
 * name alone has no record, and operations that need one throw Node_NodeIsVoid.
 */
#include "Node.h"

#include "LogLevels.h"
#include "ModuleLogger.h"
#include "NodeStore.h"

#include <new>
#include <string_view>
#include <utility>

namespace Zarvel {

using ZarvelCorelib::LogLevelTrace;
using ZarvelCorelib::ParamStream;

namespace {

// Shared by addChild, attachToHolder and requireStored, so a void node gives the same message
// whichever of them refuses it.
const char* const addChildVoidTemplate =
    "@node.add-child.node-is-void{Unable to do operations on this void node.}";
const char* const parentVoidTemplate = "@node.parent.node-is-void{Parent node is void.}";

// The static inside the function is set up on first use, so a node made by another static object's
// constructor can already log.
ZarvelCorelib::Logger& logger() {
    static ZarvelCorelib::Logger& instance = makeModuleLogger("Node");
    return instance;
}

// Asked before a trace is put together, because the arguments often include path(), which climbs
// to the root and builds a string.
bool tracing() {
    return logger().isEnabled(LogLevelTrace);
}

void traceCreated(const std::string& name) {
    if (tracing())
        logger().trace("Node::Node: Created node \"%\"", ParamStream::of(name));
}

NodeStore& store() {
    return NodeStore::instance();
}

// From this many children on, a search by name goes through the store's index; below it the
// siblings are walked. forEachChild and lastChild both decide by this test.
bool indexed(const NodeRecord& record) {
    return record.childCount >= NodeStore::indexFrom;
}

// The child at that position, which must exist.
NodeRef childAt(const NodeRecord& record, std::uint32_t position) {
    // Follows one sibling link per position: 0 gives the first child, 2 the third after two steps.
    const NodeStore& nodes = store();
    NodeRef child = nodes.firstChild(record);
    for (; position > 0; --position)
        child = nodes.at(child).nextSibling;
    return child;
}

// Visits the children of the name (every child for an empty name) among the first `count`,
// first to last, until `visit` returns false.
template <typename Visit>
void forEachChild(NodeRef parent, const std::string& name, std::uint32_t count, Visit visit) {
    const NodeStore& nodes = store();
    const NodeRecord& record = nodes.at(parent);
    // The index serves only searches by name; an empty name wants every child, so the sibling
    // chain is walked whatever the size. Both ways stop at `count`, which keeps children added
    // after the caller's snapshot out of the result.
    if (!name.empty() && indexed(record)) {
        nodes.indexOf(parent).forEach(name, count, visit);
        return;
    }
    NodeRef child = nodes.firstChild(record);
    for (std::uint32_t position = 0; position < count; ++position) {
        const NodeRecord& each = nodes.at(child);
        if ((name.empty() || nodes.nameOf(each) == name) && !visit(child))
            return;
        child = each.nextSibling;
    }
}

// getName returns a reference, so a handle without any name needs an empty string that outlives
// the call.
const std::string noName;

} // namespace

const char* const Node::pathSeparator = "=>";

Node::Node() : record_(0), attributes_(0), attributesUsed_(0), childCount_(0), isStoredNode_(false) {}

// A free node: it has a name but no record, so it can be copied and asked for its name, while
// addChild and setAttribute refuse it.
Node::Node(const std::string& name)
    : record_(0), attributes_(0), attributesUsed_(0), childCount_(0), isStoredNode_(false),
      ownName_(std::make_unique<std::string>(name)) {
    traceCreated(name);
}

// The copy is a plain handle even when the other came from create(): isStoredNode_ stays false, so
// it works on the snapshot that moveTo takes.
Node::Node(const Node& other)
    : record_(0), attributes_(0), attributesUsed_(0), childCount_(0), isStoredNode_(false) {
    moveTo(&other);
}

Node& Node::operator=(const Node& other) {
    if (this != &other)
        moveTo(&other);
    return *this;
}

Node::~Node() = default;

// The usual way to a handle for a known record; the reference must not be 0, since mirror reads
// the record at once.
Node Node::on(NodeRef record) {
    Node handle;
    handle.mirror(record);
    return handle;
}

// The record starts outside any tree; the caller links it with appendChild. Running out of memory
// leaves as Node_OutOfMemory, so callers need not handle std::bad_alloc from here.
NodeRef Node::newRecord(const std::string& name) {
    NodeRef record = 0;
    try {
        record = store().newRecord(name);
    } catch (const std::bad_alloc&) {
        ZARVEL_THROW(Node_OutOfMemory, ZarvelCorelib::outOfMemoryTemplate);
    }
    traceCreated(name);
    return record;
}

// Makes a node on the heap and enters it in the store's list of created nodes. The caller gets a
// raw pointer and gives it back through deleteTree, which asks that list before deleting.
Node* Node::create(const std::string& name) {
    std::unique_ptr<Node> node;
    try {
        node = std::make_unique<Node>();
    } catch (const std::bad_alloc&) {
        ZARVEL_THROW(Node_OutOfMemory, ZarvelCorelib::outOfMemoryTemplate);
    }
    node->mirror(newRecord(name));
    // From here on childCount and attributeView read the record itself, so this node sees changes
    // made through other handles without a refresh.
    node->isStoredNode_ = true;
    try {
        // The unique_ptr still owns the node here: should the registration throw, the node is
        // freed, and release() is reached only once the store knows it.
        store().addCreated(node.get());
    } catch (const std::bad_alloc&) {
        ZARVEL_THROW(Node_OutOfMemory, ZarvelCorelib::outOfMemoryTemplate);
    }
    return node.release();
}

// Puts the node under a new unnamed record, the holder. parent() and pathOf stop there as at the
// top of the tree, while duplicate() gains the parent it needs to place a copy.
void Node::attachToHolder(Node* node) {
    if (node == nullptr || !node->isStoredNode_)
        ZARVEL_THROW(Node_NodeIsVoid, addChildVoidTemplate);
    store().appendChild(newRecord(""), node->record_);
}

// The root gets a holder at once, as in attachToHolder, but the result is a plain handle by value
// that nobody has to delete.
Node Node::createRoot(const std::string& name) {
    const NodeRef root = newRecord(name);
    store().appendChild(newRecord(""), root);
    return on(root);
}

void Node::freeAll() {
    store().clear();
}

// Null is ignored, and the object is deleted only when removeCreated confirms it.
void Node::deleteTree(Node* node) {
    if (node != nullptr && store().removeCreated(node))
        delete node;
}

void Node::copy(Node* source, Node* target) {
    if (tracing())
        logger().trace("Node::copy: Copying node \"%\" to \"%\"",
                       ParamStream::of(source->path(), target->path()));
    // Only the target needs a record. A source without one is passed on as 0, which copyInto takes
    // as a node without attributes.
    target->requireStored();
    copyInto(source->record_, target->record_);
}

// Replaces the target's attributes but adds the copied children after those it already has. It
// calls itself once per child, so the depth of the calls follows the depth of the source tree.
void Node::copyInto(NodeRef source, NodeRef target) {
    NodeStore& nodes = store();
    if (source == 0) {
        // An empty source clears the attributes; the target's children stay.
        nodes.at(target).attributes = 0;
        nodes.at(target).attributesUsed = 0;
        return;
    }
    // The attribute lists only grow: the target shares the source's as it is now.
    nodes.at(target).attributes = nodes.at(source).attributes;
    nodes.at(target).attributesUsed = nodes.at(source).attributesUsed;
    // Only the children the source had when the copy began: a target inside the source
    // must not make the copy go on for ever.
    const std::uint32_t count = nodes.at(source).childCount;
    NodeRef child = nodes.firstChild(nodes.at(source));
    for (std::uint32_t i = 0; i < count; ++i, child = nodes.at(child).nextSibling) {
        const NodeRef copied = newRecord(nodes.nameOf(nodes.at(child)));
        nodes.appendChild(target, copied);
        if (tracing())
            logger().trace("Node::copy: Copying node \"%\" to \"%\"",
                           ParamStream::of(pathOf(child), pathOf(copied)));
        copyInto(child, copied);
    }
}

// Makes this handle stand where the other one stands, in one of three ways: a free node gives its
// name, a node from create() its record's present state, and a plain handle its snapshot
// unchanged, even if the record has grown since. isStoredNode_ is left as it was.
Node& Node::moveTo(const Node* stored) {
    if (stored->record_ == 0) {
        // A free node may go away before this copy: its name is copied.
        if (stored != this)
            ownName_ = stored->ownName_ ? std::make_unique<std::string>(*stored->ownName_) : nullptr;
        record_ = 0;
        attributes_ = 0;
        attributesUsed_ = 0;
        childCount_ = 0;
        return *this;
    }
    // The name now comes from the record, so an earlier free name must go.
    ownName_.reset();
    if (stored->isStoredNode_)
        return mirror(stored->record_);
    record_ = stored->record_;
    attributes_ = stored->attributes_;
    attributesUsed_ = stored->attributesUsed_;
    childCount_ = stored->childCount_;
    return *this;
}

// Copies the record's present attributes and child count into the handle. Each method that moves
// the handle or changes its record ends here, or the handle would go on answering from the old
// state.
inline Node& Node::mirror(NodeRef record) {
    const NodeRecord& stored = store().at(record);
    record_ = record;
    attributes_ = stored.attributes;
    attributesUsed_ = stored.attributesUsed;
    childCount_ = stored.childCount;
    // A handle on a record has no name of its own: only moveTo turns a free handle into one.
    return *this;
}

// Catches up with children and attributes added through other handles since the last snapshot.
Node& Node::refresh() {
    return mirror(record_);
}

inline void Node::requireStored() const {
    if (record_ == 0)
        ZARVEL_THROW(Node_NodeIsVoid, addChildVoidTemplate);
}

// Gives the attribute block and how many entries of it count for this handle. If a plain handle
// saw 2 entries and another handle adds a third, it still searches 2 until it is mirrored again; a
// node from create() searches 3.
NodeRef Node::attributeView(std::uint32_t& used) const {
    if (isStoredNode_) {
        const NodeRecord& stored = store().at(record_);
        used = stored.attributesUsed;
        return stored.attributes;
    }
    used = attributesUsed_;
    return attributes_;
}

std::size_t Node::childCount() const {
    return isStoredNode_ ? store().at(record_).childCount : childCount_;
}

// For a free node the reference points into this handle, so it must not be kept beyond the handle
// or its next assignment.
const std::string& Node::getName() const {
    if (record_ != 0)
        return store().nameOf(store().at(record_));
    return ownName_ ? *ownName_ : noName;
}

Node& Node::addChild(const std::string& name) {
    // The order of the tests decides the error: an unnamed node is reported before an empty child
    // name, and a free node with a proper name gets past both and is refused by requireStored.
    if (record_ != 0 ? NodeStore::isUnnamed(store().at(record_)) : !ownName_ || ownName_->empty())
        ZARVEL_THROW(Node_NodeIsVoid, addChildVoidTemplate);
    if (name.empty())
        ZARVEL_THROW(Node_EmptyNodeName, "@node.add-child.empty-node-name{Empty node name is specified.}");
    requireStored();
    store().appendChild(record_, newRecord(name));
    // The handle stays on the parent, now counting the new child. Thus addChild("a").addChild("b")
    // makes two siblings, and lastChild is needed to step down to "b".
    mirror(record_);
    if (tracing())
        logger().trace("Node::addChild: Added child \"%\" to \"%\"", ParamStream::of(name, path()));
    return *this;
}

// Both forms append the entry through setNumberedAttribute.
Node& Node::setAttribute(std::string_view name, std::string_view value) {
    return setNumberedAttribute(NodeStore::attributeId(name), name, value);
}

// The name brings its number along, which saves the lookup that the form above makes on each call.
Node& Node::setAttribute(const AttributeName& name, std::string_view value) {
    return setNumberedAttribute(name.id(), name.text(), value);
}

// Moves this handle to the child. When none is found it throws before mirror, so the handle stays
// where it was.
Node& Node::firstChild(const std::string& name) {
    const std::uint32_t count = static_cast<std::uint32_t>(childCount());
    // A void handle has a count of 0 and leaves here too, before its reference 0 could be used to
    // read the store.
    if (count == 0)
        ZARVEL_THROW(Node_NoChild, "@node.first-child.no-child{Node is a leaf node.}");
    NodeRef found = 0;
    forEachChild(record_, name, count, [&](NodeRef child) {
        found = child;
        // False ends the walk at the first hit.
        return false;
    });
    if (found == 0)
        ZARVEL_THROW(Node_NoChild, "@node.first-child.no-child{Found no child with a name \"%\"}", name);
    mirror(found);
    if (tracing())
        logger().trace("Node::firstChild: Found child \"%\"", ParamStream::of(path()));
    return *this;
}

Node& Node::lastChild(const std::string& name) {
    const std::uint32_t count = static_cast<std::uint32_t>(childCount());
    if (count == 0)
        ZARVEL_THROW(Node_NoChild, "@node.last-child.no-child{Node is a leaf node.}");
    const NodeRecord& stored = store().at(record_);
    NodeRef found = 0;
    if (name.empty()) {
        // The last child as this handle knows it: with a snapshot of 3 while the record has 5, the
        // record's own last child is too new, so childAt walks to position 2.
        found = count == stored.childCount ? stored.lastChild : childAt(stored, count - 1);
    } else if (indexed(stored)) {
        found = store().indexOf(record_).last(name, count);
    } else {
        forEachChild(record_, name, count, [&](NodeRef child) {
            found = child;
            // True keeps the walk going, so each later hit replaces the earlier one and the last
            // remains.
            return true;
        });
    }
    if (found == 0)
        ZARVEL_THROW(Node_NoChild, "@node.last-child.no-child{Found no child with a name \"%\"}", name);
    mirror(found);
    if (tracing())
        logger().trace("Node::lastChild: Found child \"%\"", ParamStream::of(path()));
    return *this;
}

Node& Node::parent() {
    // A root's parent is its holder, which has no name.
    const NodeStore& nodes = store();
    // A free node has no record to ask, so 0 stands for no parent and ends in the same error.
    const NodeRef parentRef = record_ == 0 ? 0 : nodes.at(record_).parent;
    if (parentRef == 0 || NodeStore::isUnnamed(nodes.at(parentRef)))
        ZARVEL_THROW(Node_NodeIsVoid, parentVoidTemplate);
    mirror(parentRef);
    if (tracing())
        logger().trace("Node::parent: Parent node \"%\"", ParamStream::of(path()));
    return *this;
}

Node& Node::root() {
    // The same walk as calling parent() until it refuses, without raising an exception
    // at every root, which converters reach once per line.
    const NodeStore& nodes = store();
    const bool traced = tracing();
    NodeRef top = record_;
    for (;;) {
        const NodeRef parentRef = top == 0 ? 0 : nodes.at(top).parent;
        if (parentRef == 0 || NodeStore::isUnnamed(nodes.at(parentRef)))
            break;
        // Each step is traced as a move to the parent; untraced, only the last one counts.
        if (traced)
            parent();
        top = parentRef;
    }
    // When traced, parent() has already moved the handle to the top; a handle that started at the
    // root is not mirrored again and keeps its snapshot.
    if (top != record_)
        mirror(top);
    if (traced)
        logger().trace("Node::root: Root node \"%\"", ParamStream::of(getName()));
    return *this;
}

void Node::children(const std::string& name, std::vector<Node>& into) const {
    // The room of `into` is kept: only its handles are replaced.
    into.clear();
    const std::uint32_t count = static_cast<std::uint32_t>(childCount());
    if (count == 0)
        return;
    // For a name the number of hits is unknown beforehand, so room is reserved only when all
    // children are wanted.
    if (name.empty())
        into.reserve(count);
    forEachChild(record_, name, count, [&](NodeRef child) {
        into.emplace_back();
        into.back().mirror(child);
        return true;
    });
}

// Climbs from the record to the top, collecting pointers to the names, then joins them in reverse,
// as in "a=>b=>c". The unnamed holder ends the climb and does not show in the path.
std::string Node::pathOf(NodeRef record) {
    const NodeStore& nodes = store();
    std::vector<const std::string*> names;
    for (; record != 0 && !NodeStore::isUnnamed(nodes.at(record)); record = nodes.at(record).parent)
        names.push_back(&nodes.nameOf(nodes.at(record)));
    std::string text;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!text.empty())
            text += pathSeparator;
        text += **name;
    }
    return text;
}

std::string Node::path() const {
    if (record_ != 0)
        return pathOf(record_);
    return getName();
}

// Tells a missing attribute from one with an empty value, which attributeText cannot, since it
// answers both with an empty view.
bool Node::hasAttribute(std::string_view name) const {
    if (record_ == 0)
        return false;
    std::uint32_t used = 0;
    const NodeRef block = attributeView(used);
    std::string_view value;
    return store().findAttribute(block, used, name, value);
}

std::string_view Node::attributeText(std::string_view name) const {
    if (record_ == 0)
        return std::string_view();
    std::uint32_t used = 0;
    const NodeRef block = attributeView(used);
    std::string_view value;
    if (!store().findAttribute(block, used, name, value))
        return std::string_view();
    return value;
}

// Copies the node with its subtree and appends the copy as the last child of the same parent,
// under its own name if none is given. This handle stays on the original; the returned one is on
// the copy.
Node Node::duplicate(const std::string& name) {
    if (tracing())
        logger().trace("Node::duplicate: Duplicating node \"%\"", ParamStream::of(path()));
    requireStored();
    const NodeRef parentRef = store().at(record_).parent;
    // A root passes because its holder is its parent; a node from create() that was not attached
    // anywhere is refused before any record is made.
    if (parentRef == 0)
        ZARVEL_THROW(Node_NodeIsVoid, parentVoidTemplate);
    const NodeRef copied = newRecord(name.empty() ? getName() : name);
    if (tracing())
        logger().trace("Node::copy: Copying node \"%\" to \"%\"",
                       ParamStream::of(pathOf(record_), pathOf(copied)));
    copyInto(record_, copied);
    store().appendChild(parentRef, copied);
    refresh();
    return on(copied);
}

bool Node::isTracing() {
    return tracing();
}

std::string Node::getAttribute(std::string_view name) const {
    return std::string(attributeText(name));
}

void Node::traceSetAttribute(std::string_view name, std::string_view value) const {
    logger().trace("Node::setAttribute: %[%]=% ",
                   ParamStream::of(path(), std::string(name), std::string(value)));
}

inline Node& Node::setNumberedAttribute(std::uint32_t id, std::string_view name, std::string_view value) {
    appendAttributes(&id, &value, 1);
    if (tracing())
        traceSetAttribute(name, value);
    return *this;
}

Node& Node::setAttributes(const AttributeName* names, const std::string_view* values, std::size_t count) {
    std::uint32_t ids[NodeStore::maxNamesFound];
    // Entries go in batches that fit the ids array: with a limit of 8, 20 entries would go as 8, 8
    // and 4. The second condition runs the body once for a count of 0, so that a void node is
    // refused even then.
    for (std::size_t done = 0; done < count || done == 0; done += NodeStore::maxNamesFound) {
        const std::size_t part = std::min(count - done, NodeStore::maxNamesFound);
        for (std::size_t i = 0; i < part; ++i)
            ids[i] = names[done + i].id();
        appendAttributes(ids, values + done, part);
        if (tracing()) {
            for (std::size_t i = done; i < done + part; ++i)
                traceSetAttribute(names[i].text(), values[i]);
        }
    }
    return *this;
}

inline void Node::appendAttributes(const std::uint32_t* ids, const std::string_view* values,
                                   std::size_t count) {
    // Must come before the record is read, since a void handle has only the reference 0.
    requireStored();
    NodeRecord& record = store().at(record_);
    // One entry (setAttribute) goes without the loops over entries.
    if (count == 1)
        store().appendAttribute(record, ids[0], values[0]);
    else
        store().appendAttributes(record, ids, values, count);
    // Without this the handle would not find the attributes it has just set.
    mirror(record_);
}

void Node::attributeTexts(const std::string_view* names, std::string_view* values, std::size_t count) const {
    // Cleared first so that a void handle returns empty views rather than whatever the caller's
    // array held. values[i] answers names[i].
    std::fill(values, values + count, std::string_view());
    if (record_ == 0)
        return;
    std::uint32_t used = 0;
    // Taken once, so every batch searches the same block and the same number of entries.
    const NodeRef block = attributeView(used);
    for (std::size_t done = 0; done < count; done += NodeStore::maxNamesFound)
        store().findAttributes(block, used, names + done, values + done,
                               std::min(count - done, NodeStore::maxNamesFound));
}

void Node::attributeTexts(const AttributeName* names, std::string_view* values, std::size_t count) const {
    std::fill(values, values + count, std::string_view());
    if (record_ == 0)
        return;
    std::uint32_t used = 0;
    const NodeRef block = attributeView(used);
    std::uint32_t ids[NodeStore::maxNamesFound];
    for (std::size_t done = 0; done < count; done += NodeStore::maxNamesFound) {
        const std::size_t part = std::min(count - done, NodeStore::maxNamesFound);
        // The names' numbers are gathered into a plain array for the search, at most maxNamesFound
        // at a time, which is the array's size.
        for (std::size_t i = 0; i < part; ++i)
            ids[i] = names[done + i].id();
        store().findAttributeIds(block, used, ids, values + done, part);
    }
}

std::string_view Node::attributeText(const AttributeName& name) const {
    if (record_ == 0)
        return std::string_view();
    std::uint32_t used = 0;
    const NodeRef block = attributeView(used);
    std::string_view value;
    return store().findAttributeId(block, used, name.id(), value) ? value : std::string_view();
}

// The number is looked up here once, so a name used for many nodes is best built once and reused.
Node::AttributeName::AttributeName(std::string_view name) : text_(name), id_(NodeStore::attributeId(name)) {}

// Returns a new vector per call; the form that fills a given vector spares the allocation in
// loops.
std::vector<Node> Node::children(const std::string& name) const {
    std::vector<Node> result;
    children(name, result);
    return result;
}

} // namespace Zarvel
