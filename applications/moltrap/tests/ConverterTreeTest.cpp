// The WibuKey converter's node tree, built in the test process from raw dumps that
// zarvel-rawlog stored: how boxes and entries are numbered and filled at the edges.

#include "MoltrapSandbox.h"
#include "RawPollCvtrWibuKey.h"

#include "IParser.h"
#include "Node.h"
#include "Probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MoltrapTest {
namespace {

using Zarvel::Node;

// The "wibuboxes" subtree of a file node, one line per box and per entry, with the
// attributes that are set.
std::string boxesOf(Node fileNode) {
    static const char* const boxAttributes[] = {"port", "serial", "hardware_version"};
    static const char* const entryAttributes[] = {"type",          "data2",     "data1",
                                                  "add_data_type", "add_data2", "add_data1"};
    auto attributes = [](const Node& node, const auto& names) {
        std::string text;
        for (const char* name : names)
            if (node.hasAttribute(name))
                text += std::string(" ") + name + "=" + node.getAttribute(name);
        return text;
    };
    std::string text;
    for (Node& box : fileNode.firstChild("wibuboxes").children("")) {
        text += "box " + box.getName() + attributes(box, boxAttributes) + "\n";
        for (const Node& entry : box.children(""))
            text += "  entry " + entry.getName() + attributes(entry, entryAttributes) + "\n";
    }
    return text;
}

// Converts the files one after the other, as moltrap does, and gives the boxes of each
// file (in the order converted); a file whose conversion throws ends the list with the
// name of the error.
std::vector<std::string> convert(const std::vector<std::string>& paths) {
    std::vector<std::string> boxes;
    Zarvel::RawPollCvtrWibuKey converter;
    for (const std::string& path : paths) {
        Zarvel::Probe::clearRegistry();
        converter.setSourcePath(path);
        try {
            converter.parse();
        } catch (const ZarvelCorelib::Exception& error) {
            Node root = converter.getRootNode();
            boxes.push_back(boxesOf(root.root().firstChild(path)) + error.getClassName());
            return boxes;
        }
        Node root = converter.getRootNode();
        boxes.push_back(boxesOf(root.root().firstChild(path)));
    }
    return boxes;
}

class ConverterTree : public ::testing::Test {
protected:
    void SetUp() override { sandbox.shareKeysWithThisProcess(); }
    Sandbox sandbox;
};

TEST_F(ConverterTree, BoxNodesAreNumberedFromZeroInEachFile) {
    const std::string first = sandbox.addDump(dump("port=LPT1; serial=10-1; hardware_version=4; "
                                                   "standard_firmcode_usercode[0]=10:13; \n"
                                                   "port=LPT2; serial=10-2; hardware_version=5; "
                                                   "userdata[1]=5:6; \n"));
    const std::string second = sandbox.addDump(dump("port=USB; serial=10-3; hardware_version=6; "
                                                    "master_firmcode_usercode[7]=42:7; \n"));
    EXPECT_EQ(convert({first, second}),
              (std::vector<std::string>{"box 0 port=LPT1 serial=10-1 hardware_version=4\n"
                                        "  entry 0 type=standard_firmcode_usercode data2=10 data1=13\n"
                                        "box 1 port=LPT2 serial=10-2 hardware_version=5\n"
                                        "  entry 1 type=userdata data2=5 data1=6\n",
                                        "box 0 port=USB serial=10-3 hardware_version=6\n"
                                        "  entry 7 type=master_firmcode_usercode data2=42 data1=7\n"}));
}

// A second usage field with an index already present in the box writes into the first
// entry of that name; the new entry stays empty until a further field fills it.
TEST_F(ConverterTree, RepeatedEntryIndexWritesIntoTheFirstEntry) {
    const std::string file = sandbox.addDump(dump("port=LPT1; serial=10-1; hardware_version=4; "
                                                  "standard_firmcode_usercode[0]=10:13; \n"
                                                  "userdata[0]=5:6; additional_limit_entry[0]=25; \n"
                                                  "userdata[1]=7:8; \n"));
    EXPECT_EQ(convert({file}), std::vector<std::string>{
                                   "box 0 port=LPT1 serial=10-1 hardware_version=4\n"
                                   "  entry 0 type=userdata data2=5 data1=6\n"
                                   "  entry 0 add_data_type=additional_limit_entry add_data2=25 add_data1=\n"
                                   "  entry 1 type=userdata data2=7 data1=8\n"});
}

// A box line of fewer than three pairs fails the file; what was added before stays.
TEST_F(ConverterTree, BoxLineWithFewerThanThreePairsFailsTheFile) {
    const std::string good = sandbox.addDump(dump("port=LPT1; serial=10-1; hardware_version=4; "
                                                  "standard_firmcode_usercode[0]=10:13; \n"));
    const std::string shortBox = sandbox.addDump(dump("port=LPT2; serial=10-2; \n"));
    EXPECT_EQ(convert({good, shortBox}),
              (std::vector<std::string>{"box 0 port=LPT1 serial=10-1 hardware_version=4\n"
                                        "  entry 0 type=standard_firmcode_usercode data2=10 data1=13\n",
                                        "box 0 port=LPT2 serial=10-2\nParserUtil_AtEnd"}));
}

} // namespace
} // namespace MoltrapTest
