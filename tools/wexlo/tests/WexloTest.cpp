// End-to-end tests: the built wexlo runs against the stand-in WibuKey runtime serving a
// machine description; standard output, standard error and the exit status are compared.

#include "DumperCase.h"

#include <string>
#include <vector>

namespace {

using namespace ZarvelTest;

using Case = DumperCase;

const std::string DefaultHead = "# dll=Version 1.00 of 2024-Jan-15 (Build 100)\n"
                                "# driver=Version 1.00 of 2024-Jan-15 (Build 100)\n";
// Every test machine that is not empty starts with these texts.
const std::string Texts = "dll D1\ndriver D2\n";
const std::string Head = "# dll=D1\n# driver=D2\n";
const std::string Unusable = "# dll=Version 1.00 of 2024-Jan-15 (Build 100)\n"
                             "# The machine description is not usable\n";

const std::string Usage = dumperUsage("wexlo", "WibuKey hardware dongles");

// A port with `count` boxes 1-1, 1-2, ... without entries, as description and as dump.
std::string boxesDescription(const std::string& port, int count) {
    std::string text = "port " + port + "\n";
    for (int i = 1; i <= count; ++i)
        text += "box 1-" + std::to_string(i) + " 2\n";
    return text;
}
std::string boxesDump(const std::string& port, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "port=" + port + "; serial=1-" + std::to_string(i) + "; hardware_version=2; \n";
    return text;
}

// One box with `count` standard firm-code entries i = 0, 1, ... (A = 100 + i, B = i).
std::string entriesDescription(int count) {
    std::string text = "port P\nbox 5-6 7\n";
    for (int i = 0; i < count; ++i)
        text += "entry " + std::to_string(0x100 + i) + " " + std::to_string(100 + i) + " " +
                std::to_string(i) + " 0 0\n";
    return text;
}
std::string entriesDump(int count) {
    std::string text = "port=P; serial=5-6; hardware_version=7; ";
    for (int i = 0; i < count; ++i)
        text += "standard_firmcode_usercode[" + std::to_string(i) + "]=" + std::to_string(100 + i) + ":" +
                std::to_string(i) + "; \n";
    return text;
}

// `count` ports with five boxes each: a dump larger than the output buffer.
std::string manyPorts(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += boxesDescription("P" + std::to_string(i), 5);
    return text;
}

const std::vector<Case> Cases = {
    // The scan and option x.
    {"NoDongle", std::nullopt, {}, DefaultHead + closingLines("0"), 0},
    {"NoDongleWithX", std::nullopt, {"-x"}, DefaultHead + closingLines("8"), 8},
    {"PortsWithoutBoxesWithLongX",
     Texts + "port P1\nport P2\n",
     {"--with-exitcode-when-empty"},
     Head + closingLines("8"),
     8},
    {"BoxOnALaterPortWithX",
     Texts + "port P1\nport P2\nbox 1-2 3\nport P3\n",
     {"-x"},
     Head + "port=P2; serial=1-2; hardware_version=3; \n" + closingLines("0"),
     0},
    {"CrLfCommentsAndBlankLines",
     "# a machine\r\n\r\ndll  D1\r\n  driver D2  \r\nport COM 1\r\nbox 0x10-0x20 0x30\r\n",
     {},
     Head + "port=COM 1; serial=16-32; hardware_version=48; \n" + closingLines("0"),
     0},
    {"SevenBoxesPrintFive",
     Texts + boxesDescription("P", 7) + "port Q\nbox 9-9 9\n",
     {},
     Head + boxesDump("P", 5) + "port=Q; serial=9-9; hardware_version=9; \n" + closingLines("0"),
     0},
    {"TwelveEntriesPrintTen",
     Texts + entriesDescription(12) + "box 5-7 7\n",
     {},
     Head + entriesDump(10) + "port=P; serial=5-7; hardware_version=7; \n" + closingLines("0"),
     0},
    {"EntryKinds",
     Texts + "port P\nbox 65535-4294967295 65535\n"
             "entry 0x0100 1 2 3 4\n"
             "entry 0x0201 1 2 3 4\n"
             "entry 0x0302 1 2 3 4\n"
             "entry 0x0403 1 2 3 4\n"
             "entry 0x0004 1 2 3 4\n"
             "entry 0x2005 1 2 3 4\n"
             "entry 0x1006 1 2 3 4\n"
             "entry 0x81F7 4294967295 4294967294 0 0\n",
     {},
     Head +
         "port=P; serial=65535-4294967295; hardware_version=65535; standard_firmcode_usercode[0]=1:2; \n"
         "master_firmcode_usercode[1]=1:2; \n"
         "userdata[2]=4:3; \n"
         "\n"
         "\n"
         "additional_data[5]=4-3; \n"
         "additional_limit_entry[6]=3; \n"
         "standard_firmcode_usercode[7]=4294967295:4294967294; \n" +
         closingLines("0"),
     0},
    {"FlagPriority",
     Texts + "port P\nbox 1-1 1\n"
             "entry 0x3100 1 2 3 4\n"
             "entry 0x5101 1 2 3 4\n"
             "entry 0x6102 1 2 3 4\n"
             "entry 0x7103 1 2 3 4\n"
             "entry 0x4104 1 2 0x07E8070F 4\n",
     {},
     Head +
         "port=P; serial=1-1; hardware_version=1; standard_firmcode_usercode[0]=1:2; additional_data[0]=4-3; "
         "\n"
         "standard_firmcode_usercode[1]=1:2; additional_limit_entry[1]=3; \n"
         "standard_firmcode_usercode[2]=1:2; additional_data[2]=4-3; \n"
         "standard_firmcode_usercode[3]=1:2; additional_data[3]=4-3; \n"
         "standard_firmcode_usercode[4]=1:2; expiration_date[4]=15.07.2024; \n" +
         closingLines("0"),
     0},
    {"ExpirationDates",
     Texts + "port P\nbox 1-1 1\n"
             "entry 0x4000 0 0 0x07E8070F 0\n"
             "entry 0x4001 0 0 0x00050102 0\n"
             "entry 0x4002 0 0 0x07E8070F 65535\n"
             "entry 0x4003 0 0 0 0xFFFF\n"
             "entry 0x4004 0 0 0x07E8070F 0xFFFE\n"
             "entry 0x4005 0 0 0xF7E8FFFF 0x1FFFF\n",
     {},
     Head +
         "port=P; serial=1-1; hardware_version=1; expiration_date[0]=15.07.2024; \n"
         "expiration_date[1]=02.01.0005; \n"
         "expiration_date[2]=<expired>; \n"
         "expiration_date[3]=<expired>; \n"
         "expiration_date[4]=15.07.2024; \n"
         "expiration_date[5]=255.255.2024; \n" +
         closingLines("0"),
     0},

    // Failures of the runtime: the error line, lines printed before stay, the exit code
    // is the last-error code.
    {"AvailabilityCheckFails",
     Texts + "error 34 Runtime not installed\nfail check 34\nport P\nbox 1-1 1\n",
     {},
     "# dll=D1\n# Runtime not installed\n" + closingLines("34"),
     34},
    {"EnumerationFailsAfterAPort",
     Texts + "port P\nbox 1-1 1\nfail enum 40\nport Q\nbox 2-2 2\n",
     {},
     Head + "port=P; serial=1-1; hardware_version=1; \n# Error 40\n" + closingLines("40"),
     40},
    {"EnumerationFailsAtOnceWithX",
     Texts + "fail enum 41\nport P\nbox 1-1 1\n",
     {"-x"},
     Head + "# Error 41\n" + closingLines("41"),
     41},
    {"EnumerationEndCodeEndsTheScan",
     Texts + "port P\nbox 1-1 1\nfail enum 3\nport Q\nbox 2-2 2\n",
     {"-x"},
     Head + "port=P; serial=1-1; hardware_version=1; \n" + closingLines("0"),
     0},
    {"BoxListFails",
     Texts + "error 12 Port Q is busy\nport P\nbox 1-1 1\nport Q\nfail list 12\nbox 2-2 2\n",
     {},
     Head + "port=P; serial=1-1; hardware_version=1; \n# Port Q is busy\n" + closingLines("12"),
     12},
    {"BoxInformationFails",
     Texts + "port P\nbox 1-1 1\nentry 0x0100 1 2 0 0\nbox 1-2 1\nfail info 77\nbox 1-3 1\n",
     {},
     Head +
         "port=P; serial=1-1; hardware_version=1; standard_firmcode_usercode[0]=1:2; \n"
         "port=P; serial=1-2; # Error 77\n" +
         closingLines("77"),
     77},
    {"TextQueriesFail",
     Texts + "fail text 9\nport P\nbox 1-1 1\n",
     {},
     "# dll=\n# driver=\nport=P; serial=1-1; hardware_version=1; \n" + closingLines("0"),
     0},
    // Exit codes that do not fit into the 8-bit status never read as success.
    {"FailureCode256", Texts + "fail check 256\n", {}, "# dll=D1\n# Error 256\n" + closingLines("256"), 255},
    // The closing line keeps the code 0 of a failed call; only the status becomes 255.
    {"FailureCode0", Texts + "fail check 0\n", {}, "# dll=D1\n# No error\n" + closingLines("0"), 255},
    {"EnumerationFailsWithCode0AfterABoxWithX",
     Texts + "port P\nbox 1-1 1\nfail enum 0\nport Q\n",
     {"-x"},
     Head + "port=P; serial=1-1; hardware_version=1; \n# No error\n" + closingLines("0"),
     255},
    {"FailureCode300",
     Texts + "port P\nfail list 300\n",
     {},
     Head + "# Error 300\n" + closingLines("300"),
     44},
    {"FailureCodeAbove31Bits",
     Texts + "fail check 4294967295\n",
     {},
     "# dll=D1\n# Error 4294967295\n" + closingLines("-1"),
     255},

    // The command line.
    {"Version", std::nullopt, {"--version"}, "# version=6.3.0.0\n" + closingLines("0"), 0},
    {"Revision", std::nullopt, {"--revision"}, "# revision=18306\n" + closingLines("0"), 0},
    {"VersionAndRevision",
     Texts + "port P\nbox 1-1 1\n",
     {"--version", "--revision"},
     "# revision=18306\n# version=6.3.0.0\n" + closingLines("0"),
     0},
    {"Help", Texts + "port P\nbox 1-1 1\n", {"-h"}, Usage + closingLines("0"), 0},
    {"LongHelpWithX", std::nullopt, {"-x", "--help"}, Usage + closingLines("0"), 0},
    {"HelpAndUnknownOption",
     std::nullopt,
     {"--help", "-z"},
     Usage + "# error: invalid option \"-z\"\n" + closingLines("11"),
     11},
    {"UnexpectedArgument",
     std::nullopt,
     {"dongle"},
     Usage + "# error: unexpected argument \"dongle\"\n" + closingLines("11"),
     11},
    {"OptionTwice",
     std::nullopt,
     {"-x", "--with-exitcode-when-empty"},
     Usage + "# error: extraneous option -x|--with-exitcode-when-empty\n" + closingLines("11"),
     11},

    // A runtime that cannot be bound: a message on standard error, no dump.
    {"MissingRuntime", std::nullopt, {}, "", 127, {"\"libwkwin32.so\""}, DumperLibrary::Missing},
    {"MissingEntryPoint",
     std::nullopt,
     {},
     "",
     127,
     {"\"libwkwin32.so\" has no entry point \"ordinal_39\" (ordinal 39)"},
     DumperLibrary::Incomplete},

    // Machine descriptions the stand-in cannot use.
    {"DescriptionMissing",
     "",
     {},
     Unusable + closingLines("1"),
     1,
     {"is not usable: cannot open it"},
     DumperLibrary::StandIn,
     true},
    {"UnknownKeyword",
     "port P\nbogus 1\n",
     {},
     Unusable + closingLines("1"),
     1,
     {"line 2: unknown keyword \"bogus\""}},
    {"PortTwice",
     "port P\nport Q\nport P\n",
     {},
     Unusable + closingLines("1"),
     1,
     {"line 3: port \"P\" is given twice"}},
    {"PortNameTooLong",
     "port " + std::string(32, 'p') + "\n",
     {},
     Unusable + closingLines("1"),
     1,
     {"is longer than 31 bytes"}},
    {"EntryBeforeBox",
     "port P\nentry 0 0 0 0 0\n",
     {},
     Unusable + closingLines("1"),
     1,
     {"line 2: \"entry\" before any \"box\""}},
    {"EntryWithFourNumbers",
     "port P\nbox 1-1 1\nentry 0 0 0 0\n",
     {},
     Unusable + closingLines("1"),
     1,
     {"line 3: \"entry\" needs five numbers"}},
    {"NotANumber",
     "port P\nbox 1-1 1\nentry 0 0 0 0 x4\n",
     {},
     Unusable + closingLines("1"),
     1,
     {"\"x4\" is not a number"}},
    {"PrefixTooLarge",
     "port P\nbox 65536-1 1\n",
     {},
     Unusable + closingLines("1"),
     1,
     {"\"65536\" is larger than 65535"}},
    {"FailureGivenTwice",
     "fail check 1\nfail check 2\n",
     {},
     Unusable + closingLines("1"),
     1,
     {"line 2: \"fail check\" is given twice"}},

    // Standard output that cannot take the dump: the run fails and says why, whatever the
    // scan found, whether the dump fails at its end or on the way.
    fullDiskCase("wexlo", "DumpToAFullDisk", Texts + entriesDescription(2), {}),
    fullDiskCase("wexlo", "LargeDumpToAFullDisk", Texts + manyPorts(40), {}),
    fullDiskCase("wexlo", "EmptyDumpWithXToAFullDisk", std::nullopt, {"-x"}),
    fullDiskCase("wexlo", "RuntimeFailureToAFullDisk", Texts + "fail check 21\n", {}),
    fullDiskCase("wexlo", "HelpToAFullDisk", std::nullopt, {"-h"}),
};

const Dumper WexloProgram = {"wexlo", "ZARVEL_SIM_WIBUKEY", DUMPER_INCOMPLETE_RUNTIME_DIR};

class Wexlo : public testing::TestWithParam<Case> {};

TEST_P(Wexlo, PrintsTheDumpAndEndsWithItsStatus) {
    checkDumperCase(WexloProgram, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, Wexlo, testing::ValuesIn(Cases), dumperCaseName);

} // namespace
