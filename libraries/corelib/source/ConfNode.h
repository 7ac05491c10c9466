#pragma once
// One node of the typed configuration tree: a name, a type code (ConfTypes.h, 0 to 12),
// the value as text, a list of texts with its separator, free-form attributes and named
// children held through reference-counted pointers. The configuration file loader builds
// trees of nodes, serialises them into a StringStream and the configuration base
// deserialises and queries them.

#include "ConfNodePtr.h"
#include "ConfTypes.h"
#include "DateTime.h"
#include "DateTimeDetails.h"
#include "Exception.h"
#include "StreamBase.h"
#include "TimeSpan.h"
#include "TimeZone.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace ZarvelCorelib {

class ConfNode {
public:
    ZARVEL_ERROR_CLASS(Factory_OutOfMemory);
    ZARVEL_ERROR_CLASS(GetParent_NoParent);
    ZARVEL_ERROR_CLASS(AddChild_NameAlreadyInUse);
    ZARVEL_ERROR_CLASS(RemoveChild_NotFound);
    ZARVEL_ERROR_CLASS(Get_WrongType);
    ZARVEL_ERROR_CLASS(Set_WrongType);

    using TextList = std::list<std::string>;

    // New nodes with count 1; ConfNode::Factory_OutOfMemory when they cannot be made.
    static ConfNodePtr factory(const std::string& name, int type);
    static ConfNodePtr factory(const std::string& name);
    static ConfNodePtr factory(const ConfNode& node); // deep copy without parent
    static ConfNodePtr createRoot();                  // a node "root" of type 0

    ConfNode(const std::string& name, int type);
    // Deep copy: the children are copied in child order; the copy has no parent.
    ConfNode(const ConfNode& other);
    ConfNode& operator=(const ConfNode&) = delete;
    // Releases every child; a child still held elsewhere is left without a parent.
    virtual ~ConfNode();

    const std::string& getName() const { return name_; }
    int getType() const { return type_; }
    const std::map<std::string, std::string>& getAttributes() const { return attributes_; }
    const std::string& getValueText() const { return value_; }
    char getSeparator() const { return separator_; }

    // The name preceded by the parent's path and "." (root.a.b).
    std::string getPath() const;
    ConfNode* getParent() const;
    ConfNodePtr getChild(const std::string& name) const;
    TextList getChildNames() const { return childOrder_; }
    // The node at a dot-separated path below this node; empty when there is none.
    ConfNodePtr findNode(std::string path) const;
    // The node at the path, made (inner nodes of type 0, the last of the type) where
    // missing; a last node of another type is replaced. Empty when nothing can be made.
    ConfNodePtr getOrCreateNode(std::string path, int type);
    void addChild(const ConfNodePtr& child);
    void removeChild(const std::string& name);
    void setAttribute(const std::string& name, const std::string& value);
    // Takes type, value, attributes and children of a node of the same name; false, with
    // nothing changed, for a node of another name.
    bool merge(const ConfNode& other);

    void serialize(StreamBase& stream) const;
    void deserialize(StreamBase& stream);

    // Typed getters: ConfNode::Get_WrongType when the node has another type.
    bool getBool() const;
    int64_t getInt() const;
    uint64_t getUInt() const;
    double getFloat() const;
    std::string getString() const;
    DateTime getDateTime() const;
    DateTimeDetails getTimeOfDay() const;
    TimeZone getTimeZone() const;
    TimeSpan getTimeSpan() const;
    std::string getDir() const;
    std::string getFile() const;
    const TextList& getList() const;
    // The value as text whatever the type; never raises for a type mismatch.
    std::string getAsString() const;

    // Typed setters: ConfNode::Set_WrongType when the node has another type.
    void setBool(bool value);
    void setInt(int64_t value);
    void setUInt(uint64_t value);
    void setFloat(double value);
    void setString(const std::string& value);
    void setTimeZone(const TimeZone& value);
    void setTimeSpan(const TimeSpan& value);
    void setDir(const std::string& value);
    void setFile(const std::string& value);
    // Rebuilds the list from a text split at the separator (empty parts kept, a trailing
    // separator adds none).
    void setList(const std::string& text, char separator);
    void setList(const TextList& list, char separator);
    void addListElement(const std::string& text);

    // For the loader, which sets what the file says whatever the type.
    void setType(int type) { type_ = type; }
    void setValueText(const std::string& value) { value_ = value; }
    void setSeparator(char separator) { separator_ = separator; }
    // The name of a node that is not yet attached (children are filed under their name).
    void setName(const std::string& name) { name_ = name; }

private:
    void requireGet(int type, const char* word) const;
    void requireSet(int type, const char* word) const;

    std::string name_;
    int type_;
    std::map<std::string, std::string> attributes_;
    std::string value_;
    TextList list_;
    char separator_ = '\n';
    ConfNode* parent_ = nullptr;
    std::map<std::string, ConfNodePtr> children_;
    TextList childOrder_;
};

} // namespace ZarvelCorelib
