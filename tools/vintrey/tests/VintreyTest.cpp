// End-to-end tests: the built vintrey runs against the stand-in Vector XL driver library
// serving a machine description; standard output, standard error and the exit status are
// compared.

#include "DumperCase.h"

#include <string>
#include <vector>

namespace {

using namespace ZarvelTest;

using Case = DumperCase;

const std::string Usage = dumperUsage("zarvel_vintrey", "Vector hardware dongles");

const std::string Unusable = "# ERROR: The machine description is not usable\n";

// Every test machine that is not empty has this library version.
std::string head(int channels) {
    return "# dll=8.2.46\n# channels=" + std::to_string(channels) + "\n";
}

// A channel of a device (hardware type 55, article number 7112, serial number `serial`,
// driver 8.2.40) with further statements.
std::string channel(const std::string& name, int number, int serial, const std::string& more = "") {
    return "channel " + name + "\ntype 55\nnumber " + std::to_string(number) + "\narticle 7112\nserial " +
           std::to_string(serial) + "\ndriver 8.2.40\n" + more;
}
std::string virtualChannel(const std::string& name, const std::string& more = "") {
    return "channel " + name + "\ntype 1\n" + more;
}
// The fields that the first channel of such a device prints.
std::string device(const std::string& name, const std::string& serial) {
    return "serial=007112-" + serial + "; hardware_type=55; hardware_name=" + name + "; driver=8.2.40; ";
}

const std::string Dll = "dll 8.2.46\n";

// The machine of the example: a two-channel device with one licence, two virtual channels.
const std::string Example = Dll + channel("Device Channel 1", 0, 15000, "license 33 Example\n") +
                            channel("Device Channel 2", 1, 15000) + virtualChannel("Virtual Channel 1") +
                            virtualChannel("Virtual Channel 2");
const std::string ExampleDump =
    head(4) + device("Device Channel 1", "015000") + "channels=2; license=Example (0x021); \n";

// Two devices and a virtual channel between them: A (two channels, licences 1 and 2),
// the virtual channel (licence 9), B (one channel, licences 2 and 3), and after B a
// virtual channel (licence 4) that no query covers.
const std::string TwoDevices =
    Dll + channel("A1", 0, 1, "license 1 Alpha\n") + channel("A2", 1, 1, "license 2 Beta\n") +
    virtualChannel("V1", "license 9 Virtual Option\n") +
    channel("B1", 0, 2, "license 3 Delta\nlicense 2 Beta\n") + virtualChannel("V2", "license 4 Late\n");
const std::string DeviceA =
    device("A1", "000001") + "channels=2; license=Alpha (0x001); license=Beta (0x002); \n";
const std::string DeviceB = device("B1", "000002") +
                            "channels=1; license=Beta (0x002); license=Delta (0x003); "
                            "license=Virtual Option (0x009); \n";

// One device of `count` channels; the first holds licence 1, the last licence 2.
std::string wideDevice(int count) {
    std::string text = Dll;
    for (int i = 0; i < count; ++i)
        text += channel("C" + std::to_string(i), i, 3,
                        i == 0           ? "license 1 First\n"
                        : i == count - 1 ? "license 2 Beyond\n"
                                         : "");
    return text;
}

const std::string LongChannelName(32, 'n');
const std::string LongLicenseName(65, 'l');

// `count` one-channel devices, each with a licence of a long name: a dump larger than the
// output buffer.
std::string manyDevices(int count) {
    std::string text = Dll;
    for (int i = 0; i < count; ++i)
        text += channel("D" + std::to_string(i), 0, i,
                        "license " + std::to_string(i) + " " + LongLicenseName + "\n");
    return text;
}

const std::vector<Case> Cases = {
    // The scan and option x.
    {"Example", Example, {}, ExampleDump + closingLines("0"), 0},
    {"ExampleWithX", Example, {"-x"}, ExampleDump + closingLines("0"), 0},
    {"EmptyMachine", std::nullopt, {}, "# dll=1.0.0\n# channels=0\n" + closingLines("0"), 0},
    // Without channels the library is not closed: its close failure does not show.
    {"NoChannelsIsNotClosed", Dll + "fail close 9\n", {}, head(0) + closingLines("0"), 0},
    {"NoChannelsWithX", Dll + "fail close 9\n", {"-x"}, head(0) + closingLines("129"), 129},
    {"OnlyVirtualChannels",
     Dll + virtualChannel("V1", "license 1 Alpha\n") + virtualChannel("V2"),
     {},
     head(2) + closingLines("0"),
     0},
    {"OnlyVirtualChannelsWithLongX",
     Dll + virtualChannel("V1") + virtualChannel("V2"),
     {"--with-exitcode-when-empty"},
     head(2) + closingLines("129"),
     129},
    {"TwoDevicesWithDifferentLicences", TwoDevices, {}, head(5) + DeviceA + DeviceB + closingLines("0"), 0},
    {"DeviceFollowedByVirtualChannels",
     Dll + channel("D1", 0, 4) + channel("D2", 1, 4) + channel("D3", 2, 4) +
         virtualChannel("V1", "license 6 Virtual\n") + virtualChannel("V2"),
     {"-x"},
     head(5) + device("D1", "000004") + "channels=3; license=<none>; \n" + closingLines("0"),
     0},
    {"LicenceIndexes5And1023",
     Dll + channel("D1", 0, 5, "license 1023 Last\nlicense 5 Fifth\n"),
     {},
     head(1) + device("D1", "000005") + "channels=1; license=Fifth (0x005); license=Last (0x3ff); \n" +
         closingLines("0"),
     0},
    {"DeviceWithoutLicences",
     Dll + channel("D1", 0, 6),
     {},
     head(1) + device("D1", "000006") + "channels=1; license=<none>; \n" + closingLines("0"),
     0},
    {"WideNumbers",
     "dll 255.255.65535\nchannel D\ntype 254\narticle 4294967295\nserial 1234567\ndriver 0.0.0\n"
     "mask 0xFFFFFFFFFFFFFFFF\nlicense 0 Zero\n",
     {},
     "# dll=255.255.65535\n# channels=1\n"
     "serial=4294967295-1234567; hardware_type=254; hardware_name=D; driver=0.0.0; channels=1; "
     "license=Zero (0x000); \n" +
         closingLines("0"),
     0},
    {"CrLfCommentsAndIndentation",
     "# a machine\r\n\r\n" +
         std::string("dll  8.2.46\r\nchannel  Device 1  \r\n  type 55\r\n\tserial 0x10\r\n"),
     {},
     head(1) +
         "serial=000000-000016; hardware_type=55; hardware_name=Device 1; driver=0.0.0; channels=1; "
         "license=<none>; \n" +
         closingLines("0"),
     0},

    // Faults the program mends: the 64 channel records, names that fill their fields.
    {"MoreThan64Channels",
     wideDevice(70),
     {},
     head(70) + device("C0", "000003") + "channels=64; license=First (0x001); \n" + closingLines("0"),
     0},
    {"NamesWithoutTerminatingZero",
     Dll + channel(LongChannelName, 0, 7, "license 17 " + LongLicenseName + "\n"),
     {},
     head(1) + device(LongChannelName, "000007") + "channels=1; license=" + LongLicenseName + " (0x011); \n" +
         closingLines("0"),
     0},

    // Failures of the library: the error line, the exit code is the status.
    {"OpenFails",
     Example + "error 101 No driver installed\nfail open 101\n",
     {},
     "# ERROR: No driver installed\n" + closingLines("101"),
     101},
    {"ConfigurationFails",
     Example + "fail config 102\n",
     {"-x"},
     "# ERROR: Error 102\n" + closingLines("102"),
     102},
    // The devices after the failing query are not listed and the library is not closed.
    {"LicenceQueryFailsAtTheSecondDevice",
     Dll + channel("A1", 0, 1, "license 1 Alpha\n") + channel("B1", 0, 2, "fail license 103\n") +
         channel("C1", 0, 3) + "fail close 9\n",
     {},
     head(3) + device("A1", "000001") + "channels=1; license=Alpha (0x001); \n" + device("B1", "000002") +
         "channels=1; # Error: Error 103\n" + closingLines("103"),
     103},
    {"CloseFails",
     Example + "error 104 Driver busy\nfail close 104\n",
     {},
     ExampleDump + "Driver busy\n" + closingLines("104"),
     104},
    // The close status is ORed with the empty code.
    {"CloseFailsWithX",
     Dll + virtualChannel("V1") + "fail close 6\n",
     {"-x"},
     head(1) + "Error 6\n" + closingLines("135"),
     135},
    // Exit codes whose low 8 bits are 0 never read as success.
    {"OpenStatus256", Example + "fail open 256\n", {}, "# ERROR: Error 256\n" + closingLines("256"), 255},
    {"CloseStatus512",
     Example + "fail close 512\n",
     {},
     ExampleDump + "Error 512\n" + closingLines("512"),
     255},
    {"LicenceStatus65535",
     Dll + channel("A1", 0, 1, "fail license 65535\n"),
     {},
     head(1) + device("A1", "000001") + "channels=1; # Error: Error 65535\n" + closingLines("65535"),
     255},

    // The command line; the library is not called.
    {"Version", Example + "fail open 5\n", {"--version"}, "# version=6.3.0.0\n" + closingLines("0"), 0},
    {"Revision", Example + "fail open 5\n", {"--revision"}, "# revision=18306\n" + closingLines("0"), 0},
    {"VersionAndRevision",
     Example,
     {"--version", "--revision"},
     "# revision=18306\n# version=6.3.0.0\n" + closingLines("0"),
     0},
    {"Help", Example, {"-h"}, Usage + closingLines("0"), 0},
    {"LongHelpWithX", std::nullopt, {"-x", "--help"}, Usage + closingLines("0"), 0},
    {"HelpAndUnknownOption",
     std::nullopt,
     {"--help", "-z"},
     Usage + "# error: invalid option \"-z\"\n" + closingLines("255"),
     255},
    {"UnexpectedArgument",
     Example,
     {"device"},
     Usage + "# error: unexpected argument \"device\"\n" + closingLines("255"),
     255},
    {"OptionTwice",
     std::nullopt,
     {"-x", "--with-exitcode-when-empty"},
     Usage + "# error: extraneous option -x|--with-exitcode-when-empty\n" + closingLines("255"),
     255},

    // A library that cannot be bound: a message on standard error, no dump.
    {"MissingLibrary", std::nullopt, {}, "", 127, {"vintrey: ", "\"libvxlapi.so\""}, DumperLibrary::Missing},
    {"MissingEntryPoint",
     std::nullopt,
     {},
     "",
     127,
     {"\"libvxlapi.so\" has no entry point \"xlGetLicenseInfo\""},
     DumperLibrary::Incomplete},

    // Machine descriptions the stand-in cannot use: the library cannot be opened.
    {"DescriptionMissing",
     "",
     {},
     Unusable + closingLines("1"),
     1,
     {"libvxlapi.so: machine description", "(ZARVEL_SIM_VECTOR) is not usable: cannot open it"},
     DumperLibrary::StandIn,
     true},
    {"UnknownKeyword",
     Dll + "bogus 1\n",
     {},
     Unusable + closingLines("1"),
     1,
     {"line 2: unknown keyword \"bogus\""}},
    {"FieldBeforeChannel",
     "type 55\n",
     {},
     Unusable + closingLines("1"),
     1,
     {"line 1: \"type\" before any \"channel\""}},
    {"FieldTwice",
     "channel C\nserial 1\nserial 2\n",
     {},
     Unusable + closingLines("1"),
     1,
     {"line 3: \"serial\" is given twice for channel \"C\""}},
    {"ChannelNameTooLong",
     "channel " + std::string(33, 'n') + "\n",
     {},
     Unusable + closingLines("1"),
     1,
     {"line 1: channel name", "is longer than 32 bytes"}},
    {"LicenceNameTooLong",
     "channel C\nlicense 1 " + std::string(66, 'l') + "\n",
     {},
     Unusable + closingLines("1"),
     1,
     {"line 2: licence name", "is longer than 65 bytes"}},
    {"LicenceIndexTooLarge",
     "channel C\nlicense 1024 Big\n",
     {},
     Unusable + closingLines("1"),
     1,
     {"line 2: \"1024\" is larger than 1023"}},
    {"LicenceNamedTwoWays",
     "channel C\nlicense 3 Alpha\nchannel D\nlicense 3 Beta\n",
     {},
     Unusable + closingLines("1"),
     1,
     {"line 4: licence 3 is named \"Alpha\" above"}},
    {"FailureWithStatus0",
     "fail open 0\n",
     {},
     Unusable + closingLines("1"),
     1,
     {"line 1: a failure needs a status from 1 to 65535"}},
    {"StatusTooLarge",
     "fail close 65536\n",
     {},
     Unusable + closingLines("1"),
     1,
     {"\"65536\" is larger than 65535"}},
    {"BadVersion", "dll 8.2\n", {}, Unusable + closingLines("1"), 1, {"line 1: version \"8.2\" is not"}},
    {"LicenceFailureBeforeChannel",
     Dll + "fail license 5\n",
     {},
     Unusable + closingLines("1"),
     1,
     {"line 2: \"fail license\" before any \"channel\""}},

    // Standard output that cannot take the dump: the run fails and says why, whatever the
    // scan found.
    fullDiskCase("vintrey", "DumpToAFullDisk", Example, {}),
    fullDiskCase("vintrey", "LargeDumpToAFullDisk", manyDevices(64), {}),
    fullDiskCase("vintrey", "LibraryFailureToAFullDisk", Example + "fail open 101\n", {}),
    fullDiskCase("vintrey", "BadCommandLineToAFullDisk", std::nullopt, {"-z"}),
};

const Dumper VintreyProgram = {"vintrey", "ZARVEL_SIM_VECTOR", DUMPER_INCOMPLETE_RUNTIME_DIR};

class Vintrey : public testing::TestWithParam<Case> {};

TEST_P(Vintrey, PrintsTheDumpAndEndsWithItsStatus) {
    checkDumperCase(VintreyProgram, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, Vintrey, testing::ValuesIn(Cases), dumperCaseName);

} // namespace
