// The Vector dump converter: dump lines in, the node tree out, one table case per line kind
// and edge case. Each dump is wrapped as a raw data log by zarvel-rawlog and converted here.

#include "FileContents.h"
#include "RawPollCvtrVector.h"
#include "VectorFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VennickTest {
namespace {

using Zarvel::Node;

// The attributes of a node that are set, as " name=value" in the order given.
std::string attributes(const Node& node, const std::vector<const char*>& names) {
    // An attribute that is set to an empty text still shows, as "version=" does in the case of the
    // empty library version. One that was never set adds nothing, so a bare "dll:" means that
    // neither value was found. The two stay apart because hasAttribute is asked before the value
    // is read.
    std::string text;
    for (const char* name : names)
        if (node.hasAttribute(name))
            text += std::string(" ") + name + "=" + node.getAttribute(name);
    return text;
}

// The file node's "dll" and "dongles" as lines: "dll: ...", "<device>: ..." and
// "<device>/<licence>: index=...".
std::vector<std::string> describe(Node file) {
    std::vector<std::string> lines;
    // firstChild moves the node it is called on, so the search runs on a copy and "file" stays at
    // the file node for the search of "dongles" below.
    Node dll = file;
    lines.push_back("dll:" + attributes(dll.firstChild("dll"), {"version", "channels"}));
    Node dongles = file;
    for (const Node& device : dongles.firstChild("dongles").children("")) {
        // "license" is asked for although no expected tree has it on a device line: licences
        // belong in child nodes, and one stored on the device itself would show here and fail the
        // comparison.
        lines.push_back(device.getName() + ":" +
                        attributes(device, {"serial", "hardware_type", "hardware_name", "driver", "channels",
                                            "license"}));
        // Licences are taken by position, not looked up by name, so two of the same name give two
        // lines, each with its own index.
        for (const Node& licence : device.children(""))
            lines.push_back(device.getName() + "/" + licence.getName() + ":" +
                            attributes(licence, {"index"}));
    }
    return lines;
}

struct ConverterCase {
    std::string name;
    std::string dumpText;
    std::vector<std::string> tree;
};

// GoogleTest prints a failing parameter through this operator; without it the whole struct would
// be dumped as bytes.
std::ostream& operator<<(std::ostream& out, const ConverterCase& c) {
    return out << c.name;
}

const std::string example = "serial=007112-015000; hardware_type=55; hardware_name=Device Channel 1; "
                            "driver=8.2.40; channels=2; license=Example (0x021); \n";
// The leading "0" is the device's position in the dump. Where the example comes second, the case
// swaps that one character with substr(1) and puts "1" in front.
const std::string exampleDevice = "0: serial=007112-015000 hardware_type=55 hardware_name=Device Channel 1 "
                                  "driver=8.2.40 channels=2";
// A device line with the licences given, of serial 1.
std::string deviceWith(const std::string& licenceFields) {
    // The licence fields bring their own "; " after each value, so a case can also leave the last
    // one out or put an error text in its place.
    return "serial=000001-000001; hardware_type=55; hardware_name=D; driver=1.2.3; channels=1; " +
           licenceFields + "\n";
}
// Starts at the colon so that a case can put the device's position before it: "0" + device1, or
// "1" + device1 for a second device. The 1 in the name stands for the serial.
const std::string device1 = ": serial=000001-000001 hardware_type=55 hardware_name=D driver=1.2.3 channels=1";

// Trees are compared whole and in order, so a missing, extra or moved line fails a case. In "A
// (old) (0x010)" the first parentheses give the index "old" and the rest is dropped. A device line
// cut by an error still takes a number: it leaves "0:" without fields, and the next device is 1.
// In "# channelsdll=8.2.46" the pair sets the version, not the channels.
std::vector<ConverterCase> converterCases() {
    return {
        {"the example dump",
         "# dll=8.2.46\n# channels=4\n" + example + "#\n# exitcode=0\n",
         {"dll: version=8.2.46 channels=4", exampleDevice, "0/Example: index=0x021"}},
        {"an empty library version", "# dll=\n# channels=0\n#\n# exitcode=0\n", {"dll: version= channels=0"}},
        {"a device without licences",
         "# dll=8.2.46\n" + deviceWith("license=<none>; "),
         {"dll: version=8.2.46", "0" + device1, "0/<none>: index=<none>"}},
        {"a licence splits at the first parentheses, the name trimmed and the index not",
         "# dll=1\n" + deviceWith("license=A (old) (0x010); license=  B  ( 0x011 ); "),
         {"dll: version=1", "0" + device1, "0/A: index=old", "0/B: index= 0x011 "}},
        {"lines are classified trimmed; lines of blanks, '#', error and exit-code lines are passed over",
         "   \n  # channels=4\n#\n# ERROR: no driver\n# Error: query failed\nclose failed\n# exitcode=0\n",
         {"dll: channels=4"}},
        {"two devices keep their own licences",
         "# dll=8.2.46\n" + example + deviceWith("license=L1 (0x001); license=L2 (0x3ff); "),
         {"dll: version=8.2.46", exampleDevice, "0/Example: index=0x021", "1" + device1, "1/L1: index=0x001",
          "1/L2: index=0x3ff"}},
        {"a device line cut by an error leaves an empty device and a warning",
         "# dll=8.2.46\nserial=000001-000001; hardware_type=55; hardware_name=D; driver=1.2.3; channels=1; "
         "# Error: query failed\n" +
             example,
         {"dll: version=8.2.46", "0:", "1" + exampleDevice.substr(1), "1/Example: index=0x021"}},
        {"a device line without a licence key keeps the fields before",
         "serial=000001-000001; hardware_name=no license here; \n",
         {"dll:", "0: serial=000001-000001 hardware_name=no license here"}},
        {"a licence value of another form is passed over, the others stay",
         deviceWith("license=odd; license=X (0x002); license=<y>; "),
         {"dll:", "0" + device1, "0/X: index=0x002", "0/<y>: index=<y>"}},
        {"a licence whose name is empty is passed over, the others stay",
         deviceWith("license=L1 (0x001); license= (0x002); license=L3 (0x003); "),
         {"dll:", "0" + device1, "0/L1: index=0x001", "0/L3: index=0x003"}},
        {"a first keyword without '=' before a pair: the pair decides the line and its value",
         "# dll: ok; channels=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789;\n# channelsdll=8.2.46\n",
         {"dll: version=8.2.46 channels=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"}},
        {"CR LF line ends: the carriage return is part of no value, a blank before it is",
         "# dll=8.2.46\r\n# channels=4 \r\n"
         "serial=000001-000001; hardware_type=55; hardware_name=D; driver=1.2.3; channels=1; "
         "license=L1 (0x001); license=<none>\r\n#\r\n",
         {"dll: version=8.2.46 channels=4 ", "0" + device1, "0/L1: index=0x001", "0/<none>: index=<none>"}},
        {"two licences of one name keep their own indexes",
         deviceWith("license=Same (0x001); license=Same (0x002); "),
         {"dll:", "0" + device1, "0/Same: index=0x001", "0/Same: index=0x002"}},
    };
}

class Converter : public testing::TestWithParam<ConverterCase> {};

TEST_P(Converter, BuildsTheTree) {
    const ConverterCase& c = GetParam();
    Sandbox sandbox;
    const std::string path = sandbox.addDump(c.dumpText);
    // The converter runs inside the test process here, not in a program started by the sandbox, so
    // the keys have to be shared before parse() opens the file.
    sandbox.shareKeysWithThisProcess();
    Zarvel::RawPollCvtrVector converter;
    converter.setSourcePath(path);
    converter.parse();
    Node root = converter.getRootNode();
    EXPECT_EQ(root.getName(), "VECTOR");
    const std::vector<Node> files = root.children("");
    // ASSERT rather than EXPECT, since files[0] is read next and would be out of range if there
    // were no file node.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].getName(), path);
    // A copy again: firstChild moves it to "meta", while files[0] has to stay at the file node for
    // describe().
    Node meta = files[0];
    // No dump text names a host, so this value can only come from the data log wrapped around the
    // dump.
    EXPECT_EQ(meta.firstChild("meta").getAttribute("host"), "hostA");
    EXPECT_EQ(describe(files[0]), c.tree);
}

INSTANTIATE_TEST_SUITE_P(Vennick, Converter, testing::ValuesIn(converterCases()), caseName<ConverterCase>);

TEST(ConverterFailure, AFileThatIsNoDataLogCannotBeOpened) {
    Sandbox sandbox;
    const std::string path = sandbox.path("src/plain.data");
    // Written directly instead of through addDump, so the line is never wrapped. The same line is
    // accepted in the table above, which leaves the missing wrapping as the cause of the refusal.
    ZarvelTest::writeFile(path, "# dll=8.2.46\n");
    sandbox.shareKeysWithThisProcess();
    Zarvel::RawPollCvtrVector converter;
    converter.setSourcePath(path);
    // Only parse() is expected to throw; setting the path does not open the file, and an exception
    // from it would fail the test.
    EXPECT_THROW(converter.parse(), Zarvel::RawPollCvtrVector::OpenSource_NotDataLog);
}

} // namespace
} // namespace VennickTest
