// End-to-end tests: the built corbly runs against the stand-in CodeMeter runtime serving a
// machine description, with the host's addresses given by ZARVEL_SIM_IPV4_ADDRESSES.
// Standard output is compared byte for byte with the exit code, the error entries of the
// log and the runtime's report that every handle obtained was released.

#include "FileContents.h"
#include "FrameworkFailures.h"
#include "LogEntries.h"
#include "ProcessRunner.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace ZarvelTest;

// Runs the built program in a scratch machine and compares what it leaves behind. Each row of
// Cases goes through one parameterised test: a Sandbox holds the settings and files, environment
// variables choose the machine, the addresses and the library, and the output, exit code, log and
// handle report are checked. Two more tests cover an output that cannot be written and the
// complete info and debug log, and a suite shared by the framework programs comes last. The
// environment must be complete before Sandbox::run, which hands it to the process.
enum class Library { StandIn, Missing, WithoutRelease };

// One row of the table, filled by position. Members left out at the end keep their defaults, but a
// row that needs a late one, such as args, has to spell out all those before it, which is why the
// command line rows carry an empty error list and address.
struct Case {
    // Becomes part of the test's name, so it must be unique in the table and consist of letters,
    // digits and underscores.
    std::string name;
    std::optional<std::string> machine; // description text; none: ZARVEL_SIM_CODEMETER unset
    // The whole of standard output, compared exactly after expand has put in the paths. A missing
    // line break at the end is part of the expectation.
    std::string out;
    int status = 0;
    std::vector<std::string> loggedErrors = {}; // the texts of the log's error entries, in order
    std::string addresses = "192.0.2.1";        // the host's addresses
    std::vector<std::string> args = {};
    std::vector<std::string> err = {}; // texts standard error must hold; none: it stays empty
    Library library = Library::StandIn;
    bool runtimeCalled = true; // the run reaches the runtime, which then reports its handles
};

// GoogleTest uses this operator to show the parameter of a failed test, so the case appears by its
// name and not as raw bytes.
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

// The fields are version and subversion, build, date and count. 1867 comes out as "Build 1867" in
// Head, while the final 1 shows up just in the debug log. Strings at this level are initialised in
// the order they are written, so those that later strings and Cases are built from have to stay
// above them.
const std::string Version = "version 6.10 1867 2015-12-03 1\n";
// The dump's first line for the description above. Cases with a failed version query expect output
// without it.
const std::string Head = "# codemeter=Version 6.10 of 2015-12-03 (Build 1867)\n";
// Printed without a line break, so it ends the expected output as it stands.
const std::string NoContainer = "Result: 0 CmContainer(s) listed.";

// The machine of the worked example: one container, one address, one firm item with two
// product items, the second with a checkout time.
const std::string ExampleContainer = "container 3-2000123 1.18\n"
                                     "firm 100001 0 2 Example Firm\n"
                                     "product 11 1 0\n"
                                     "data 0x400 Product One\n"
                                     "product 12 1 0\n"
                                     "checkout 2016-01-20 08:15:00\n"
                                     "data 0x400 Product Two\n";
// The container is followed further on by the firm and product codes, and the last two numbers are
// the licences in use and in total. The first record, ending in "0 5", is therefore printed as
// "used=0; total=5", the second as "used=1; total=1".
const std::string ExampleServer = "server 192.0.2.1\n"
                                  "cluster 3-2000123 1 100001 11 0 0 5\n"
                                  "cluster 3-2000123 2 100001 12 0 1 1\n";
const std::string ExampleSerial = "serial=3-2000123; hardware_version=1.18;\n";
// Has no line break, because the program prints none: the text that follows joins on directly. It
// stands before both product lines of the worked example, since each record of the firm walks all
// of its entries.
const std::string Checkout = "CheckoutTime=2016-01-20 08:15:00 (UTC)";

// A container 3-1 with firm item 7 and its product item 70, and a server that reports one
// licence record of it.
std::string sevenContainer(const std::string& firmFailures = "", const std::string& productFailures = "") {
    // A fail line acts on the item described above it, so the place of the insertion decides what
    // breaks. sevenContainer("fail access 44\n") makes the access in listFirmItem fail, and
    // sevenContainer("", "fail access 54\n") the one in listProductItem.
    return "container 3-1 2.5\n"
           "firm 7 0 2 Firm Seven\n" +
           firmFailures +
           "product 70 1 0\n"
           "data 0x400 Seventy\n" +
           productFailures;
}
// One record with 2 licences in use of 9. Cases append more cluster lines to this text, which then
// belong to the same server.
const std::string SevenServer = "server 192.0.2.1\n"
                                "cluster 3-1 1 7 70 0 2 9\n";
// The serial line for a container "3-1 2.5": the box mask and serial number, then the hardware
// version.
const std::string SevenSerial = "serial=3-1; hardware_version=2.5;\n";
// The record when everything succeeds. The failure cases expect the same two parts with a piece
// missing: no firm name when the firm item cannot be opened, an empty ProductItemText when the
// product's text is not reached.
const std::string SevenRecord =
    "FC=7; firmname=Firm Seven;\nPC=70; used=2; total=9; ProductItemText=Seventy\n";

// The placeholder {corbly} stands for the program's path, which differs between build directories
// and is put in by expand.
const std::string Usage = "Usage: {corbly} [options]\n"
                          "Options:\n"
                          "  -?\n"
                          "    --help           : Display this help text\n"
                          "  --version          : Display version information\n"
                          "  --revision         : Display SVN revision information\n"
                          "  --debug <arg>      : Set debug level\n"
                          "  -c <arg>           : Specify configuration file explicitly\n";

// In "fail access 5 2" the 5 is the error reported and the 2 the call that fails; without the last
// number all such calls on that item fail. Counting calls therefore picks the place: the first
// local access is that of the container list and the second that of getInformationDemo, so "5 2"
// logs one error, from the latter, and ends with exit code 2. Queries made once for the size and
// once for the data are told apart in the same way, with 1 and 2. A change in the order or number
// of runtime calls moves these failures.
const std::vector<Case> Cases = {
    // The walk and the dump.
    {"WorkedExampleMachine", Version + ExampleContainer + ExampleServer,
     Head + ExampleSerial + "FC=100001; firmname=Example Firm;\n" + Checkout +
         "PC=11; used=0; total=5; ProductItemText=Product One\n" + Checkout +
         "PC=12; used=1; total=1; ProductItemText=Product Two\n"},
    // The example's own lines come out when the walk for the first record ends before
    // the entry with the checkout time.
    {"WorkedExampleWithTheSecondAccessOfTheFirstProductFailing",
     Version +
         "container 3-2000123 1.18\nfirm 100001 0 2 Example Firm\n"
         "product 11 1 0\nfail access 9 2\ndata 0x400 Product One\n"
         "product 12 1 0\ncheckout 2016-01-20 08:15:00\ndata 0x400 Product Two\n" +
         ExampleServer,
     "# codemeter=Version 6.10 of 2015-12-03 (Build 1867)\n"
     "serial=3-2000123; hardware_version=1.18;\n"
     "FC=100001; firmname=Example Firm;\n"
     "PC=11; used=0; total=5; ProductItemText=Product One\n"
     "CheckoutTime=2016-01-20 08:15:00 (UTC)PC=12; used=1; total=1; ProductItemText=Product Two\n",
     0,
     {"corbly::listProductItem: Error 9 in CmAccess2(CM_ACCESS_LOCAL) of 100001:11."}},
    {"NoContainerWithoutDescription", std::nullopt,
     "# codemeter=Version 1.0 of 2024-01-15 (Build 100)\n" + NoContainer},
    {"NoContainerDescribed", Version + ExampleServer, Head + NoContainer},
    {"TwoContainersInListOrder",
     Version + sevenContainer() + ExampleContainer + ExampleServer + "cluster 3-1 1 7 70 0 2 9\n",
     Head + SevenSerial + SevenRecord + ExampleSerial + "FC=100001; firmname=Example Firm;\n" + Checkout +
         "PC=11; used=0; total=5; ProductItemText=Product One\n" + Checkout +
         "PC=12; used=1; total=1; ProductItemText=Product Two\n"},
    {"FirmCodeZeroAsFirstMatch",
     Version + sevenContainer() + "firm 0 0 2 Zero Firm\nproduct 5 1 0\ndata 0x400 Five\n" +
         "server 192.0.2.1\ncluster 3-1 1 0 5 0 0 1\ncluster 3-1 2 7 70 0 2 9\n",
     Head + SevenSerial + "PC=5; used=0; total=1; ProductItemText=Five\n" + SevenRecord},
    {"FirmItemMissing", Version + sevenContainer() + SevenServer + "cluster 3-1 5 999 1 0 0 1\n",
     Head + SevenSerial + SevenRecord + "FC=999; PC=1; used=0; total=1; ProductItemText=\n"},
    {"RecordsOfOtherContainersAreSkipped",
     Version + sevenContainer() + "server 192.0.2.1\ncluster 3-2 1 7 70 0 2 9\ncluster 4-1 1 7 70 0 2 9\n" +
         "cluster 3-1 1 7 70 0 2 9\n",
     Head + SevenSerial + SevenRecord},
    {"SeveralAddresses",
     Version + sevenContainer() + SevenServer + "server 198.51.100.9\ncluster 3-1 1 7 70 0 3 9\n" +
         "server 127.0.0.1\ncluster 3-1 1 7 70 0 4 9\n",
     Head + SevenSerial + SevenRecord +
         "FC=7; firmname=Firm Seven;\nPC=70; used=3; total=9; ProductItemText=Seventy\n",
     0,
     {"corbly::networkDemo: Error 6 in CmAccess2()."},
     "198.51.100.9 127.0.0.1, 192.0.2.2,192.0.2.1"},
    {"NoAddress", Version + sevenContainer() + SevenServer, Head + SevenSerial, 0, {}, ""},
    {"OnlyTheLoopbackAddress",
     Version + sevenContainer() + "server 127.0.0.1\ncluster 3-1 1 7 70 0 2 9\n",
     Head + SevenSerial,
     0,
     {},
     "127.0.0.1"},
    {"CheckoutTimes",
     Version +
         "container 3-1 2.5\nfirm 7 0 2 Firm Seven\n"
         "product 70 1 0\ncheckout 2017-02-03 04:05:06\ndata 0x400 Seventy\n"
         "product 71 1 0\ncheckout 2018-01-01 00:00:00 0x800 0\n"
         "product 72 1 0\ncheckout 2018-01-01 00:00:00 0x1 1\n"
         "product 73 0 0\ncheckout 1999-12-31 23:59:59 0x801 5\n" +
         SevenServer,
     Head + SevenSerial +
         "FC=7; firmname=Firm Seven;\n"
         "CheckoutTime=2017-02-03 04:05:06 (UTC)CheckoutTime=1999-12-31 23:59:59 (UTC)"
         "PC=70; used=2; total=9; ProductItemText=Seventy\n"},
    {"ProductsWithoutItemText",
     Version + sevenContainer() + "product 71 1 0\ndata 0x20 a\ndata 0x40 b\ndata 0x200 c\ndata 0x100 d\n" +
         "product 72 1 0\n" + SevenServer + "cluster 3-1 2 7 71 0 0 1\ncluster 3-1 3 7 72 0 0 1\n",
     Head + SevenSerial + SevenRecord +
         "PC=71; used=0; total=1; ProductItemText=\n"
         "PC=72; used=0; total=1; ProductItemText=\n"},
    {"FirmWithoutProductItems",
     Version + "container 3-1 2.5\nfirm 7 0 0 Firm Seven\nproduct 70 1 0\ndata 0x400 Seventy\n" + SevenServer,
     Head + SevenSerial + "FC=7; firmname=Firm Seven;\nPC=70; used=2; total=9; ProductItemText=\n"},
    {"TextsFillTheirFields",
     Version + "container 3-1 2.5\nfirm 7 0 2 " + std::string(512, 'f') + "\nproduct 70 1 0\ndata 0x400 " +
         std::string(512, 'p') + "\n" + SevenServer,
     Head + SevenSerial + "FC=7; firmname=" + std::string(512, 'f') +
         ";\nPC=70; used=2; total=9; ProductItemText=" + std::string(512, 'p') + "\n"},
    {"LargestNumbers",
     "version 65535.65535 65535 65535-65535-65535\ncontainer 65535-4294967295 255.255\n"
     "firm 4294967295 0 2 F\nproduct 4294967295 1 255\ndata 0x400 P\n"
     "server 192.0.2.1\ncluster 65535-4294967295 65535 4294967295 4294967295 4294967295 4294967295 "
     "4294967295\n",
     "# codemeter=Version 65535.65535 of 65535-65535-65535 (Build 65535)\n"
     "serial=65535-4294967295; hardware_version=255.255;\n"
     "FC=4294967295; firmname=F;\nPC=4294967295; used=4294967295; total=4294967295; ProductItemText=P\n"},

    // Failures of the local subsystem: the run fails when the runtime cannot be reached.
    {"FirstAccessFails",
     Version + "fail access 5 2\n" + sevenContainer() + SevenServer,
     "",
     2,
     {"corbly::getInformationDemo: Error 5 in CmAccess2()."}},
    {"EveryLocalAccessFails",
     Version + "fail access 5\n" + sevenContainer() + SevenServer,
     "",
     2,
     {"Error in CmAccess: 5", "corbly::getInformationDemo: Error 5 in CmAccess2()."}},
    {"BoxListAccessFails",
     Version + "fail access 5 1\n" + sevenContainer() + SevenServer,
     Head + NoContainer,
     2,
     {"Error in CmAccess: 5"}},
    {"BoxCountFails",
     Version + "fail boxes 8 1\n" + sevenContainer() + SevenServer,
     Head + NoContainer,
     2,
     {"Error in CmGetBoxes: 8"}},
    {"BoxListFetchFails",
     Version + "fail boxes 8 2\n" + sevenContainer() + SevenServer,
     Head,
     2,
     {"Error in CmGetBoxes: 8", "corbly::getInformationDemo: Error 5 in CmAccess2()."}},
    {"OnlyTheVersionQueryFails",
     Version + "fail info 11 7\n" + sevenContainer() + SevenServer,
     SevenSerial + SevenRecord,
     0,
     {"corbly::getInformationDemo: Error 7 in CmGetInfo(CM_GEI_VERSION)."}},

    // Failures of a container, a server, a firm item or a product item: logged, the run goes on.
    {"BoxInformationFails",
     Version + "container 3-5 1.1\nfail info 1 30\nfirm 7 0 2 Other\nproduct 70 1 0\n" + sevenContainer() +
         SevenServer + "cluster 3-5 1 7 70 0 1 1\ncluster 0-0 1 7 70 0 1 1\n",
     Head + SevenSerial + SevenRecord,
     0,
     {"corbly::getInformationDemo: Error 30 in CmGetInfo(CM_GEI_BOXINFO)."}},
    {"ContainerAccessFails",
     Version + "container 3-5 1.1\nfail access 31\n" + sevenContainer() + SevenServer,
     Head,
     0,
     {"corbly::getInformationDemo: Error 31 in CmAccess2()."}},
    {"ServerAccessFails",
     Version + sevenContainer() + SevenServer + "fail access 63\n",
     Head + SevenSerial,
     0,
     {"corbly::networkDemo: Error 63 in CmAccess2()."}},
    {"ServerWithoutRecords",
     Version + sevenContainer() + "server 192.0.2.1\n",
     Head + SevenSerial,
     0,
     {"corbly::networkDemo: Error 0 in CmGetInfo(CM_GEI_NETINFO_CLUSTER)"}},
    {"ClusterQueryFails",
     Version + sevenContainer() + SevenServer + "fail info 18 60 1\n",
     Head + SevenSerial,
     0,
     {"corbly::networkDemo: Error 60 in CmGetInfo(CM_GEI_NETINFO_CLUSTER)"}},
    {"ClusterFetchFails",
     Version + sevenContainer() + SevenServer + "fail info 18 62 2\n",
     Head + SevenSerial,
     0,
     {"corbly::networkDemo: Error 62 in CmGetInfo(CM_GEI_NETINFO_CLUSTER)"}},
    {"UserQueryFails",
     Version + sevenContainer() + SevenServer + "users 3\nfail info 19 61 1\n",
     Head + SevenSerial + SevenRecord,
     0,
     {"corbly::networkDemo: Error 61 in CmGetInfo(CM_GEI_NETINFO_USER)"}},
    {"UserFetchFailsUnnoticed", Version + sevenContainer() + SevenServer + "users 3\nfail info 19 61 2\n",
     Head + SevenSerial + SevenRecord},
    {"FirmAccessFails",
     Version + sevenContainer("fail access 44\n") + SevenServer,
     Head + SevenSerial + "FC=7; PC=70; used=2; total=9; ProductItemText=\n",
     0,
     {"corbly::listFirmItem: Error 44 in CmAccess2(CM_ACCESS_LOCAL)."}},
    {"FirmAccessFailsWithoutTheFirmItem", Version + sevenContainer("fail access 200\n") + SevenServer,
     Head + SevenSerial + "FC=7; PC=70; used=2; total=9; ProductItemText=\n"},
    {"ContentsCountFails",
     Version + sevenContainer("fail contents 50 1\n") + SevenServer,
     Head + SevenSerial + "FC=7; PC=70; used=2; total=9; ProductItemText=\n",
     0,
     {"corbly::listFirmItem: Error 50 in CmGetBoxContents() (returned 0). Aborting."}},
    {"FirstContentsEntryFails", Version + sevenContainer("fail contents 52 2\n") + SevenServer,
     Head + SevenSerial + "FC=7; firmname=;\nPC=70; used=2; total=9; ProductItemText=\n"},
    {"ContentsListFails",
     Version + sevenContainer("fail contents 51 3\n") + SevenServer,
     Head + SevenSerial + "FC=7; firmname=Firm Seven;\nPC=70; used=2; total=9; ProductItemText=\n",
     0,
     {"corbly::listFirmItem: Error 51 in CmGetBoxContents() (returned 0). Aborting."}},
    {"ExtendedContentsFail",
     Version + sevenContainer("fail contents2 53\n") + SevenServer,
     Head + SevenSerial + "FC=7; firmname=Firm Seven;\nPC=70; used=2; total=9; ProductItemText=\n",
     0,
     {"Error 53 in CmGetBoxContents2() (returned 0). Aborting."}},
    {"ProductAccessFails",
     Version + sevenContainer("", "fail access 54\n") + SevenServer,
     Head + SevenSerial + "FC=7; firmname=Firm Seven;\nPC=70; used=2; total=9; ProductItemText=\n",
     0,
     {"corbly::listProductItem: Error 54 in CmAccess2(CM_ACCESS_LOCAL) of 7:70."}},
    {"ProductStateFails", Version + sevenContainer("", "fail info 51 55\n") + SevenServer,
     Head + SevenSerial + "FC=7; firmname=Firm Seven;\nPC=70; used=2; total=9; ProductItemText=\n"},
    {"EntryDataFails",
     Version + sevenContainer("", "fail info 4 56\n") + SevenServer,
     Head + SevenSerial + "FC=7; firmname=Firm Seven;\nPC=70; used=2; total=9; ProductItemText=\n",
     0,
     {"corbly::listProductItem: Error 56 in CmGetInfo(CM_GEI_ENTRYDATA) of 7:70.",
      "corbly::listProductItem: Error 56 in CmGetInfo(CM_GEI_ENTRYDATA) of 7:70."}},
    // The first pass over the firm's entries gets no entry data, the second does.
    {"EntryDataFetchFailsOnce",
     Version + sevenContainer("", "fail info 4 57 2\n") + SevenServer,
     Head + SevenSerial + SevenRecord,
     0,
     {"corbly::listProductItem: Error 57 in CmGetInfo(CM_GEI_ENTRYDATA) of 7:70."}},
    {"NoEntryDataIsTolerated", Version + sevenContainer("", "fail info 4 209\n") + SevenServer,
     Head + SevenSerial + "FC=7; firmname=Firm Seven;\nPC=70; used=2; total=9; ProductItemText=\n"},

    // The command line: answered before any configuration or runtime call.
    {"Help", std::nullopt, Usage, 0, {}, "", {"--help"}, {}, Library::StandIn, false},
    {"Version", std::nullopt, "Version=6.3.0.0", 0, {}, "", {"--version"}, {}, Library::StandIn, false},
    {"Revision", std::nullopt, "Revision=18306", 0, {}, "", {"--revision"}, {}, Library::StandIn, false},
    // An error never goes into the dump.
    {"UnknownOption",
     std::nullopt,
     "",
     2,
     {},
     "",
     {"--bogus"},
     {"corbly: cannot start: Unknown option 'bogus'\n"},
     Library::StandIn,
     false},

    // A runtime that cannot be bound, or a machine description that cannot be read.
    {"MissingRuntime",
     std::nullopt,
     "",
     127,
     {},
     "",
     {},
     {"corbly: ", "\"libwibucm32.so\""},
     Library::Missing,
     false},
    {"MissingEntryPoint",
     std::nullopt,
     "",
     127,
     {},
     "",
     {},
     {"\"libwibucm32.so\" has no entry point \"ordinal_76\" (ordinal 76)"},
     Library::WithoutRelease,
     false},
    {"MalformedDescription",
     Version + "container 3-1 2.5\nbogus 1\n",
     "",
     2,
     {"Error in CmAccess: 1", "corbly::getInformationDemo: Error 1 in CmAccess2()."},
     "192.0.2.1",
     {},
     {"libwibucm32.so: machine description \"{machine}\" (ZARVEL_SIM_CODEMETER) is not usable: line 3: "
      "unknown "
      "keyword \"bogus\""}},
};

// {corbly} and {machine} in a text become the program's and the description's paths.
std::string expand(std::string text, const std::string& machine) {
    // The pairs spell out their type because a loop over a braced list cannot deduce it from bare
    // inner braces.
    for (auto [name, value] : {std::pair<std::string, std::string>{"{corbly}", programPath("corbly")},
                               std::pair<std::string, std::string>{"{machine}", machine}}) {
        // The search goes on behind the inserted value, so a path that itself contained the
        // placeholder would not be expanded again and the loop ends. In "Usage: {corbly}
        // [options]" the name is found at position 7; with a path of 9 characters the next search
        // starts at 16.
        for (std::size_t at = text.find(name); at != std::string::npos;
             at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
    }
    return text;
}

// A scratch machine: local settings with the start-up log directory "logs" and an empty
// configuration directory, the machine description and the handle report.
class Sandbox {
public:
    // The environment is made from the path of root, which works because root is declared before
    // env and is therefore constructed first.
    Sandbox() : env(isolatedEnvironment(root.path())) {
        mkdir((root / "logs").c_str(), 0755);
        mkdir((root / "conf").c_str(), 0755);
        // The settings are stored by running the settings tool with env, so env must be usable
        // before these calls. Both directories lie under root, which keeps each sandbox's log and
        // configuration apart from the others.
        setSetting("StartupLogDir", root / "logs");
        setSetting("ConfigurationDir", root / "conf");
        // Set for every sandbox, with or without a machine description, so that the handle report
        // can be read after a run that reached the runtime.
        env.set["ZARVEL_SIM_CODEMETER_REPORT"] = report();
    }

    std::string machineFile() const { return root / "machine.txt"; }
    std::string report() const { return root / "handles.txt"; }
    // The place follows from the StartupLogDir setting made in the constructor and the program's
    // name.
    std::string logFile() const { return root / "logs/corbly.log"; }

    // Has to be called before run. A sandbox on which it is never called leaves the variable
    // unset, and the runtime then reports version 1.0 with no container, as
    // NoContainerWithoutDescription expects. A second call replaces the first description.
    void setMachine(const std::string& description) {
        writeFile(machineFile(), description);
        env.set["ZARVEL_SIM_CODEMETER"] = machineFile();
    }

    // With an output file, standard output goes there instead of the result's `out`.
    ProcessResult run(const std::vector<std::string>& args, const std::string& outputFile = "") const {
        // The program's path comes first, followed by the case's arguments. The environment is
        // read at this moment, so variables that a test sets after the call have no effect on it.
        std::vector<std::string> argv = {programPath("corbly")};
        argv.insert(argv.end(), args.begin(), args.end());
        // The whole command is wrapped, so this must come after the arguments have been added. An
        // empty name leaves standard output to be captured in the result.
        if (!outputFile.empty())
            argv = withStandardOutputTo(outputFile, argv);
        return runProcess(argv, env, root.path(), "", 60);
    }

    // Must stay above env, whose initialiser uses it. Members are destroyed in reverse order, so
    // root also outlives env.
    TempDirectory root;
    // Open to the tests, which add the addresses and the library path for their case before the
    // run.
    Environment env;

private:
    // Writes one value with the settings tool in the sandbox's own environment. A failing tool is
    // recorded with its error text and construction goes on, so the test is reported as failed
    // even if the run after it happens to match.
    void setSetting(const std::string& name, const std::string& value) {
        ProcessResult result = runProcess({programPath("zarvel-reg"), "set",
                                           "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zarvel\\Resources", name, value},
                                          env);
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }
};

// The runtime's report: every handle obtained was released.
void expectAllHandlesReleased(const Sandbox& sandbox) {
    std::string report;
    // A report that cannot be read ends this function with a failure, as it means that the runtime
    // wrote none. The macro returns from this helper alone; the calling test continues.
    ASSERT_NO_THROW(report = readFile(sandbox.report()));
    // The leading space and the line break make this match a complete field with the value 0. The
    // report is shown on a mismatch, since the count alone would not tell what was obtained.
    EXPECT_NE(report.find(" unreleased=0\n"), std::string::npos) << report;
}

// Carries no state of its own. The test body builds a new Sandbox for each row, so no case sees
// the files or settings of another.
class Corbly : public testing::TestWithParam<Case> {};

// Prepares the environment from the row, runs the program once and makes all comparisons with
// non-fatal checks, so one wrong part does not hide the others.
TEST_P(Corbly, PrintsTheDumpAndEndsWithItsStatus) {
    const Case& c = GetParam();
    Sandbox sandbox;
    if (c.machine)
        sandbox.setMachine(*c.machine);
    // Set for every row, so that the expected output does not depend on the addresses of the host
    // that runs the tests.
    sandbox.env.set["ZARVEL_SIM_IPV4_ADDRESSES"] = c.addresses;
    // The library is chosen through the loader's search path. An empty directory leaves the loader
    // nothing to find there, which gives exit code 127 with the library's name. The other
    // directory holds one without the entry point "ordinal_76", which fails at binding with the
    // same code. Both end in main before the framework starts.
    if (c.library == Library::Missing) {
        mkdir((sandbox.root / "empty").c_str(), 0755);
        sandbox.env.set["LD_LIBRARY_PATH"] = sandbox.root / "empty";
    } else if (c.library == Library::WithoutRelease) {
        sandbox.env.set["LD_LIBRARY_PATH"] = CORBLY_INCOMPLETE_RUNTIME_DIR;
    }

    ProcessResult result = sandbox.run(c.args);

    // The placeholders are replaced on the expected side, so the program's output is compared
    // untouched.
    EXPECT_EQ(result.out, expand(c.out, sandbox.machineFile()));
    EXPECT_EQ(result.exitCode, c.status);
    // A row that names no text demands an empty standard error, so stray messages fail it. A row
    // with texts asks just that each occurs somewhere, because the complete message may hold more
    // than the row can know.
    if (c.err.empty()) {
        EXPECT_EQ(result.err, "");
    }
    for (const std::string& text : c.err)
        EXPECT_NE(result.err.find(expand(text, sandbox.machineFile())), std::string::npos)
            << "standard error: " << result.err;
    // The level is padded to eight characters, as it stands in the log: "ERROR" with three spaces.
    // The list is compared as a whole, so an error entry that the row does not name fails the case
    // even when dump and exit code are right.
    EXPECT_EQ(loggedTexts(sandbox.logFile(), "ERROR   ", "main"), c.loggedErrors);
    // Left out for rows that end before the first runtime call, because the helper treats a report
    // it cannot read as a failure.
    if (c.runtimeCalled)
        expectAllHandlesReleased(sandbox);
}

// The last argument makes the row's name the end of the test name, as in
// Cases/Corbly.PrintsTheDumpAndEndsWithItsStatus/NoAddress, which allows a single row to be
// selected with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, Corbly, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// A dump that cannot be written fails the run (exit code 2) with the reason on standard
// error and in the log, whether the machine has containers or not.
TEST(CorblyOutput, ADumpThatCannotBeWrittenFailsTheRun) {
    // The first machine gives a dump of several lines, the second just the version and the text
    // for no container. A short dump may stay in the output buffer until it is flushed, so the
    // failure must be noticed there too.
    for (const std::string& machine : {Version + ExampleContainer + ExampleServer, Version + ExampleServer}) {
        // Adds the description to the messages of failures in this pass, as both passes run the
        // same checks.
        SCOPED_TRACE(machine);
        Sandbox sandbox;
        sandbox.setMachine(machine);
        sandbox.env.set["ZARVEL_SIM_IPV4_ADDRESSES"] = "192.0.2.1";

        // On Linux, writing to /dev/full fails with "No space left on device", which gives a
        // dependable write error without filling a disk.
        ProcessResult result = sandbox.run({}, "/dev/full");

        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, "corbly: could not write standard output: No space left on device\n");
        // Exactly one error entry is expected, so the failed output must not be reported once per
        // printed line.
        EXPECT_EQ(loggedTexts(sandbox.logFile(), "ERROR   ", "main"),
                  std::vector<std::string>{
                      "corbly::run: Could not write the dump to standard output: No space left on device"});
        // The handles have to be given back on this path as well, not just when the run succeeds.
        expectAllHandlesReleased(sandbox);
    }
}

// Every entry of the run at the levels info and debug, in order, with the debug level
// asked for on the command line. Numbers show as the printf conversions of the texts
// say: zero-padded dates, dependencies in hexadecimal with at least two digits.
TEST(CorblyLog, TheRunLogsEachStepAtItsLevel) {
    // The dependencies are chosen to show the "%02x" conversion: 0x2A appears as 0x2a, 5 as 0x05
    // and 0xAB as 0xab. The 0x100 data behind the text of product 12 is of a kind that logs the
    // current text, and the additional record of firm 999 leads to a firm item that the container
    // does not hold.
    Sandbox sandbox;
    sandbox.setMachine(Version +
                       "container 3-2000123 1.18\n"
                       "firm 100001 0x2A 2 Example Firm\n"
                       "product 11 1 5\n"
                       "data 0x400 Product One\n"
                       "product 12 1 0xAB\n"
                       "checkout 2016-01-20 08:15:00\n"
                       "data 0x400 Product Two\n"
                       "data 0x100 x\n" +
                       ExampleServer + "cluster 3-2000123 3 999 1 0 0 1\n");
    sandbox.env.set["ZARVEL_SIM_IPV4_ADDRESSES"] = "192.0.2.1";

    ProcessResult result = sandbox.run({"--debug", "debug"});

    // Dependencies and the additional data do not reach the dump, so it equals that of the worked
    // example with the line for firm 999 added.
    EXPECT_EQ(result.out, Head + ExampleSerial + "FC=100001; firmname=Example Firm;\n" + Checkout +
                              "PC=11; used=0; total=5; ProductItemText=Product One\n" + Checkout +
                              "PC=12; used=1; total=1; ProductItemText=Product Two\n" +
                              "FC=999; PC=1; used=0; total=1; ProductItemText=\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    expectAllHandlesReleased(sandbox);

    // Expected twice, once for each record of the firm. The repetition shows that the debug entry
    // is written even when the "firmname=" text is not, as it does not depend on sameFirm_.
    const std::string firmItem = "corbly::listFirmItem: Firm Code 100001 in 3-2000123 (Dependency: 0x2a)";
    const std::string product11 = "corbly::listFirmItem: Found Product Code (dependency: 0x05): 11";
    const std::string product12 = "corbly::listFirmItem: Found Product Code (dependency: 0xab): 12";
    const std::vector<std::string> info = {
        "Running application",
        "corbly::getInformationDemo: ** Starting GetInformationDemo **",
        "Ending run",
    };
    // Follows the calls step by step. Two products give 3 entries, one of which has no product
    // code. For the record of product 12 the text is read once per entry: the first "Product Two"
    // comes from the entry without a code, and the next two each follow the code of their entry.
    // The record of product 11 logs no such text, since it has no data behind its own.
    const std::vector<std::string> debug = {
        "corbly::getInformationDemo: * Get information about local subsystem *",
        "corbly::getInformationDemo: The version of CodeMeter is 6.10 (Build 1867, Count 1) of 2015-12-03.",
        "corbly::getInformationDemo: * Get CmContainer specific data *",
        "corbly::getInformationDemo: * The found CmContainer has serial number 3-2000123, the hardware "
        "version is 1.18.",
        "corbly::networkDemo: ** Starting networkDemo **",
        "corbly::networkDemo:   * Listing of all available servers with one call *",
        "corbly::networkDemo: Found ip: 192.0.2.1",
        "corbly::networkDemo: FC: 100001, PC: 11, FeatureMap: 0, Licenses: 5",
        "corbly::listFirmItem: ** Starting List Firm Item **",
        firmItem,
        "corbly::listFirmItem: FirmItemText: Example Firm",
        "corbly::listFirmItem: Found 3 Prouct Items:",
        product11,
        product12,
        "corbly::listFirmItem: ** List Firm Item finished without errors **",
        "corbly::networkDemo: FC: 100001, PC: 12, FeatureMap: 0, Licenses: 1",
        "corbly::listFirmItem: ** Starting List Firm Item **",
        firmItem,
        "corbly::listFirmItem: FirmItemText: Example Firm",
        "corbly::listFirmItem: Found 3 Prouct Items:",
        // Entry data of a kind that carries nothing shown logs the product item text.
        "Product Two",
        product11,
        "Product Two",
        product12,
        "Product Two",
        "corbly::listFirmItem: ** List Firm Item finished without errors **",
        "corbly::networkDemo: FC: 999, PC: 1, FeatureMap: 0, Licenses: 1",
        "corbly::listFirmItem: ** Starting List Firm Item **",
        "corbly::listFirmItem: Firm Item 999 is not existing in 3-2000123. Aborting.",
        "corbly::networkDemo: ** networkDemo finished without errors **",
        "corbly::getInformationDemo: ** InformationDemo finished without errors **",
    };
    // The three levels are read and compared one by one, so the order is checked within a level
    // but not between levels.
    EXPECT_EQ(loggedTexts(sandbox.logFile(), "info    ", "main"), info);
    EXPECT_EQ(loggedTexts(sandbox.logFile(), "debug   ", "main"), debug);
    // No error entry, although firm 999 is missing: that case is logged at debug level.
    EXPECT_EQ(loggedTexts(sandbox.logFile(), "ERROR   ", "main"), std::vector<std::string>());
}

// The failures that end corbly before its run or outside its run's log (the cases are
// shared by the framework programs): standard output carries the dump or nothing.
const FrameworkProgram corblyProgram = {
    "corbly", "corbly", {}, 0, "# codemeter=Version 1.0 of 2024-01-15 (Build 100)\n" + NoContainer};

// corbly's own sandbox, as the table asks for it.
struct GoodRun : Sandbox {
    // This method hides the inherited member of the same name, so the member has to be named with
    // its class.
    const std::string& root() const { return Sandbox::root.path(); }
    // No description is set in this sandbox, so the runtime serves its default machine. That
    // matches the output in corblyProgram, and as it has no container, no addresses need to be
    // given.
    const Environment& environment() const { return env; }
};

// GoodRun is passed as a type, so it must remain constructible without arguments for the suite to
// build its own sandboxes.
ZARVEL_FRAMEWORK_FAILURE_SUITE(Corbly, corblyProgram, GoodRun);

} // namespace
