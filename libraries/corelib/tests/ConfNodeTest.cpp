/*
 * Builds configuration trees in memory and checks how nodes convert their values, report misuse,
 * find and replace each other by path, and survive copying and merging. Trees come from createRoot
 * plus the helper child, or from sampleTree where a test needs a fuller one. Results are mostly
 * compared as dumpTree text, which shows type, value, list and attributes of a whole tree at once.
 * Nodes are held through counted handles, so several tests keep a handle past a removal or past
 * the end of the parent to see what the node still knows.
 */
#include "ConfNode.h"

#include "ConfTreeDump.h"
#include "StringStream.h"

#include <gtest/gtest.h>

using namespace ZarvelCorelib;
using ZarvelTest::dumpTree;

namespace {

// The text is stored raw before the node is attached, so it need not fit the type: sampleTree
// gives a bool "yes". addChild throws when the name is taken, and the new node then goes with its
// handle. The returned handle refers to the node inside the tree, so later changes through it show
// up in a dump.
ConfNodePtr child(ConfNodePtr parent, const std::string& name, int type, const std::string& value = "") {
    ConfNodePtr node = ConfNode::factory(name, type);
    node->setValueText(value);
    parent->addChild(node);
    return node;
}

// These numbers also appear as "type=" in dumps. They have a gap: 14 is undefined although 13 and
// 16 have names, and numbers below 0 or past the last name give the same word instead of an error.
TEST(ConfTypes, Names) {
    EXPECT_EQ(confTypeName(0), "none");
    EXPECT_EQ(confTypeName(7), "time-of-day");
    EXPECT_EQ(confTypeName(13), "sub-entries");
    EXPECT_EQ(confTypeName(14), "undefined");
    EXPECT_EQ(confTypeName(16), "system string");
    EXPECT_EQ(confTypeName(21), "local set");
    EXPECT_EQ(confTypeName(22), "undefined");
    EXPECT_EQ(confTypeName(-1), "undefined");
}

TEST(ConfNodeGetters, WrongTypeNamesWordPathAndType) {
    ConfNodePtr root = ConfNode::createRoot();
    // The type is checked before the text is looked at, and the message carries the full path from
    // the top node, "root.a", along with the type the node really has.
    ConfNodePtr a = child(root, "a", ConfTypeString, "x");
    try {
        a->getInt();
        FAIL();
    } catch (const ConfNode::Get_WrongType& e) {
        EXPECT_EQ(e.getTemplate(),
                  "@conf-node.get.wrong-type{Trying to get int value from node root.a but this "
                  "node is of type string};");
        EXPECT_EQ(e.getClassName(), "Get_WrongType");
    }
    ConfNodePtr n = child(root, "n", ConfTypeInt, "1");
    try {
        n->setString("x");
        FAIL();
    } catch (const ConfNode::Set_WrongType& e) {
        EXPECT_EQ(e.getTemplate(),
                  "@conf-node.set.wrong-type{Trying to set string value in node root.n but this "
                  "node is of type int};");
    }
    try {
        n->addListElement("x");
        FAIL();
    } catch (const ConfNode::Set_WrongType& e) {
        EXPECT_EQ(e.getTemplate(), "@conf-node.set.wrong-type{Trying to set add list value element in node "
                                   "root.n but this node is of type int};");
    }
    // Both refused setters must leave the node as it was, so the value is read back after the
    // second exception.
    EXPECT_EQ(n->getValueText(), "1");
}

// setValueText keeps the text as given and getAsString reads it through the node's type. The bool
// words are case-sensitive, so "True" is false. An int takes the leading number, so "-12abc" gives
// -12 and "x" gives 0. Directories and files come back with forward slashes, and a directory loses
// its trailing ones.
TEST(ConfNodeGetters, ValueConversions) {
    struct Case {
        int type;
        std::string value, asString;
    };
    const Case cases[] = {
        {ConfTypeBool, "true", "true"},
        {ConfTypeBool, "ok", "true"},
        {ConfTypeBool, "True", "false"},
        {ConfTypeBool, "1", "false"},
        {ConfTypeBool, "enabled", "false"},
        {ConfTypeInt, "-12abc", "-12"},
        {ConfTypeInt, "x", "0"},
        {ConfTypeUInt, "42 ", "42"},
        {ConfTypeFloat, "2.50", "2.5"},
        // Read with atof: beyond the range of a double is infinity, not the largest double.
        {ConfTypeFloat, "1e999", "inf"},
        {ConfTypeFloat, "-1e999", "-inf"},
        {ConfTypeString, "a b", "a b"},
        {ConfTypeDir, "/var/logs//", "/var/logs"},
        {ConfTypeDir, "C:\\logs\\", "C:/logs"},
        {ConfTypeFile, "C:\\a\\b.txt", "C:/a/b.txt"},
        {ConfTypeTimeOfDay, "12:34:56", "12:34:56"},
        {ConfTypeTimeSpan, "PT1H", "PT1H"},
        {ConfTypeNone, "ignored", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.value);
        ConfNodePtr node = ConfNode::factory("n", c.type);
        node->setValueText(c.value);
        EXPECT_EQ(node->getAsString(), c.asString);
    }
}

// A separator ends an element, and a last element is added only if text follows. So "a," gives one
// element, while ",a" starts with an empty one and "a,,b" keeps the empty one in the middle.
TEST(ConfNodeLists, SplittingAndJoining) {
    struct Case {
        std::string text;
        std::string dump;
    };
    const Case cases[] = {
        {"a,,b", "[\"a\",\"\",\"b\"]"},
        {"a,", "[\"a\"]"},
        {"", "[]"},
        {",a", "[\"\",\"a\"]"},
    };
    for (const Case& c : cases) {
        ConfNodePtr node = ConfNode::factory("l", ConfTypeList);
        node->setList(c.text, ',');
        std::string dump = dumpTree(*node);
        EXPECT_NE(dump.find("list=" + c.dump), std::string::npos) << c.text << " -> " << dump;
    }
    ConfNodePtr node = ConfNode::factory("l", ConfTypeList);
    node->setList(ConfNode::TextList{"a", "b"}, ',');
    EXPECT_EQ(node->getAsString(), "a,b");
    // Source and target are the same list here. The elements have to survive being assigned to
    // their own node, with the separator alone changing, from "a,b" to "a;b".
    node->setList(node->getList(), ';'); // its own list
    EXPECT_EQ(node->getAsString(), "a;b");
}

// A search path starts below the node it is called on, whereas getPath includes the top node's
// name. So "a.b" is found from the root but "root.a" is not. One trailing dot is accepted, but an
// empty part at the start or in the middle finds nothing, and a miss is a null handle, not an
// exception.
TEST(ConfNodeTree, FindNodePaths) {
    ConfNodePtr root = ConfNode::createRoot();
    ConfNodePtr a = child(root, "a", ConfTypeNone);
    ConfNodePtr b = child(a, "b", ConfTypeString, "v");
    EXPECT_EQ(root->findNode("a.b"), b);
    EXPECT_EQ(root->findNode("a."), a);
    EXPECT_EQ(b->getPath(), "root.a.b");
    for (const char* missing : {"", ".a", "a..b", "a.c", "root.a", "x"})
        EXPECT_TRUE(root->findNode(missing).isNull()) << missing;
}

// Missing inner nodes are made with type 0 and the last one with the type asked for. A second call
// with the same type returns the existing node. With another type the last node is exchanged for a
// new one, so handles taken earlier, such as b, no longer refer to the node in the tree.
TEST(ConfNodeTree, GetOrCreateReplacesLastNodeOfOtherType) {
    ConfNodePtr root = ConfNode::createRoot();
    ConfNodePtr b = root->getOrCreateNode("a.b", ConfTypeString);
    EXPECT_EQ(dumpTree(*root), "root type=0\n  a type=0\n    b type=5\n");
    EXPECT_EQ(root->getOrCreateNode("a.b", ConfTypeString), b);
    ConfNodePtr replaced = root->getOrCreateNode("a.b", ConfTypeInt);
    EXPECT_NE(replaced, b);
    EXPECT_EQ(dumpTree(*root), "root type=0\n  a type=0\n    b type=2\n");
    // Inner nodes stay whatever their type.
    root->getOrCreateNode("a.b.c", ConfTypeBool);
    EXPECT_EQ(root->findNode("a.b")->getType(), ConfTypeInt);
    // A path that is empty or has an empty part yields a null handle, so callers must test the
    // result before using it.
    EXPECT_TRUE(root->getOrCreateNode("", ConfTypeInt).isNull());
    EXPECT_TRUE(root->getOrCreateNode("a..x", ConfTypeInt).isNull());
}

TEST(ConfNodeTree, AddAndRemoveChildErrors) {
    ConfNodePtr root = ConfNode::createRoot();
    ConfNodePtr first = child(root, "x", ConfTypeString, "1");
    try {
        child(root, "x", ConfTypeString, "2");
        FAIL();
    } catch (const ConfNode::AddChild_NameAlreadyInUse& e) {
        EXPECT_EQ(e.getTemplate(), "@conf-node.add-child.name-already-in-use{Cannot add child node \"x\" to "
                                   "\"root\" because another child with that name already exists};");
    }
    // The refused second child must not have touched the first, whose value is still "1".
    EXPECT_EQ(root->getChild("x")->getValueText(), "1");
    try {
        root->removeChild("y");
        FAIL();
    } catch (const ConfNode::RemoveChild_NotFound& e) {
        EXPECT_EQ(e.getTemplate(),
                  "@conf-node.remove-child.not-found{Cannot remove child node \"y\" from \"root\" "
                  "because no such child exists};");
    }
    root->removeChild("x");
    EXPECT_TRUE(root->getChildNames().empty());
    // The handle first keeps the removed node alive. Its link to the parent is cut, so asking for
    // the parent throws and the path shrinks from "root.x" to "x".
    EXPECT_THROW(first->getParent(), ConfNode::GetParent_NoParent);
    EXPECT_EQ(first->getPath(), "x");
}

TEST(ConfNodeTree, ChildOutlivingItsParentForgetsIt) {
    // Declared outside the block so that it outlives root and a. At the closing brace their last
    // handles go, while b is still counted through this one.
    ConfNodePtr kept;
    {
        ConfNodePtr root = ConfNode::createRoot();
        ConfNodePtr a = child(root, "a", ConfTypeNone);
        kept = child(a, "b", ConfTypeString, "v");
    }
    // The parent is gone: the child is a top node now (no read of freed memory).
    EXPECT_EQ(kept->getPath(), "b");
    EXPECT_THROW(kept->getParent(), ConfNode::GetParent_NoParent);
}

// The texts are chosen to be awkward for a serialiser: quotes and a line feed in an attribute, an
// empty list element, and a control character followed by a backslash. "zeta" is added before
// "alpha", so a dump also shows that children keep the order of insertion and are not sorted.
ConfNodePtr sampleTree() {
    ConfNodePtr root = ConfNode::createRoot();
    ConfNodePtr dirs = child(root, "directories", ConfTypeNone);
    ConfNodePtr log = child(dirs, "log", ConfTypeDir, "C:\\Logs");
    log->setAttribute("description", "where \"logs\" go\nsecond line");
    ConfNodePtr list = child(root, "list", ConfTypeList);
    list->setList(ConfNode::TextList{"a", "", "c\x1e\\"}, ';');
    child(root, "zeta", ConfTypeInt, "-3");
    child(root, "alpha", ConfTypeBool, "yes");
    return root;
}

TEST(ConfNodeSerialisation, RoundTripKeepsEverything) {
    ConfNodePtr root = sampleTree();
    StringStream stream;
    root->serialize(stream);
    ConfNodePtr copy = ConfNode::createRoot();
    // Reading uses a second stream made from the written text, so it begins at the start and
    // depends on nothing but that text.
    StringStream reader(stream.getText());
    copy->deserialize(reader);
    EXPECT_EQ(dumpTree(*copy), dumpTree(*root));
    // A dump walks downwards only and would not notice wrong parent links. getPath climbs upwards,
    // so it checks that deserialize set them.
    EXPECT_EQ(copy->findNode("directories.log")->getPath(), "root.directories.log");
}

TEST(ConfNodeSerialisation, DeepCopyIsIndependent) {
    ConfNodePtr root = sampleTree();
    ConfNodePtr copy = ConfNode::factory(*root);
    EXPECT_EQ(dumpTree(*copy), dumpTree(*root));
    // Changing the copy and reading the source shows that child nodes were duplicated too, not
    // shared between the two trees.
    copy->findNode("zeta")->setInt(9);
    EXPECT_EQ(root->findNode("zeta")->getInt(), -3);
    EXPECT_THROW(copy->getParent(), ConfNode::GetParent_NoParent);
}

// Types, values and attributes of the other tree win, and nodes that are new go to the end. A list
// that already has elements keeps them and its separator, so "new" and "," do not appear, while
// "zeta" turns from int -3 into a string in its old place.
TEST(ConfNodeMerge, MergesTypesValuesAttributesAndChildren) {
    ConfNodePtr root = sampleTree();
    ConfNodePtr other = ConfNode::createRoot();
    ConfNodePtr list = child(other, "list", ConfTypeList);
    list->setList(ConfNode::TextList{"new"}, ',');
    child(other, "zeta", ConfTypeString, "now text");
    child(other, "added", ConfTypeInt, "5");
    other->setAttribute("k", "v");
    ASSERT_TRUE(root->merge(*other));
    EXPECT_EQ(dumpTree(*root),
              "root type=0 @k=\"v\"\n"
              "  directories type=0\n"
              "    log type=10 value=\"C:\\Logs\" @description=\"where \"logs\" go\\nsecond line\"\n"
              "  list type=12 sep=\";\" list=[\"a\",\"\",\"c\x1e\\\"]\n"
              "  zeta type=5 value=\"now text\"\n"
              "  alpha type=1 value=\"yes\"\n"
              "  added type=2 value=\"5\"\n");
    // The top nodes must have the same name. Merging "x" into "root" returns false and changes
    // nothing, which the dump taken beforehand proves.
    ConfNodePtr x = ConfNode::factory("x");
    std::string before = dumpTree(*root);
    EXPECT_FALSE(root->merge(*x));
    EXPECT_EQ(dumpTree(*root), before);
}

TEST(ConfNodePtrCounting, LastReleaseFreesTreeAndSelfAssignmentIsSafe) {
    ConfNodePtr root = sampleTree();
    ConfNodePtr alias = root;
    alias = alias;
    alias = root;
    // Releasing a handle nulls that handle alone. The tree stays as long as alias still counts it,
    // and goes with the second release.
    root.release();
    EXPECT_TRUE(root.isNull());
    EXPECT_EQ(alias->getName(), "root");
    alias.release(); // ASan reports leaks or double frees here
    EXPECT_TRUE(alias.isNull());
}

} // namespace
