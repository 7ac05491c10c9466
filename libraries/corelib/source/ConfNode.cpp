/*
 * Builds, searches, merges and streams a tree of named, typed configuration nodes whose values are
 * kept as text. A typed getter first checks the node's type and then converts the stored text,
 * while a setter makes the same kind of check and writes text back. Children sit in a map under
 * their name and, in parallel, in a list of names that keeps their order, so both must change
 * together. A parent owns its children through counted pointers, while a child points back with a
 * plain pointer that has to be cleared when the two part.
 */
#include "ConfNode.h"

#include "FileTools.h"
#include "StringTools.h"

#include <cstdlib>
#include <new>

namespace ZarvelCorelib {

namespace {

// Pairs a fresh node with a new count of 1. Both allocations are the non-throwing kind, so failure
// shows up as null here and is turned into Factory_OutOfMemory.
ConfNodePtr adopt(ConfNode* node) {
    if (!node)
        throw ConfNode::Factory_OutOfMemory(outOfMemoryTemplate);
    int* count = new (std::nothrow) int(1);
    if (!count) {
        // No counted pointer owns the node yet, so it would leak if it were not deleted by hand.
        delete node;
        throw ConfNode::Factory_OutOfMemory(outOfMemoryTemplate);
    }
    return ConfNodePtr::adoptNew(node, count);
}

} // namespace

ConfNodePtr ConfNode::factory(const std::string& name, int type) {
    try {
        return adopt(new (std::nothrow) ConfNode(name, type));
    } catch (const std::bad_alloc&) {
        // The nothrow form covers only the node's own memory. Copying the name inside the
        // constructor can still throw bad_alloc, which is turned into the same error here.
        throw Factory_OutOfMemory(outOfMemoryTemplate);
    }
}

ConfNodePtr ConfNode::factory(const std::string& name) {
    return factory(name, ConfTypeNone);
}

ConfNodePtr ConfNode::factory(const ConfNode& node) {
    try {
        return adopt(new (std::nothrow) ConfNode(node));
    } catch (const std::bad_alloc&) {
        throw Factory_OutOfMemory(outOfMemoryTemplate);
    }
}

ConfNodePtr ConfNode::createRoot() {
    return factory("root");
}

ConfNode::ConfNode(const std::string& name, int type) : name_(name), type_(type) {}

ConfNode::ConfNode(const ConfNode& other)
    : name_(other.name_), type_(other.type_), attributes_(other.attributes_), value_(other.value_),
      list_(other.list_), separator_(other.separator_) {
    // Walks the order list rather than the map, which would give the children sorted by name. Each
    // child is copied through the factory, so the recursion reaches the whole subtree and the copy
    // shares no node with the source.
    for (const std::string& childName : other.childOrder_) {
        auto child = other.children_.find(childName);
        if (child != other.children_.end())
            addChild(factory(*child->second));
    }
}

ConfNode::~ConfNode() {
    // A child may be held elsewhere and outlive this node: it must not keep pointing here.
    for (auto& child : children_)
        if (child.second && child.second->parent_ == this)
            child.second->parent_ = nullptr;
}

// Climbs to the topmost node and puts the names together on the way back, so b under a under root
// gives "root.a.b".
std::string ConfNode::getPath() const {
    return parent_ ? parent_->getPath() + "." + name_ : name_;
}

// The result is a plain pointer that does not keep the parent alive. A top node raises an error
// instead of returning null.
ConfNode* ConfNode::getParent() const {
    if (!parent_)
        throw GetParent_NoParent();
    return parent_;
}

ConfNodePtr ConfNode::getChild(const std::string& name) const {
    auto child = children_.find(name);
    return child == children_.end() ? ConfNodePtr() : child->second;
}

// Takes one component off the front per level and lets the child search for the rest: "a.b.c"
// looks up "a" here and passes "b.c" on. The path is taken by value because it is used up on the
// way. An empty component ends the search with an empty pointer.
ConfNodePtr ConfNode::findNode(std::string path) const {
    std::string component = StringTools::popToken(path, '.');
    if (component.empty())
        return ConfNodePtr();
    ConfNodePtr child = getChild(component);
    if (!child || path.empty())
        return child;
    return child->findNode(path);
}

// Walks down like findNode but fills the gaps. For "a.b" with type 2 and neither present, "a" is
// made with type 0 and "b" with type 2. An inner node that exists is kept whatever its type.
ConfNodePtr ConfNode::getOrCreateNode(std::string path, int type) {
    std::string component = StringTools::popToken(path, '.');
    if (component.empty())
        return ConfNodePtr();
    ConfNodePtr child = getChild(component);
    bool last = path.empty();
    // Only the last node has to match the type. One of another type is detached with its value and
    // children, and the local pointer is emptied so that the creation step below runs. The new
    // node then goes to the end of the child order.
    if (last && child && child->type_ != type) {
        removeChild(component);
        child.release();
    }
    if (!child) {
        try {
            child = factory(component, last ? type : ConfTypeNone);
        } catch (const Factory_OutOfMemory&) {
            return ConfNodePtr();
        }
        addChild(child);
    }
    return last ? child : child->getOrCreateNode(path, type);
}

// The child must not be an empty pointer. The name check comes before any change, so a duplicate
// leaves both nodes as they were. The name becomes the map key, which is why it has to be final by
// now.
void ConfNode::addChild(const ConfNodePtr& child) {
    if (children_.count(child->name_))
        throw AddChild_NameAlreadyInUse("@conf-node.add-child.name-already-in-use{Cannot add child node \"" +
                                        child->name_ + "\" to \"" + getPath() +
                                        "\" because another child with that name already exists};");
    children_[child->name_] = child;
    childOrder_.push_back(child->name_);
    child->parent_ = this;
}

// Drops this node's reference. The child lives on without a parent if a caller still holds a
// pointer to it.
void ConfNode::removeChild(const std::string& name) {
    auto child = children_.find(name);
    if (child == children_.end())
        throw RemoveChild_NotFound("@conf-node.remove-child.not-found{Cannot remove child node \"" + name +
                                   "\" from \"" + getPath() + "\" because no such child exists};");
    // The child may have been added to another node since, and that newer link must stay.
    if (child->second->parent_ == this)
        child->second->parent_ = nullptr;
    children_.erase(child);
    for (auto it = childOrder_.begin(); it != childOrder_.end(); ++it) {
        if (*it == name) {
            // Names are unique among the children, so the first match is the only one. A name left
            // behind here would make serialize follow an empty pointer.
            childOrder_.erase(it);
            break;
        }
    }
}

void ConfNode::setAttribute(const std::string& name, const std::string& value) {
    attributes_[name] = value;
}

// The other node wins where both have an entry: its type, value and attributes overwrite those
// here, while attributes and children found only here stay. Children of the same name are merged
// recursively, and new ones are added at the end of the order.
bool ConfNode::merge(const ConfNode& other) {
    if (name_ != other.name_)
        return false;
    type_ = other.type_;
    value_ = other.value_;
    for (const auto& attribute : other.attributes_)
        attributes_[attribute.first] = attribute.second;
    for (const std::string& childName : other.childOrder_) {
        // Attaching the other tree's own child would change its parent link, so a deep copy is
        // used.
        ConfNodePtr copy = factory(*other.getChild(childName));
        ConfNodePtr existing = getChild(childName);
        if (existing)
            existing->merge(*copy);
        else
            addChild(copy);
    }
    return true;
}

// The order of the fields is the format, and deserialize must read exactly the same sequence. The
// separator and the elements are written for list nodes only. Counts are cast to unsigned int to
// match the type the reader uses, and children follow in child order.
void ConfNode::serialize(StreamBase& stream) const {
    stream << name_ << type_ << value_;
    if (type_ == ConfTypeList) {
        stream << separator_ << static_cast<unsigned int>(list_.size());
        for (const std::string& element : list_)
            stream << element;
    }
    stream << static_cast<unsigned int>(attributes_.size());
    for (const auto& attribute : attributes_)
        stream << attribute.first << attribute.second;
    stream << static_cast<unsigned int>(childOrder_.size());
    for (const std::string& childName : childOrder_)
        getChild(childName)->serialize(stream);
}

// Meant for a node that has no children yet and is not attached: children already present are not
// cleared, and one of the same name would raise AddChild_NameAlreadyInUse. The type is read early
// because it decides whether a list part follows.
void ConfNode::deserialize(StreamBase& stream) {
    stream >> name_ >> type_ >> value_;
    unsigned int count = 0;
    if (type_ == ConfTypeList) {
        stream >> separator_ >> count;
        list_.clear();
        for (unsigned int i = 0; i < count; ++i) {
            std::string element;
            stream >> element;
            list_.push_back(element);
        }
    }
    // Reset so that a read that leaves the variable untouched cannot reuse the list's count.
    count = 0;
    stream >> count;
    attributes_.clear();
    for (unsigned int i = 0; i < count; ++i) {
        std::string name, value;
        stream >> name >> value;
        attributes_[name] = value;
    }
    count = 0;
    stream >> count;
    for (unsigned int i = 0; i < count; ++i) {
        // The name "root" is only a placeholder. The child has to read its real name before
        // addChild files it under that name.
        ConfNodePtr child = createRoot();
        child->deserialize(stream);
        addChild(child);
    }
}

void ConfNode::requireGet(int type, const char* word) const {
    if (type_ != type)
        throw Get_WrongType(std::string("@conf-node.get.wrong-type{Trying to get ") + word +
                            " value from node " + getPath() + " but this node is of type " +
                            confTypeName(type_) + "};");
}

void ConfNode::requireSet(int type, const char* word) const {
    if (type_ != type)
        throw Set_WrongType(std::string("@conf-node.set.wrong-type{Trying to set ") + word +
                            " value in node " + getPath() + " but this node is of type " +
                            confTypeName(type_) + "};");
}

// The comparison is exact and case-sensitive, so "yes" is true while "Yes", "1" and an empty value
// are false.
bool ConfNode::getBool() const {
    requireGet(ConfTypeBool, "bool");
    return value_ == "true" || value_ == "yes" || value_ == "on" || value_ == "active" || value_ == "ok";
}

int64_t ConfNode::getInt() const {
    requireGet(ConfTypeInt, "int");
    return StringTools::toInt64(value_);
}

uint64_t ConfNode::getUInt() const {
    requireGet(ConfTypeUInt, "uint");
    return StringTools::toUInt64(value_);
}

double ConfNode::getFloat() const {
    requireGet(ConfTypeFloat, "float");
    // Plain atof: a value beyond the range of a double reads as infinity.
    return std::atof(value_.c_str());
}

std::string ConfNode::getString() const {
    requireGet(ConfTypeString, "string");
    return value_;
}

DateTime ConfNode::getDateTime() const {
    requireGet(ConfTypeDateTime, "datetime");
    return DateTimeDetails(value_).toDateTime();
}

// Time conversion needs a full date, so a fixed day is put in front: "08:30:00" is parsed as
// "2000-01-01T08:30:00". The way through DateTime and back turns the parsed fields into an instant
// and that instant into fields again.
DateTimeDetails ConfNode::getTimeOfDay() const {
    requireGet(ConfTypeTimeOfDay, "time-of-day");
    return DateTimeDetails(DateTimeDetails("2000-01-01T" + value_).toDateTime());
}

TimeZone ConfNode::getTimeZone() const {
    requireGet(ConfTypeTimeZone, "timezone");
    return TimeZone(value_);
}

TimeSpan ConfNode::getTimeSpan() const {
    requireGet(ConfTypeTimeSpan, "timespan");
    return TimeSpan(value_);
}

// Trailing separators are stripped from a copy on reading, so the stored text stays as it was set.
std::string ConfNode::getDir() const {
    requireGet(ConfTypeDir, "dir");
    std::string dir = value_;
    return FileTools::stripTrailingSeparators(dir);
}

std::string ConfNode::getFile() const {
    requireGet(ConfTypeFile, "file");
    std::string file = value_;
    return FileTools::toSlashes(file);
}

// Hands out a reference to the node's own list, which later list changes alter and which ends with
// the node.
const ConfNode::TextList& ConfNode::getList() const {
    requireGet(ConfTypeList, "list");
    return list_;
}

// Goes through the typed getters where a conversion exists, so the text comes out in one form: a
// bool stored as "yes" gives "true". Type 0 and unknown codes give an empty string even if a value
// text is set.
std::string ConfNode::getAsString() const {
    switch (type_) {
    case ConfTypeBool:
        return getBool() ? "true" : "false";
    case ConfTypeInt:
        return StringTools::toString(getInt());
    case ConfTypeUInt:
        return StringTools::toString(getUInt());
    case ConfTypeFloat:
        return StringTools::toString(getFloat());
    case ConfTypeString:
        return value_;
    case ConfTypeDateTime:
        return getDateTime().toString(true, false, false);
    case ConfTypeTimeOfDay: {
        std::string text = getTimeOfDay().toString(false, false, false);
        // Skips the 11 characters of a date and its "T" and keeps the next 8, so
        // "2000-01-01T08:30:00" gives "08:30:00". The length check keeps substr from throwing on a
        // shorter text.
        return text.size() > 11 ? text.substr(11, 8) : std::string();
    }
    case ConfTypeTimeZone:
        return getTimeZone().toString();
    case ConfTypeTimeSpan:
        return getTimeSpan().toString();
    case ConfTypeDir:
        return getDir();
    case ConfTypeFile:
        return getFile();
    case ConfTypeList:
        return StringTools::join(list_, separator_);
    default:
        return std::string();
    }
}

// Writes one of two words that getBool reads back to the same value.
void ConfNode::setBool(bool value) {
    requireSet(ConfTypeBool, "bool");
    value_ = value ? "true" : "false";
}

void ConfNode::setInt(int64_t value) {
    requireSet(ConfTypeInt, "int");
    value_ = StringTools::toString(value);
}

void ConfNode::setUInt(uint64_t value) {
    requireSet(ConfTypeUInt, "uint");
    value_ = StringTools::toString(value);
}

void ConfNode::setFloat(double value) {
    requireSet(ConfTypeFloat, "float");
    value_ = StringTools::toString(value);
}

void ConfNode::setString(const std::string& value) {
    requireSet(ConfTypeString, "string");
    value_ = value;
}

void ConfNode::setTimeZone(const TimeZone& value) {
    requireSet(ConfTypeTimeZone, "timezone");
    value_ = value.toString();
}

void ConfNode::setTimeSpan(const TimeSpan& value) {
    requireSet(ConfTypeTimeSpan, "timespan");
    value_ = value.toString();
}

void ConfNode::setDir(const std::string& value) {
    requireSet(ConfTypeDir, "dir");
    value_ = value;
}

void ConfNode::setFile(const std::string& value) {
    requireSet(ConfTypeFile, "file");
    value_ = value;
}

void ConfNode::setList(const std::string& text, char separator) {
    requireSet(ConfTypeList, "list");
    separator_ = separator;
    list_.clear();
    StringTools::split(text, list_, separator);
}

void ConfNode::setList(const TextList& list, char separator) {
    requireSet(ConfTypeList, "list");
    // A caller may pass back what getList returned; then only the separator changes.
    if (&list != &list_)
        list_ = list;
    separator_ = separator;
}

// Appends the text as one element, without splitting it at the separator.
void ConfNode::addListElement(const std::string& text) {
    if (type_ != ConfTypeList)
        throw Set_WrongType("@conf-node.set.wrong-type{Trying to set add list value element in node " +
                            getPath() + " but this node is of type " + confTypeName(type_) + "};");
    list_.push_back(text);
}

} // namespace ZarvelCorelib
