// The node tree against a plain model of it on random operations: nodes with a children
// list and an attribute map, handles holding a copy of what they saw. The tree keeps its
// attributes as packed append-only lists in shared blocks; the model shows that every
// handle still reads what the documented snapshots say, also across block boundaries,
// copies that share a list, long values and many attribute names.

#include "Node.h"
#include "RegistryFixture.h"

#include <map>
#include <random>
#include <string>
#include <vector>

using Zarvel::Node;

namespace {

struct ModelNode {
    std::string name;
    int parent;
    std::vector<int> children;
    std::map<std::string, std::string> attributes;
};

// What a handle saw when it was last moved or refreshed.
struct ModelHandle {
    int node;
    std::size_t childCount;
    std::map<std::string, std::string> attributes;
};

class Model {
public:
    explicit Model(const std::string& rootName) { nodes_.push_back(ModelNode{rootName, -1, {}, {}}); }

    ModelHandle handleOn(int node) const {
        return ModelHandle{node, nodes_[node].children.size(), nodes_[node].attributes};
    }
    int addChild(int parent, const std::string& name) {
        nodes_.push_back(ModelNode{name, parent, {}, {}});
        const int child = static_cast<int>(nodes_.size() - 1);
        nodes_[parent].children.push_back(child);
        return child;
    }
    // A copy of the node as it is now, hung under `parent`.
    int copy(int source, int parent, const std::string& name) {
        const std::vector<int> children = nodes_[source].children;
        const std::map<std::string, std::string> attributes = nodes_[source].attributes;
        nodes_.push_back(ModelNode{name, parent, {}, attributes});
        const int target = static_cast<int>(nodes_.size() - 1);
        for (int child : children)
            copy(child, target, nodes_[child].name);
        nodes_[parent].children.push_back(target);
        return target;
    }
    std::size_t subtreeSize(int node) const {
        std::size_t size = 1;
        for (int child : nodes_[node].children)
            size += subtreeSize(child);
        return size;
    }
    // The first or last of the handle's children with the name (any for ""), or -1.
    int find(const ModelHandle& handle, const std::string& name, bool last) const {
        int found = -1;
        for (std::size_t i = 0; i < handle.childCount; ++i) {
            const int child = nodes_[handle.node].children[i];
            if (name.empty() || nodes_[child].name == name) {
                found = child;
                if (!last)
                    break;
            }
        }
        return found;
    }
    std::vector<ModelNode> nodes_;
};

class NodeModelTest : public RegistryFixture {};

TEST_F(NodeModelTest, HandlesReadWhatTheModelSaysOnRandomOperations) {
    const QuietLogs quiet;
    std::mt19937 random(2104);
    auto below = [&](std::size_t limit) { return static_cast<std::size_t>(random() % limit); };

    // Enough names to need numbers of more than one 7-bit group, and some longer ones.
    std::vector<std::string> attributeNames;
    for (int i = 0; i < 300; ++i)
        attributeNames.push_back(i % 7 == 0 ? "a-long-attribute-name-" + std::to_string(i)
                                            : "a" + std::to_string(i));
    const std::vector<std::string> childNames{"x", "y", "z", "a-child-with-a-long-name"};
    auto value = [&]() {
        // Mostly short values; some need a two-byte length or a chunk of their own.
        const std::size_t kind = below(20);
        const std::size_t length = kind == 0 ? 20000 + below(100) : kind < 3 ? 128 + below(300) : below(12);
        std::string text(length, ' ');
        for (char& c : text)
            c = static_cast<char>('a' + below(26));
        return text;
    };

    Node root = Node::createRoot("R");
    Model model("R");
    const std::size_t handleCount = 6;
    std::vector<Node> handles(handleCount, root);
    std::vector<ModelHandle> seen(handleCount, model.handleOn(0));

    for (int step = 0; step < 6000; ++step) {
        const std::size_t h = below(handleCount);
        Node& handle = handles[h];
        ModelHandle& mirror = seen[h];
        switch (below(8)) {
        case 0:
        case 1: {
            const std::string& name = attributeNames[below(below(4) == 0 ? attributeNames.size() : 12)];
            const std::string text = value();
            handle.setAttribute(name, text);
            model.nodes_[mirror.node].attributes[name] = text;
            mirror = model.handleOn(mirror.node);
            break;
        }
        case 2:
            if (model.nodes_.size() < 400) {
                const std::string& name = childNames[below(childNames.size())];
                handle.addChild(name);
                model.addChild(mirror.node, name);
                mirror = model.handleOn(mirror.node);
            }
            break;
        case 3: {
            const std::string name = below(3) == 0 ? std::string() : childNames[below(childNames.size())];
            const bool last = below(2) == 0;
            const int found = model.find(mirror, name, last);
            if (found < 0) {
                EXPECT_THROW(last ? handle.lastChild(name) : handle.firstChild(name), Node::Node_NoChild);
            } else {
                last ? handle.lastChild(name) : handle.firstChild(name);
                mirror = model.handleOn(found);
            }
            break;
        }
        case 4:
            if (model.nodes_[mirror.node].parent < 0) {
                EXPECT_THROW(handle.parent(), Node::Node_NodeIsVoid);
            } else {
                handle.parent();
                mirror = model.handleOn(model.nodes_[mirror.node].parent);
            }
            break;
        case 5: {
            // Another handle's snapshot, stale or not.
            const std::size_t other = below(handleCount);
            handle = handles[other];
            mirror = seen[other];
            break;
        }
        case 6:
            if (model.nodes_[mirror.node].parent >= 0 && model.nodes_.size() < 400 &&
                model.subtreeSize(mirror.node) < 20) {
                const std::string name = below(2) == 0 ? std::string() : "copy";
                const std::size_t target = below(handleCount);
                const Node copied = handle.duplicate(name);
                const int node = model.copy(mirror.node, model.nodes_[mirror.node].parent,
                                            name.empty() ? model.nodes_[mirror.node].name : name);
                mirror = model.handleOn(mirror.node);
                handles[target] = copied;
                seen[target] = model.handleOn(node);
            }
            break;
        default:
            // A root handle does not move, so it keeps its snapshot.
            handle.root();
            if (mirror.node != 0)
                mirror = model.handleOn(0);
            break;
        }

        // What every handle reads is its snapshot; its children are read as they are now.
        const std::size_t c = below(handleCount);
        const ModelHandle& expected = seen[c];
        ASSERT_EQ(expected.childCount, handles[c].childCount()) << "step " << step;
        ASSERT_EQ(model.nodes_[expected.node].name, handles[c].getName()) << "step " << step;
        for (int probe = 0; probe < 4; ++probe) {
            const std::string& name = attributeNames[below(probe == 0 ? attributeNames.size() : 12)];
            const auto found = expected.attributes.find(name);
            ASSERT_EQ(found != expected.attributes.end(), handles[c].hasAttribute(name)) << "step " << step;
            ASSERT_EQ(found != expected.attributes.end() ? found->second : std::string(),
                      handles[c].getAttribute(name))
                << "step " << step << " attribute " << name;
        }
        // Several names in one pass, by text and by number, and one by number: the same values
        // as one by one by text.
        const std::string_view texts[] = {attributeNames[below(attributeNames.size())],
                                          attributeNames[below(12)], attributeNames[below(12)]};
        const Node::AttributeName numbered[] = {Node::AttributeName(texts[0]), Node::AttributeName(texts[1]),
                                                Node::AttributeName(texts[2])};
        std::string_view byText[3];
        std::string_view byNumber[3];
        handles[c].attributeTexts(texts, byText, 3);
        handles[c].attributeTexts(numbered, byNumber, 3);
        for (int i = 0; i < 3; ++i) {
            const auto found = expected.attributes.find(std::string(texts[i]));
            const std::string value = found != expected.attributes.end() ? found->second : std::string();
            ASSERT_EQ(value, byText[i]) << "step " << step << " attribute " << texts[i];
            ASSERT_EQ(value, byNumber[i]) << "step " << step << " attribute " << texts[i];
            ASSERT_EQ(value, handles[c].attributeText(numbered[i]))
                << "step " << step << " attribute " << texts[i];
        }
        const std::vector<Node> children = handles[c].children("");
        ASSERT_EQ(expected.childCount, children.size());
        for (std::size_t i = 0; i < children.size(); ++i) {
            const ModelNode& child = model.nodes_[model.nodes_[expected.node].children[i]];
            ASSERT_EQ(child.name, children[i].getName());
            for (const auto& attribute : child.attributes)
                ASSERT_EQ(attribute.second, children[i].getAttribute(attribute.first)) << "step " << step;
        }
    }
}

} // namespace
