/*
 * Exercises a tree of named nodes with attributes through handles that move over it and hold a
 * snapshot of the node they stand on. Adding a child or setting an attribute changes the stored
 * node and refreshes the handle used, while other handles keep what they saw until they move or
 * make a change themselves. The tests rely on this throughout: they copy a handle before moving
 * it, and step down and up again to refresh one. They also cover duplicating and copying subtrees,
 * emptying the registry, and reading many attributes at once, which must agree with reading them
 * one by one.
 */
#include "Node.h"
#include "RegistryFixture.h"

#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using Zarvel::Node;

namespace {

// Given whenever the handle knows of no children, even if a name was asked for; a failed name
// lookup among existing children has a text of its own.
const char* const leafFirst = "@node.first-child.no-child{Node is a leaf node.}";
// A root and a void handle both give this text.
const char* const parentVoid = "@node.parent.node-is-void{Parent node is void.}";

class NodeTest : public RegistryFixture {};

// The void handle is given an empty name as well, so the error shows which check comes first.
TEST_F(NodeTest, AddChildChecksTheHandleBeforeTheName) {
    Node voidHandle;
    EXPECT_EQ("@node.add-child.node-is-void{Unable to do operations on this void node.}",
              templateOf<Node::Node_NodeIsVoid>([&] { voidHandle.addChild(""); }));
    Node root = Node::createRoot("R");
    EXPECT_EQ("@node.add-child.empty-node-name{Empty node name is specified.}",
              templateOf<Node::Node_EmptyNodeName>([&] { root.addChild(""); }));
    // The refused call has added nothing: even a lookup that accepts any name finds no child.
    EXPECT_THROW(root.firstChild(""), Node::Node_NoChild);
}

TEST_F(NodeTest, ChildLookupsByNameAndPosition) {
    Node root = Node::createRoot("R");
    // addChild leaves the handle on the parent, so the chain makes three siblings, not three
    // levels.
    root.addChild("a").addChild("b").addChild("a");
    Node first = root;
    first.firstChild("a").setAttribute("n", "1");
    Node last = root;
    last.lastChild("a").setAttribute("n", "3");
    root.firstChild("").parent();
    // A move changes the handle it is called on, so each lookup works on a temporary copy and root
    // stays in place.
    EXPECT_EQ("1", Node(root).firstChild("").getAttribute("n"));
    EXPECT_EQ("3", Node(root).lastChild("").getAttribute("n"));
    EXPECT_EQ("1", Node(root).firstChild("a").getAttribute("n"));
    EXPECT_EQ("3", Node(root).lastChild("a").getAttribute("n"));
    EXPECT_EQ("b", Node(root).lastChild("b").getName());

    const std::vector<Node> as = root.children("a");
    ASSERT_EQ(2u, as.size());
    EXPECT_EQ("1", as[0].getAttribute("n"));
    EXPECT_EQ("3", as[1].getAttribute("n"));
    EXPECT_EQ(3u, root.children("").size());
    EXPECT_TRUE(root.children("zz").empty());
    EXPECT_TRUE(Node(root).firstChild("b").children("").empty());
    EXPECT_EQ("R", root.getName()) << "children() does not move the handle";

    // The template keeps its % placeholder, so the name asked for does not appear in it.
    EXPECT_EQ("@node.first-child.no-child{Found no child with a name \"%\"}",
              templateOf<Node::Node_NoChild>([&] { root.firstChild("zz"); }));
    EXPECT_EQ("@node.last-child.no-child{Found no child with a name \"%\"}",
              templateOf<Node::Node_NoChild>([&] { root.lastChild("zz"); }));
    EXPECT_EQ("R", root.getName()) << "a failed move leaves the handle where it was";
    Node leaf = root;
    leaf.firstChild("b");
    // "b" has no children, so the leaf text comes although a name was given.
    EXPECT_EQ(leafFirst, templateOf<Node::Node_NoChild>([&] { leaf.firstChild("a"); }));
    EXPECT_EQ("@node.last-child.no-child{Node is a leaf node.}",
              templateOf<Node::Node_NoChild>([&] { leaf.lastChild(""); }));
}

TEST_F(NodeTest, ParentRootAndPath) {
    Node root = Node::createRoot("a");
    EXPECT_EQ(parentVoid, templateOf<Node::Node_NodeIsVoid>([&] { root.parent(); }));
    EXPECT_EQ("a", root.path());
    Node deep = root;
    // Each addChild stays on the parent and the firstChild after it steps down, which leaves the
    // handle two levels below the root.
    deep.addChild("b").firstChild("b").addChild("c").firstChild("c");
    EXPECT_EQ("a=>b=>c", deep.path());
    EXPECT_EQ("a=>b", Node(deep).parent().path());
    deep.root();
    EXPECT_EQ("a", deep.getName());
    EXPECT_EQ("a", deep.root().getName()) << "root of a root stays";
    // On a void handle path() and root() give empty results without throwing; only parent()
    // refuses.
    Node voidHandle;
    EXPECT_EQ("", voidHandle.path());
    EXPECT_EQ("", voidHandle.root().getName());
    EXPECT_EQ(parentVoid, templateOf<Node::Node_NodeIsVoid>([&] { voidHandle.parent(); }));
}

TEST_F(NodeTest, AttributesKeepTheLastValue) {
    Node root = Node::createRoot("R");
    root.setAttribute("k", "1").setAttribute("k", "2").setAttribute("", "");
    EXPECT_EQ("2", root.getAttribute("k"));
    // getAttribute returns an empty string both for an attribute set to "" and for one never set;
    // hasAttribute tells them apart.
    EXPECT_TRUE(root.hasAttribute(""));
    EXPECT_FALSE(root.hasAttribute("absent"));
    EXPECT_EQ("", root.getAttribute("absent"));
}

TEST_F(NodeTest, AttributesReadInTheOrderSetAsOneByOne) {
    const QuietLogs quiet;
    // A converter reads a node's attributes in the order it set them, some or all of them.
    // Each case sets lists (a list after the first begins a new block: another node grows
    // in between) and reads names together; "-" is a name never set.
    struct Case {
        std::vector<std::vector<std::pair<std::string, std::string>>> lists;
        std::vector<std::string> asked;
    };
    // In the third case a is set to 1 and then to 4 in one list, so a reader that stops at the
    // first a it meets would give 1 instead of 4. In the tenth case c is only in the older list,
    // so the search must go on past the newer one. In the eleventh both lists hold a, and the
    // newer value 1 must win over 9.
    const std::vector<Case> cases = {
        {{{{"a", "1"}, {"b", "2"}, {"c", "3"}}}, {"a", "b", "c"}},
        {{{{"a", "1"}, {"b", "2"}, {"c", "3"}}}, {"a", "b"}},
        {{{{"a", "1"}, {"b", "2"}, {"a", "4"}}}, {"a"}},
        {{{{"a", "1"}, {"b", "2"}, {"a", "4"}}}, {"a", "b"}},
        {{{{"a", "1"}, {"b", "2"}}}, {"a", "b", "c"}},
        {{{{"a", "1"}, {"b", "2"}}}, {"a", "b", "a"}},
        {{{{"a", "1"}, {"b", "2"}}}, {"a", "-", "b"}},
        {{{{"a", "1"}, {"a", "2"}}}, {"a", "a"}},
        {{{{"a", "1"}, {"b", "2"}, {"c", "3"}}}, {"a", "c", "b"}},
        {{{{"c", "9"}}, {{"a", "1"}, {"b", "2"}}}, {"a", "b", "c"}},
        {{{{"a", "9"}}, {{"a", "1"}, {"b", "2"}}}, {"a", "b"}},
        {{{{"b", "9"}}, {{"a", "1"}, {"b", "2"}}}, {"a", "b", "b"}},
    };
    Node root = Node::createRoot("R");
    for (std::size_t c = 0; c < cases.size(); ++c) {
        Node node = root;
        // All cases add a child of the same name, so lastChild is needed to reach the new one.
        // addChild has just refreshed this copy of the root handle, so the new child is visible to
        // it.
        node.addChild("case").lastChild("case");
        for (const auto& list : cases[c].lists) {
            std::vector<Node::AttributeName> names;
            std::vector<std::string_view> values;
            for (const auto& attribute : list) {
                names.emplace_back("in-order-" + attribute.first);
                values.push_back(attribute.second);
            }
            node.setAttributes(names.data(), values.data(), names.size());
            Node(root).addChild("between");
        }
        std::vector<std::string> texts;
        for (const std::string& name : cases[c].asked)
            texts.push_back("in-order-" + name);
        // The views point into texts, so they are taken only once it is complete; a later
        // push_back could move the strings.
        const std::vector<std::string_view> asked(texts.begin(), texts.end());
        const std::vector<Node::AttributeName> numbered(asked.begin(), asked.end());
        // The filler "x" shows whether each output is written: a name never set must come back as
        // "", not be left alone.
        std::vector<std::string_view> byName(asked.size(), "x");
        std::vector<std::string_view> byNumber(asked.size(), "x");
        node.attributeTexts(asked.data(), byName.data(), asked.size());
        node.attributeTexts(numbered.data(), byNumber.data(), asked.size());
        for (std::size_t i = 0; i < asked.size(); ++i) {
            // Reading a single name is the yardstick for both group reads.
            EXPECT_EQ(node.attributeText(asked[i]), byName[i]) << "case " << c << " " << asked[i];
            EXPECT_EQ(node.attributeText(asked[i]), byNumber[i]) << "case " << c << " " << asked[i];
        }
    }
}

TEST_F(NodeTest, OtherHandlesKeepTheirSnapshotUntilMoved) {
    Node root = Node::createRoot("R");
    // Taken while the root had no children, so this handle still reports a leaf after one is added
    // through root.
    Node before = root;
    root.addChild("c");
    EXPECT_EQ(leafFirst, templateOf<Node::Node_NoChild>([&] { before.firstChild(""); }));

    Node child = root;
    child.firstChild("c");
    Node other = child;
    child.setAttribute("k", "new").addChild("x");
    EXPECT_EQ("", other.getAttribute("k"));
    EXPECT_TRUE(other.children("").empty());
    // A change made through the stale handle starts from the stored node, not its snapshot.
    other.setAttribute("k2", "v");
    EXPECT_EQ("new", other.getAttribute("k"));
    EXPECT_EQ(1u, other.children("").size());
    // The change made through other is in the stored node, but child sees it only after moving up
    // and down again.
    EXPECT_EQ("", child.getAttribute("k2"));
    child.parent().firstChild("c");
    EXPECT_EQ("v", child.getAttribute("k2"));

    // A stale snapshot sees only the children it knew, also when looking up by name.
    Node stale = root;
    // Going down and back up leaves stale with a snapshot of exactly one child. The second "c"
    // comes later, so lastChild through stale still finds the first one.
    stale.firstChild("c").setAttribute("which", "first").parent();
    root.addChild("c");
    Node(root).lastChild("c").setAttribute("which", "second");
    EXPECT_EQ("first", Node(stale).lastChild("c").getAttribute("which"));
    EXPECT_EQ(1u, stale.children("c").size());
    EXPECT_EQ("second", Node(root).lastChild("c").getAttribute("which"));
}

// Node::create returns a raw pointer, which the test attaches to the holder before any handle
// moves to it and never deletes itself.
TEST_F(NodeTest, MoveToMirrorsAStoredNode) {
    Node* stored = Node::create("S");
    Node::attachToHolder(stored);
    Node handle;
    handle.moveTo(stored).addChild("k").setAttribute("a", "1");
    // Read from the stored node directly, so this shows that the handle wrote through to it and
    // not just to its own snapshot.
    EXPECT_EQ("1", stored->getAttribute("a"));
    EXPECT_EQ("S", Node(handle).firstChild("k").parent().getName());
    Node again;
    EXPECT_EQ(1u, again.moveTo(stored).children("").size());
}

// A node constructed from a name alone has a path, but each operation tried here that needs a
// stored node throws. The names passed are not empty, so the missing node is the cause.
TEST_F(NodeTest, FreeNodesMirrorNoStoredNode) {
    Node free("F");
    EXPECT_EQ("F", free.path());
    EXPECT_THROW(free.addChild("x"), Node::Node_NodeIsVoid);
    EXPECT_THROW(free.setAttribute("x", "y"), Node::Node_NodeIsVoid);
    EXPECT_THROW(free.duplicate(""), Node::Node_NodeIsVoid);
    EXPECT_THROW(free.parent(), Node::Node_NodeIsVoid);
}

TEST_F(NodeTest, FreeAllEmptiesTheRegistry) {
    Node::freeAll();
    Node::createRoot("A").addChild("x");
    Node::createRoot("B");
    // The second call in a row finds the registry already empty. A new tree must still work
    // afterwards, with nothing left of A or B. The handles on those were temporaries, so none is
    // used after its nodes are gone.
    Node::freeAll();
    Node::freeAll();
    Node root = Node::createRoot("C");
    EXPECT_EQ("C", root.addChild("y").firstChild("y").root().getName());
}

// The subtree below `node` as text: name{attributes}(children...).
std::string dump(const Node& node) {
    std::string text = node.getName() + "{";
    // Only these two keys are written, in this fixed order, so the order of setting does not
    // matter and an attribute of another name would go unnoticed.
    for (const char* key : {"k", "x"})
        if (node.hasAttribute(key))
            text += std::string(key) + "=" + node.getAttribute(key) + ",";
    text += "}(";
    for (const Node& child : node.children(""))
        text += dump(child);
    return text + ")";
}

TEST_F(NodeTest, DuplicateCopiesTheSubtreeAfterAllSiblings) {
    Node root = Node::createRoot("R");
    root.addChild("a").addChild("z");
    Node a = root;
    a.firstChild("a").setAttribute("k", "1").addChild("b").addChild("b");
    // The subtree now reads a{k=1,}(b{}()b{x=2,}(c{}())): two children of the same name that
    // differ in attributes and depth, so mixing them up would show.
    Node(a).lastChild("b").setAttribute("x", "2").addChild("c");

    // An empty name keeps the original's name. The result is a handle on the copy, while a stays
    // where it was.
    Node copy = a.duplicate("");
    EXPECT_EQ("a", a.getName());
    EXPECT_EQ(dump(a), dump(copy));
    // Refresh the root handle through a child.
    root.firstChild("z").parent();
    const std::vector<Node> children = root.children("");
    // The copy comes after "z", at the end of the siblings, not next to its original.
    ASSERT_EQ(3u, children.size());
    EXPECT_EQ("a", children[0].getName());
    EXPECT_EQ("z", children[1].getName());
    EXPECT_EQ(dump(a), dump(children[2]));

    // The copy is independent of the original.
    copy.setAttribute("k", "changed");
    Node(copy).firstChild("b").setAttribute("x", "new");
    EXPECT_EQ("1", Node(root).firstChild("a").getAttribute("k"));
    EXPECT_EQ("", Node(root).firstChild("a").firstChild("b").getAttribute("x"));

    // A name given to duplicate replaces the original's; the copy is a sibling of "z" directly
    // under the root.
    Node renamed = Node(root).firstChild("z").duplicate("y");
    EXPECT_EQ("R=>y", renamed.path());
}

// A root has no parent to hang the copy under, so the copy is a root too: its path is one name and
// parent() throws.
TEST_F(NodeTest, DuplicateOfARootHangsUnderTheSameHolder) {
    Node root = Node::createRoot("R");
    root.setAttribute("k", "v");
    Node copy = root.duplicate("");
    EXPECT_EQ("R", copy.path());
    EXPECT_EQ("v", copy.getAttribute("k"));
    EXPECT_THROW(copy.parent(), Node::Node_NodeIsVoid);
    EXPECT_EQ("R", copy.root().getName());
}

TEST_F(NodeTest, CopyAppendsAfterTheTargetsChildren) {
    Node* source = Node::create("S");
    Node::attachToHolder(source);
    Node(*source).setAttribute("k", "1").addChild("c");
    Node* target = Node::create("T");
    Node::attachToHolder(target);
    Node(*target).setAttribute("x", "old").addChild("own");
    Node::copy(source, target);
    // The target keeps its name and its own child, and the source's child follows that. The
    // attributes are replaced, not merged: x is gone and k has come over.
    EXPECT_EQ("T{k=1,}(own{}()c{}())", dump(Node(*target)));
}

TEST_F(NodeTest, ThousandsOfChildrenAreFoundWithoutScanningTheSiblings) {
    // Only the tree is measured here, not the trace entries of every step.
    const QuietLogs quiet;
    const int count = 20000;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("/data/source-" + std::to_string(i) + ".raw");
    Node root = Node::createRoot("ROOT");
    // The closing parent() brings root back to the top with a fresh snapshot, ready for the next
    // child.
    for (const std::string& name : names)
        root.addChild(name).lastChild(name).setAttribute("i", name).parent();
    // No time is measured here. A lookup that scanned the siblings would compare about 10,000
    // names on average, some 200 million for the first lookups alone, and would show as a very
    // slow run.
    for (const std::string& name : names) {
        Node first = root;
        ASSERT_EQ(name, first.firstChild(name).getAttribute("i"));
        Node last = root;
        ASSERT_EQ(name, last.lastChild(name).root().firstChild(name).getName());
    }
    EXPECT_EQ(static_cast<std::size_t>(count), root.children("").size());
}

TEST_F(NodeTest, AttributesSetAndReadTogetherAsOneByOne) {
    const QuietLogs quiet;
    // Names that come back, long values, many names (numbers past 64 and 128), and lists
    // split into blocks by other nodes growing in between, read through handles whose
    // snapshots are older than the list.
    std::mt19937 random(7);
    // Both bounds are included: upTo(3) gives 0 to 3, so a test for 0 holds one time in four.
    const auto upTo = [&random](int most) { return std::uniform_int_distribution<int>(0, most)(random); };
    std::vector<std::string> names;
    for (int i = 0; i < 150; ++i)
        names.push_back("together-" + std::to_string(i));
    Node root = Node::createRoot("R");
    std::vector<Node> handles;
    for (int node = 0; node < 4; ++node)
        root.addChild("n" + std::to_string(node));
    // What each node holds, set one by one or several at once.
    std::map<std::string, std::string> expected[4];
    for (int step = 0; step < 2000; ++step) {
        const int which = upTo(3);
        Node node = root;
        node.firstChild("n" + std::to_string(which));
        // Three steps in four set a single attribute, the others 0 to 10 at once, so an empty
        // group is tried too.
        const std::size_t count = static_cast<std::size_t>(upTo(3) == 0 ? upTo(10) : 1);
        std::vector<Node::AttributeName> numbered;
        std::vector<std::string> values;
        for (std::size_t i = 0; i < count; ++i) {
            // Four picks in five come from the first 11 names, so names often repeat within a
            // group and between steps; the rest range over all 150.
            numbered.emplace_back(names[static_cast<std::size_t>(upTo(upTo(4) == 0 ? 149 : 10))]);
            values.emplace_back(static_cast<std::size_t>(upTo(4) == 0 ? 130 + upTo(20) : upTo(6)),
                                'a' + upTo(20));
            // A name that comes twice in a group overwrites its earlier entry here, so the last
            // value must win in the tree as well.
            expected[which][std::string(numbered.back().text())] = values.back();
        }
        if (count == 1 && upTo(1) == 0) {
            node.setAttribute(numbered[0].text(), values[0]);
        } else {
            // Built after values has stopped growing, since the views point into its strings.
            const std::vector<std::string_view> views(values.begin(), values.end());
            node.setAttributes(numbered.data(), views.data(), count);
        }
        // About one step in 21 keeps its handle. Later steps add to the same node, which leaves
        // these handles with snapshots older than the list.
        if (upTo(20) == 0)
            handles.push_back(node);
    }
    // Fresh handles are checked name by name against the maps first, so that attributeText can
    // serve as the yardstick for the group reads below.
    for (int node = 0; node < 4; ++node) {
        handles.push_back(Node(root).firstChild("n" + std::to_string(node)));
        for (const std::string& name : names) {
            const auto found = expected[node].find(name);
            ASSERT_EQ(found == expected[node].end() ? "" : found->second, handles.back().attributeText(name));
        }
    }
    // A node without attributes, for which each name must read as empty.
    handles.push_back(Node(root).addChild("fresh").lastChild("fresh"));
    for (const Node& handle : handles) {
        for (int ask = 0; ask < 20; ++ask) {
            // Between 1 and 12 names in random order, possibly with repeats, and about one in 11
            // never set on any node.
            const std::size_t count = static_cast<std::size_t>(1 + upTo(11));
            std::vector<std::string_view> asked;
            std::vector<Node::AttributeName> numbered;
            for (std::size_t i = 0; i < count; ++i) {
                asked.push_back(upTo(10) == 0 ? std::string_view("never-set")
                                              : names[static_cast<std::size_t>(upTo(149))]);
                numbered.emplace_back(asked.back());
            }
            std::vector<std::string_view> byName(count, "x");
            std::vector<std::string_view> byNumber(count, "x");
            handle.attributeTexts(asked.data(), byName.data(), count);
            handle.attributeTexts(numbered.data(), byNumber.data(), count);
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_EQ(handle.attributeText(asked[i]), byName[i]) << asked[i];
                ASSERT_EQ(handle.attributeText(asked[i]), byNumber[i]) << asked[i];
            }
        }
    }
}

} // namespace
