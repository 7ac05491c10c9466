// The CodeMeter dump converter in this process: dump lines in, the node tree out, shown
// as one line per node below the file node.

#include "DataLog.h"
#include "DataLogTestSettings.h"
#include "FileContents.h"
#include "IParser.h"
#include "PollParserSandbox.h"
#include "Probe.h"
#include "RawPollCvtrCodeMtr.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Zarvel::Node;
using Zarvel::RawPollCvtrCodeMtr;

// Registered while globals are initialised, so it is in place before any test runs. The variable
// exists only to make the call happen; GoogleTest owns the environment and deletes it.
const auto* const settings = ::testing::AddGlobalTestEnvironment(new ZarvelTest::DataLogTestSettings);

const std::string versionLine = "# codemeter=Version 6.10 of 2015-12-03 (Build 1867)";
// What versionLine turns into, in the notation of describe(): attributes in name order, not in the
// order of the words in the line.
const std::string cmuNode = "cmu build='1867' date='2015-12-03' version='6.10'";

// Writes a raw data log holding the lines, as the collection service stores a dump.
void writeRawLog(const std::string& directory, const std::vector<std::string>& lines) {
    // The ASSERT macros leave only this function when a step fails; convert() carries on after it
    // and therefore checks for itself that a file is there.
    ZarvelCorelib::DataLog log;
    log.setLogType(ZarvelCorelib::DataLog::LogTypeRaw);
    // The 300000 given here comes back as "collection-interval" in the meta node, where
    // ConverterTree checks it.
    log.setSource("Collector", "license", "codemeter-dump", ZarvelCorelib::TimeSpan(300000),
                  ZarvelCorelib::TimeSpan(0), 1);
    // Host and time are read back from the meta node as the same strings, so a change here must
    // also be made in ConverterTree.
    log.setSourceMeta("host", "hostA");
    log.setSourceMeta("time", "3914179200000");
    ASSERT_TRUE(log.makeReadyToOpenWriteFile(directory, "Zarvel", true, false));
    ASSERT_TRUE(log.openWriteFile(ZarvelCorelib::DataLog::OpenNew, ZarvelCorelib::DateTime(0)));
    ASSERT_TRUE(log.writeDataHeader());
    for (const std::string& line : lines)
        ASSERT_TRUE(log.writeRaw(line));
    ASSERT_TRUE(log.closeFile(false));
}

// The nodes below `node`, depth first, each as its path below the file node and its
// attributes in name order.
void describe(const Node& node, const std::string& path, std::vector<std::string>& lines) {
    // The empty name asks for children of every name, in child order; the expected trees depend on
    // that order.
    for (const Node& child : node.children("")) {
        const std::string childPath = path.empty() ? child.getName() : path + "/" + child.getName();
        // Only the meta node directly below the file node is left out. Its values are the same for
        // each converted log, and ConverterTree checks them on their own.
        if (childPath == "meta")
            continue;
        std::string line = childPath;
        // An attribute outside this list would not show up in any expected tree, so a new one has
        // to be added here, in name order. Asking hasAttribute first keeps an empty value apart
        // from a missing one: minimal_version='' is printed, an attribute that was not set is not.
        for (const char* name : {"build", "date", "firm_code", "firm_name", "minimal_version", "product_code",
                                 "product_item_text", "serial_number", "total", "used", "version"})
            if (child.hasAttribute(name))
                line += std::string(" ") + name + "='" + child.getAttribute(name) + "'";
        lines.push_back(line);
        // The node's own line goes in before those of its children, so a firm is followed by its
        // products and then by the next firm.
        describe(child, childPath, lines);
    }
}

// Runs the converter on small logs without its pauses. The nodes, the probe registry and the step
// wait are static state shared by the whole process, so SetUp clears or sets them before a test
// creates its converter, and TearDown puts the wait back. A test calls convert() once per file and
// then compares tree() of the returned path with the expected lines.
class Converter : public testing::Test {
protected:
    void SetUp() override {
        // Without this each step of each line would wait, which adds up over a thousand-part item
        // text and the many tree cases.
        RawPollCvtrCodeMtr::setStepWaitMilliseconds(0);
        // Nodes left by an earlier test would otherwise still be in the tree when this test's
        // converter starts.
        Node::freeAll();
        Zarvel::Probe::clearRegistry();
    }
    void TearDown() override {
        // The converter goes first, while the wait is still zero and before the next SetUp frees
        // the nodes it holds a handle to.
        converter_.reset();
        RawPollCvtrCodeMtr::setStepWaitMilliseconds(RawPollCvtrCodeMtr::defaultStepWaitMilliseconds);
    }

    // Converts one raw data log holding the lines; the path of the file.
    std::string convert(const std::vector<std::string>& lines) {
        // A new numbered directory for each call, so that the log is the only file in it and can
        // be found by listing; the data log chooses its own file name.
        const std::string directory = dir_ / std::to_string(++files_);
        writeRawLog(directory, lines);
        const std::vector<std::string> names = listNames(directory);
        EXPECT_EQ(names.size(), 1u);
        // The size check above does not stop the function, so an empty listing must not be
        // indexed.
        const std::string path = directory + "/" + (names.empty() ? "" : names[0]);
        converter().setSourcePath(path);
        // Exceptions of parse() pass through to the test; ContainerLineWithoutItsKeysFailsTheFile
        // relies on that.
        converter().parse();
        return path;
    }

    // The tree of the file below its file node.
    std::vector<std::string> tree(const std::string& path) {
        // A handle of its own, which root() and firstChild() move: first to the root, then to the
        // file node, whose name is the path of the source file.
        Node file = converter().getRootNode();
        file.root().firstChild(path);
        std::vector<std::string> lines;
        describe(file, "", lines);
        return lines;
    }

    // Created at first use, hence after SetUp has cleared the shared state, and kept for the whole
    // test, so that several convert() calls add to the same tree.
    RawPollCvtrCodeMtr& converter() {
        if (!converter_)
            converter_.reset(new RawPollCvtrCodeMtr());
        return *converter_;
    }

    static std::vector<std::string> listNames(const std::string& directory);

    ZarvelTest::TempDirectory dir_;
    int files_ = 0;
    // A pointer, so that TearDown can destroy the converter at a chosen moment rather than with
    // the fixture.
    std::unique_ptr<RawPollCvtrCodeMtr> converter_;
};

std::vector<std::string> Converter::listNames(const std::string& directory) {
    return ZarvelTest::listDirectory(directory);
}

// One log and the tree it must give.
struct TreeCase {
    std::string name;
    std::vector<std::string> lines;
    // The output of describe(): paths below the file node, without the meta node.
    std::vector<std::string> tree;
};

// GoogleTest prints a parameter with this operator, so a failing case shows its name instead of
// the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const TreeCase& c) {
    return out << c.name;
}

const std::string container = "serial=3-2000123; hardware_version=1.18;";
const std::string containerNode = "cmcontainers/0 serial_number='3-2000123' version='1.18'";
const std::string firm = "FC=100001; firmname=Example Firm;";
const std::string firmNode = "cmcontainers/0/0 firm_code='100001' firm_name='Example Firm'";

// The path is the one below "cmcontainers". Both item-text attributes are always printed, even
// when empty, so a product that lacks them has to be written out as a literal in the expected
// tree.
std::string productNode(const std::string& path, const std::string& code, const std::string& itemText,
                        const std::string& minimalVersion = "", const std::string& used = "0",
                        const std::string& total = "5") {
    return "cmcontainers/" + path + " minimal_version='" + minimalVersion + "' product_code='" + code +
           "' product_item_text='" + itemText + "' total='" + total + "' used='" + used + "'";
}

// The numbers in a path are positions among the siblings at each level: "0/1/0" is the first
// product of the second firm of the first container. Firms and products that share a parent share
// the numbering, so a product placed directly under the container as "0/0" makes the firm after it
// "0/1". Copies made from an item text count as well: after three parts on one product line, the
// next product is "0/0/3".
std::vector<TreeCase> treeCases() {
    return {
        {"version line only", {versionLine}, {cmuNode, "cmcontainers"}},
        {"version line with too few words keeps what it has",
         {"# codemeter=Version 6.10"},
         {"cmu version='6.10'", "cmcontainers"}},
        {"no container: the result line is skipped",
         {versionLine, "Result: 0 CmContainer(s) listed."},
         {cmuNode, "cmcontainers"}},
        {"empty lines and lines without a key are skipped",
         {versionLine, "", "some text", container, "", firm},
         {cmuNode, "cmcontainers", containerNode, firmNode}},
        {"a value at the line end runs to the end",
         {versionLine, "serial=3-2000123; hardware_version=1.18"},
         {cmuNode, "cmcontainers", containerNode}},
        {"worked example of the dump format",
         {versionLine, container, firm, "PC=11; used=0; total=5; ProductItemText=Product One",
          "CheckoutTime=2016-01-20 08:15:00 (UTC)PC=12; used=1; total=1; ProductItemText=Product Two"},
         {cmuNode, "cmcontainers", containerNode, firmNode, productNode("0/0/0", "11", "Product One"),
          productNode("0/0/1", "12", "Product Two", "", "1", "1")}},
        {"two containers: the firms after the second go under it",
         {versionLine, container, firm, "serial=3-2000124; hardware_version=1.18;", firm,
          "PC=1; used=0; total=5; "
          "ProductItemText=P"},
         {cmuNode, "cmcontainers", containerNode, firmNode,
          "cmcontainers/1 serial_number='3-2000124' version='1.18'",
          "cmcontainers/1/0 firm_code='100001' firm_name='Example Firm'", productNode("1/0/0", "1", "P")}},
        {"firm, product, product, firm, product",
         {versionLine, container, firm, "PC=1; used=0; total=5; ProductItemText=P1",
          "PC=2; used=0; total=5; ProductItemText=P2", "FC=100002; firmname=Second;",
          "PC=3; used=0; total=5; ProductItemText=P3"},
         {cmuNode, "cmcontainers", containerNode, firmNode, productNode("0/0/0", "1", "P1"),
          productNode("0/0/1", "2", "P2"), "cmcontainers/0/1 firm_code='100002' firm_name='Second'",
          productNode("0/1/0", "3", "P3")}},
        {"two firm lines in a row both go under the container",
         {versionLine, container, firm, "FC=100002; firmname=Second;",
          "PC=3; used=0; total=5; ProductItemText=P3"},
         {cmuNode, "cmcontainers", containerNode, firmNode,
          "cmcontainers/0/1 firm_code='100002' firm_name='Second'", productNode("0/1/0", "3", "P3")}},
        {"a firm code running into a product keeps the product",
         {versionLine, container, "FC=100001; PC=11; used=0; total=5; ProductItemText=Product One",
          "PC=12; used=0; total=5; ProductItemText=Product Two", "FC=100002; firmname=Second;",
          "PC=13; used=0; total=5; ProductItemText=Product Three"},
         {cmuNode, "cmcontainers", containerNode, "cmcontainers/0/0 firm_code='100001'",
          productNode("0/0/0", "11", "Product One"), productNode("0/0/1", "12", "Product Two"),
          "cmcontainers/0/1 firm_code='100002' firm_name='Second'",
          productNode("0/1/0", "13", "Product Three")}},
        {"a firm code running into checkout times and a product",
         {versionLine, container,
          "FC=100001; CheckoutTime=2016-01-20 08:15:00 (UTC)PC=11; used=1; total=2; ProductItemText=P"},
         {cmuNode, "cmcontainers", containerNode, "cmcontainers/0/0 firm_code='100001'",
          productNode("0/0/0", "11", "P", "", "1", "2")}},
        {"a product before any firm line goes under the container",
         {versionLine, container, "PC=11; used=0; total=5; ProductItemText=P", firm},
         {cmuNode, "cmcontainers", containerNode, productNode("0/0", "11", "P"),
          "cmcontainers/0/1 firm_code='100001' firm_name='Example Firm'"}},
        {"a product line without all its keys keeps what it has",
         {versionLine, container, firm, "PC=11; used=0;", "FC=100002; firmname=Second;"},
         {cmuNode, "cmcontainers", containerNode, firmNode, "cmcontainers/0/0/0 product_code='11' used='0'",
          "cmcontainers/0/1 firm_code='100002' firm_name='Second'"}},
        {"a firm line cut off after its code",
         {versionLine, container, "FC=100001; "},
         {cmuNode, "cmcontainers", containerNode, "cmcontainers/0/0 firm_code='100001'"}},
        {"two item-text parts: the product keeps the second, a copy the first",
         {versionLine, container, firm, "PC=11; used=0; total=5; ProductItemText=A >= 1.0/B >= 2.0"},
         {cmuNode, "cmcontainers", containerNode, firmNode, productNode("0/0/0", "11", "B ", " 2.0"),
          productNode("0/0/1", "11", "A ", " 1.0")}},
        {"three item-text parts each get a product",
         {versionLine, container, firm, "PC=11; used=0; total=5; ProductItemText=A >= 1/B/C >= 3",
          "PC=12; used=0; total=5; ProductItemText=D"},
         {cmuNode, "cmcontainers", containerNode, firmNode, productNode("0/0/0", "11", "C ", " 3"),
          productNode("0/0/1", "11", "A ", " 1"), productNode("0/0/2", "11", "B"),
          productNode("0/0/3", "12", "D")}},
        {"empty item-text parts are skipped",
         {versionLine, container, firm, "PC=11; used=0; total=5; ProductItemText=/A//B/"},
         {cmuNode, "cmcontainers", containerNode, firmNode, productNode("0/0/0", "11", "B"),
          productNode("0/0/1", "11", "A")}},
        {"an item text with a semicolon is cut there",
         {versionLine, container, firm, "PC=11; used=0; total=5; ProductItemText=A;B"},
         {cmuNode, "cmcontainers", containerNode, firmNode, productNode("0/0/0", "11", "A")}},
        {"an empty item text sets no item-text attributes",
         {versionLine, container, firm, "PC=11; used=0; total=5; ProductItemText="},
         {cmuNode, "cmcontainers", containerNode, firmNode,
          "cmcontainers/0/0/0 product_code='11' total='5' used='0'"}},
    };
}

// Adds the parameter to the Converter fixture, which itself stays usable for the plain TEST_F
// tests below.
class ConverterTree : public Converter, public testing::WithParamInterface<TreeCase> {};

TEST_P(ConverterTree, BuildsTheTree) {
    const TreeCase& c = GetParam();
    // The returned path is also the name of the file node, which is how the tree is looked up here
    // and below.
    const std::string path = convert(c.lines);
    EXPECT_EQ(tree(path), c.tree);
    // The handle is back on the root, and the file node has its meta values.
    Node root = converter().getRootNode();
    EXPECT_EQ(root.getName(), "CODEMETER");
    // A copy of the handle, because firstChild() moves the handle it is called on and root should
    // stay where it is.
    Node meta = root;
    meta.firstChild(path).firstChild("meta");
    EXPECT_EQ(meta.getAttribute("host"), "hostA");
    EXPECT_EQ(meta.getAttribute("time"), "3914179200000");
    EXPECT_EQ(meta.getAttribute("collection-interval"), "300000");
}

INSTANTIATE_TEST_SUITE_P(CodeMeter, ConverterTree, testing::ValuesIn(treeCases()),
                         ZarvelTest::caseName<TreeCase>);

// Product item texts split at '/': the product node keeps the last part, and each part
// before it becomes a copy of the product (the firm's next children, in part order). An
// earlier product of the firm ("PC=10 ... X") shows where the copies are numbered from.
struct ItemTextCase {
    std::string name;
    std::string itemText;
    // True puts a product line with code 10 and item text X before the tested one; X is then the
    // first entry of products.
    bool afterAnotherProduct;
    // Below the firm: (item text, minimal version) of each product node in child order;
    // an empty list for a product without item-text attributes.
    std::vector<std::pair<std::string, std::string>> products;
};

std::ostream& operator<<(std::ostream& out, const ItemTextCase& c) {
    return out << c.name;
}

// Worked example: "A>=1>=2/B>=" splits at '/' into "A>=1>=2" and "B>=". The last part stays on the
// product, giving B with an empty version; the other becomes a copy, cut at its first ">=" into A
// and "1>=2". Blanks are not trimmed at this stage, so "A >= 1.0" gives "A " and " 1.0".
std::vector<ItemTextCase> itemTextCases() {
    // Parts P0>=0 to P999>=999. Each number is used as text and version alike, so a part paired
    // with the wrong version or out of order shows.
    ItemTextCase many{"a thousand parts", "", false, {}};
    for (int n = 0; n < 1000; ++n)
        many.itemText += (n == 0 ? "P" : "/P") + std::to_string(n) + ">=" + std::to_string(n);
    // The last part comes first because it stays on the original product; P0 to P998 follow as its
    // copies.
    many.products.emplace_back("P999", "999");
    for (int n = 0; n < 999; ++n)
        many.products.emplace_back("P" + std::to_string(n), std::to_string(n));
    return {
        {"one part without a minimal version", "A", false, {{"A", ""}}},
        {"one part with a minimal version, blanks kept", "A >= 1.0", false, {{"A ", " 1.0"}}},
        {"the version is all after the first '>='", "A>=1>=2/B>=", false, {{"B", ""}, {"A", "1>=2"}}},
        {"slashes only: no part", "///", false, {}},
        {"leading, trailing and double slashes", "/A//B/", false, {{"B", ""}, {"A", ""}}},
        {"five parts",
         "A/B >= 2/C/D >= 4/E",
         false,
         {{"E", ""}, {"A", ""}, {"B ", " 2"}, {"C", ""}, {"D ", " 4"}}},
        {"copies after an earlier product", "A >= 1/B", true, {{"X", ""}, {"B", ""}, {"A ", " 1"}}},
        many,
    };
}

class ConverterItemText : public Converter, public testing::WithParamInterface<ItemTextCase> {};

TEST_P(ConverterItemText, GivesAProductPerPart) {
    const ItemTextCase& c = GetParam();
    std::vector<std::string> lines = {versionLine, container, firm};
    if (c.afterAnotherProduct)
        lines.push_back("PC=10; used=0; total=5; ProductItemText=X");
    lines.push_back("PC=11; used=0; total=5; ProductItemText=" + c.itemText);
    std::vector<std::string> expected = {cmuNode, "cmcontainers", containerNode, firmNode};
    // Slashes alone leave one product without item-text attributes. productNode() would print them
    // as empty, so the line is written out.
    if (c.products.empty())
        expected.push_back("cmcontainers/0/0/0 product_code='11' total='5' used='0'");
    for (std::size_t n = 0; n < c.products.size(); ++n) {
        // Entry 0 is the earlier product with code 10 if there is one. The remaining entries come
        // from the tested line, and the copies carry its code 11 too.
        const std::string code = c.afterAnotherProduct && n == 0 ? "10" : "11";
        expected.push_back(
            productNode("0/0/" + std::to_string(n), code, c.products[n].first, c.products[n].second));
    }
    EXPECT_EQ(tree(convert(lines)), expected);
}

INSTANTIATE_TEST_SUITE_P(CodeMeter, ConverterItemText, testing::ValuesIn(itemTextCases()),
                         ZarvelTest::caseName<ItemTextCase>);

// Both files go through the same converter. The first tree is compared after the second file has
// been converted, so the test also shows that the later file leaves the earlier nodes alone.
TEST_F(Converter, TwoFilesMakeTwoFileNodesUnderOneRoot) {
    const std::string first = convert({versionLine, container, firm});
    const std::string second = convert({versionLine, "serial=9-1; hardware_version=2.0;"});
    const std::vector<Node> files = converter().getRootNode().children("");
    // Has to stop the test on a wrong count, since the next lines index both entries.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].getName(), first);
    EXPECT_EQ(files[1].getName(), second);
    EXPECT_EQ(tree(first), (std::vector<std::string>{cmuNode, "cmcontainers", containerNode, firmNode}));
    EXPECT_EQ(tree(second), (std::vector<std::string>{cmuNode, "cmcontainers",
                                                      "cmcontainers/0 serial_number='9-1' version='2.0'"}));
}

TEST_F(Converter, NoDataLogIsRefusedWithoutNodes) {
    const std::string path = dir_ / "plain.txt";
    // The text looks like a container line, but the file has no meta block in front of it, and
    // that is what makes parse() refuse it.
    ZarvelTest::writeFile(path, "serial=1-2; hardware_version=3;\n");
    converter().setSourcePath(path);
    // Caught by hand rather than with EXPECT_THROW, because the message is compared as well,
    // including its leading blank.
    try {
        converter().parse();
        FAIL() << "nothing thrown";
    } catch (const RawPollCvtrCodeMtr::OpenSource_NotDataLog& error) {
        EXPECT_EQ(error.getMessage(false), " it is not a data log (it does not begin with a meta block)");
    }
    // The refusal came before any node was made, so the root handle has no name yet instead of
    // "CODEMETER".
    EXPECT_EQ(converter().getRootNode().getName(), "");
    // The converter goes on with the next file.
    const std::string good = convert({versionLine});
    EXPECT_EQ(tree(good), (std::vector<std::string>{cmuNode, "cmcontainers"}));
}

TEST_F(Converter, ContainerLineWithoutItsKeysFailsTheFile) {
    // The container line lacks hardware_version, and that ends the whole file with an exception. A
    // product line is treated differently: treeCases() has one without all its keys that keeps
    // what it has.
    EXPECT_THROW(convert({versionLine, "serial=3-2000123;", firm}), Zarvel::IParser::ParserUtil_AtEnd);
    // The next file converts, and the failed one kept what was added before the failure.
    const std::string good = convert({versionLine, container});
    EXPECT_EQ(tree(good), (std::vector<std::string>{cmuNode, "cmcontainers", containerNode}));
    // The failed file still has its file node beside that of the good one.
    EXPECT_EQ(converter().getRootNode().children("").size(), 2u);
}

// The converter's pace: a wait after every step, two steps for each converted line and one
// for each skipped line, besides the two steps that set the file up.
TEST_F(Converter, WaitsAfterEveryStep) {
    // SetUp has turned the wait off, so the default has to be set again before anything is timed.
    RawPollCvtrCodeMtr::setStepWaitMilliseconds(RawPollCvtrCodeMtr::defaultStepWaitMilliseconds);
    EXPECT_EQ(RawPollCvtrCodeMtr::stepWaitMilliseconds(), 25);
    const auto start = std::chrono::steady_clock::now();
    // Three lines are converted (version, container, firm) and the empty one is skipped.
    convert({versionLine, container, "", firm});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // 2 steps of set-up, 3 lines of 2 steps and 1 skipped line make 9 steps, at 25 ms each at
    // least 225 ms. Only the lower limit is checked, since a wait may last longer on a busy
    // machine.
    EXPECT_GE(elapsed, std::chrono::milliseconds(25 * (2 + 3 * 2 + 1)));
}

} // namespace
