#include "Node.h"

#include "LogLevels.h"
#include "ModuleLogger.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Zarvel {

using ZarvelCorelib::LogLevelTrace;
using ZarvelCorelib::ParamStream;

// The children of a stored node in the order they were added. A long list also has, for
// each name, the positions of the children of that name, ascending; a short one is
// searched directly, which is quicker than an index and needs no memory of its own.
struct Node::ChildList {
    // From this many children on, the list keeps the index.
    static const std::size_t indexFrom = 16;
    using Index = std::unordered_map<std::string_view, std::vector<std::size_t>>;

    std::vector<Node*> nodes;
    // Keyed by the children's own names.
    std::unique_ptr<Index> byName;

    void add(Node* child) {
        nodes.push_back(child);
        if (byName)
            (*byName)[*child->name_].push_back(nodes.size() - 1);
        else if (nodes.size() >= indexFrom)
            buildIndex();
    }
    void buildIndex() {
        byName = std::make_unique<Index>();
        for (std::size_t position = 0; position < nodes.size(); ++position)
            (*byName)[*nodes[position]->name_].push_back(position);
    }
    // The positions below `count` of the children named `name`, ascending.
    template <typename Visit>
    void forEachNamed(const std::string& name, std::size_t count, Visit visit) const {
        if (byName) {
            const auto found = byName->find(name);
            if (found == byName->end())
                return;
            for (std::size_t position : found->second) {
                if (position >= count || !visit(position))
                    return;
            }
            return;
        }
        for (std::size_t position = 0; position < count; ++position) {
            if (*nodes[position]->name_ == name && !visit(position))
                return;
        }
    }
    // The last position below `count` of a child named `name`; false when there is none.
    bool lastNamed(const std::string& name, std::size_t count, std::size_t& position) const {
        if (byName) {
            const auto found = byName->find(name);
            if (found == byName->end() || found->second.front() >= count)
                return false;
            position = *(std::lower_bound(found->second.begin(), found->second.end(), count) - 1);
            return true;
        }
        for (std::size_t at = count; at > 0; --at) {
            if (*nodes[at - 1]->name_ == name) {
                position = at - 1;
                return true;
            }
        }
        return false;
    }
};

// The attributes of a node, sorted by name. Attribute names are the converters' fixed
// vocabulary: each is kept once for the process and the list holds a reference to it.
struct Node::Attributes {
    using Entry = std::pair<const std::string*, std::string>;
    std::vector<Entry> entries;

    std::vector<Entry>::const_iterator find(const std::string& name) const {
        const auto at = lowerBound(name);
        return at != entries.end() && *at->first == name ? at : entries.end();
    }
    std::vector<Entry>::const_iterator lowerBound(const std::string& name) const {
        return std::lower_bound(
            entries.begin(), entries.end(), name,
            [](const Entry& entry, const std::string& key) { return *entry.first < key; });
    }
    void set(const std::string& name, const std::string& value) {
        const auto at = lowerBound(name);
        const auto position = entries.begin() + (at - entries.cbegin());
        if (at != entries.end() && *at->first == name)
            position->second = value;
        else
            entries.emplace(position, internName(name), value);
    }
    static const std::string* internName(const std::string& name) {
        // Never freed: handles and free nodes may outlive every tree.
        static auto* const names = new std::unordered_set<std::string>();
        static auto* const lock = new std::mutex();
        std::lock_guard<std::mutex> guard(*lock);
        return &*names->insert(name).first;
    }
};

// The holder of every root of the process. The list is freed at exit; the trees are not.
struct Node::Holders {
    std::vector<Node*> list;
};

namespace {

const char* const addChildVoidTemplate =
    "@node.add-child.node-is-void{Unable to do operations on this void node.}";
const char* const parentVoidTemplate = "@node.parent.node-is-void{Parent node is void.}";

ZarvelCorelib::Logger& logger() {
    static ZarvelCorelib::Logger& instance = makeModuleLogger("Node");
    return instance;
}

bool tracing() {
    return logger().isEnabled(LogLevelTrace);
}

const std::vector<Node*> noChildren;
const std::string noName;

} // namespace

const char* const Node::pathSeparator = "=>";

Node::Node() : name_(&noName), parent_(nullptr), stored_(nullptr), childCount_(0) {}

Node::Node(const std::string& name)
    : ownName_(name), name_(&ownName_), parent_(nullptr), stored_(nullptr), childCount_(0) {
    if (tracing())
        logger().trace("Node::Node: Created node \"%\"", ParamStream::of(name));
}

Node::Node(const Node& other)
    : name_(&noName), parent_(other.parent_), stored_(other.stored_), childCount_(other.childCount_),
      attributes_(other.attributes_) {
    takeName(other);
}

Node& Node::operator=(const Node& other) {
    if (this != &other)
        moveTo(&other);
    return *this;
}

Node::~Node() = default;

Node::Holders& Node::holders() {
    static Holders instance;
    return instance;
}

Node* Node::create(const std::string& name) {
    try {
        Node* node = new Node(name);
        node->stored_ = node;
        return node;
    } catch (const std::bad_alloc&) {
        ZARVEL_THROW(Node_OutOfMemory, ZarvelCorelib::outOfMemoryTemplate);
    }
}

void Node::attachToHolder(Node* node) {
    if (node == nullptr || node->stored_ != node)
        ZARVEL_THROW(Node_NodeIsVoid, addChildVoidTemplate);
    Node* holder = create("");
    node->parent_ = holder;
    holder->appendChild(node);
    holders().list.push_back(holder);
}

Node Node::createRoot(const std::string& name) {
    Node* root = create(name);
    attachToHolder(root);
    return Node(*root);
}

void Node::freeAll() {
    std::vector<Node*> list;
    list.swap(holders().list);
    for (Node* holder : list)
        deleteTree(holder);
}

void Node::deleteTree(Node* node) {
    if (node == nullptr)
        return;
    if (node->childList_) {
        for (Node* child : node->childList_->nodes)
            deleteTree(child);
    }
    delete node;
}

void Node::copy(Node* source, Node* target) {
    if (tracing())
        logger().trace("Node::copy: Copying node \"%\" to \"%\"",
                       ParamStream::of(source->path(), target->path()));
    source = source->stored_ != nullptr ? source->stored_ : source;
    target->requireStored();
    target = target->stored_;
    target->attributes_ = source->attributes_;
    // Only the children the source had when the copy began: a target inside the source
    // must not make the copy go on for ever.
    const std::size_t count = source->childCount_;
    for (std::size_t i = 0; i < count; ++i) {
        Node* child = source->childList_->nodes[i];
        copy(child, target->appendNewChild(*child->name_));
    }
}

void Node::takeName(const Node& source) {
    if (source.stored_ != nullptr) {
        name_ = source.name_;
    } else if (&source != this) {
        // A free node may go away before this copy: its name is copied.
        ownName_ = *source.name_;
        name_ = &ownName_;
    }
}

Node& Node::moveTo(const Node* stored) {
    takeName(*stored);
    parent_ = stored->parent_;
    stored_ = stored->stored_;
    childCount_ = stored->childCount_;
    attributes_ = stored->attributes_;
    return *this;
}

Node& Node::refresh() {
    return moveTo(stored_);
}

void Node::requireStored() const {
    if (stored_ == nullptr)
        ZARVEL_THROW(Node_NodeIsVoid, addChildVoidTemplate);
}

const std::vector<Node*>& Node::storedChildren() const {
    if (stored_ == nullptr || !stored_->childList_)
        return noChildren;
    return stored_->childList_->nodes;
}

void Node::appendChild(Node* child) {
    if (!childList_)
        childList_ = std::make_unique<ChildList>();
    childList_->add(child);
    childCount_ = childList_->nodes.size();
}

Node* Node::appendNewChild(const std::string& name) {
    Node* child = create(name);
    child->parent_ = this;
    appendChild(child);
    return child;
}

Node& Node::addChild(const std::string& name) {
    if (name_->empty())
        ZARVEL_THROW(Node_NodeIsVoid, addChildVoidTemplate);
    if (name.empty())
        ZARVEL_THROW(Node_EmptyNodeName, "@node.add-child.empty-node-name{Empty node name is specified.}");
    requireStored();
    stored_->appendNewChild(name);
    refresh();
    if (tracing())
        logger().trace("Node::addChild: Added child \"%\" to \"%\"", ParamStream::of(name, path()));
    return *this;
}

Node& Node::setAttribute(const std::string& name, const std::string& value) {
    requireStored();
    Node* stored = stored_;
    // Give up this handle's share first, so that a map no other snapshot holds is changed
    // in place; a map that another snapshot still holds is copied.
    if (stored != this)
        attributes_.reset();
    if (!stored->attributes_)
        stored->attributes_ = std::make_shared<Attributes>();
    else if (stored->attributes_.use_count() > 1)
        stored->attributes_ = std::make_shared<Attributes>(*stored->attributes_);
    stored->attributes_->set(name, value);
    refresh();
    if (tracing())
        logger().trace("Node::setAttribute: %[%]=% ", ParamStream::of(path(), name, value));
    return *this;
}

Node& Node::firstChild(const std::string& name) {
    if (childCount_ == 0)
        ZARVEL_THROW(Node_NoChild, "@node.first-child.no-child{Node is a leaf node.}");
    std::size_t position = 0;
    if (!name.empty()) {
        bool found = false;
        stored_->childList_->forEachNamed(name, childCount_, [&](std::size_t at) {
            position = at;
            found = true;
            return false;
        });
        if (!found)
            ZARVEL_THROW(Node_NoChild, "@node.first-child.no-child{Found no child with a name \"%\"}", name);
    }
    moveTo(storedChildren()[position]);
    if (tracing())
        logger().trace("Node::firstChild: Found child \"%\"", ParamStream::of(path()));
    return *this;
}

Node& Node::lastChild(const std::string& name) {
    if (childCount_ == 0)
        ZARVEL_THROW(Node_NoChild, "@node.last-child.no-child{Node is a leaf node.}");
    std::size_t position = childCount_ - 1;
    if (!name.empty() && !stored_->childList_->lastNamed(name, childCount_, position))
        ZARVEL_THROW(Node_NoChild, "@node.last-child.no-child{Found no child with a name \"%\"}", name);
    moveTo(storedChildren()[position]);
    if (tracing())
        logger().trace("Node::lastChild: Found child \"%\"", ParamStream::of(path()));
    return *this;
}

Node& Node::parent() {
    // A root's parent is its holder, which has no name.
    if (parent_ == nullptr || parent_->name_->empty())
        ZARVEL_THROW(Node_NodeIsVoid, parentVoidTemplate);
    moveTo(parent_);
    if (tracing())
        logger().trace("Node::parent: Parent node \"%\"", ParamStream::of(path()));
    return *this;
}

Node& Node::root() {
    // The same walk as calling parent() until it refuses, without raising an exception
    // at every root, which converters reach once per line.
    while (parent_ != nullptr && !parent_->name_->empty())
        parent();
    if (tracing())
        logger().trace("Node::root: Root node \"%\"", ParamStream::of(*name_));
    return *this;
}

std::vector<Node> Node::children(const std::string& name) const {
    std::vector<Node> result;
    if (childCount_ == 0)
        return result;
    const std::vector<Node*>& nodes = storedChildren();
    if (name.empty()) {
        result.reserve(childCount_);
        for (std::size_t i = 0; i < childCount_; ++i)
            result.emplace_back(*nodes[i]);
        return result;
    }
    stored_->childList_->forEachNamed(name, childCount_, [&](std::size_t position) {
        result.emplace_back(*nodes[position]);
        return true;
    });
    return result;
}

std::string Node::path() const {
    if (name_->empty())
        return std::string();
    std::vector<const std::string*> names{name_};
    for (const Node* node = parent_; node != nullptr && !node->name_->empty(); node = node->parent_)
        names.push_back(node->name_);
    std::string text;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!text.empty())
            text += pathSeparator;
        text += **name;
    }
    return text;
}

bool Node::hasAttribute(const std::string& name) const {
    return attributes_ && attributes_->find(name) != attributes_->entries.end();
}

std::string Node::getAttribute(const std::string& name) const {
    if (!attributes_)
        return std::string();
    const auto found = attributes_->find(name);
    return found == attributes_->entries.end() ? std::string() : found->second;
}

Node Node::duplicate(const std::string& name) {
    if (tracing())
        logger().trace("Node::duplicate: Duplicating node \"%\"", ParamStream::of(path()));
    requireStored();
    if (parent_ == nullptr)
        ZARVEL_THROW(Node_NodeIsVoid, parentVoidTemplate);
    Node* node = create(name.empty() ? *name_ : name);
    copy(stored_, node);
    node->parent_ = parent_;
    parent_->appendChild(node);
    refresh();
    return Node(*node);
}

bool Node::isTracing() {
    return tracing();
}

} // namespace Zarvel
