// Command line and configuration file of the built tessel, and its single instance.

#include "ChildProcess.h"
#include "CollectorStandin.h"
#include "TesselTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace TesselTest {
namespace {

// Compared byte for byte with standard output, so a change to the program's help text has to be
// made here as well. The row for a missing option value expects the same text after its error
// line.
const std::string kUsage =
    "Usage: tessel [<options>]\n"
    "\n"
    "Options:\n"
    " -c <configuration-file> : Specify a configuration file\n"
    " -s <server>             : Specify server name\n"
    " -p <port>               : Specify server port\n"
    " -l <path>               : Log directory\n"
    "\n"
    "If you don't specify port, 7478 will be used.\n"
    "If you don't specify log dir, $ZARVEL_COMMON_DIR/temp will be used\n"
    "(/var/lib/zarvel/temp when ZARVEL_COMMON_DIR is not set).\n"
    "If you specify a configuration file, none of the other\n"
    "options are required.\n"
    "\n"
    "If you don't specify any options, tessel will look\n"
    "for the configuration file in the following place:\n"
    "\n"
    " - <current dir>/tessel.conf\n"
    "\n"
    "If no configuration file is found, tessel will exit with\n"
    "error\n"
    "\n";

std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
    // The search goes on behind the inserted text, so a replacement that itself contains the
    // searched text is not replaced again. The searched text must not be empty: an empty string is
    // found at every position and the loop would not end.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Placeholders in arguments, configuration files and expected output:
// {root} the scratch root, {logs} its log directory, {common} the common data folder,
// {port} the stand-in's port, {closed} a port nobody listens on.
struct OptionCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores only.
    const char* name;
    std::vector<std::string> arguments;
    std::string configuration; // written to {root}/tessel.conf when not empty
    std::string out;
    int exitCode;
    // A row that leaves this out still checks standard error: it then has to be empty.
    std::string err = "";
};

// One such line is expected for each directory that was scanned without finding new data, so the
// number and order of these lines in a row show which directories were scanned.
const std::string kNoData = "No new data to send in {logs}. Looking for send files...\n";
// The printed 4 is not the exit code. Rows that expect this text end with 0, or with 7 when a log
// directory could not be read.
const std::string kNoFiles = "Error Code:4\nNo files to send\n";
// Without "-l" the default directory is scanned too, also when the configuration file
// names one.
const std::string kNoDefaultData = "No new data to send in {common}/temp/. Looking for send files...\n";
// The rows append one indented line for each missing key, then kConfigTail. The keys come in the
// order server, port, log-dir, whatever the file holds.
const std::string kMissingHead =
    "ERROR: Configuration file does not contain (all) required elements.\nMissing elements:\n";
// The double slash belongs to the expected output: the path is compared as text, not as a resolved
// path.
const std::string kConfigTail = "Configuration file:\n   \"{root}//tessel.conf\"\n";

// GoogleTest finds this by argument-dependent look-up, so it must stay in the namespace of
// OptionCase. Without it a failing row would be shown as raw bytes instead of its name.
void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.name;
}

// The instantiation below registers these tests under Table/Options, so the plain TEST(Options,
// ...) further down is a suite of its own and may use a different fixture class.
class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, PrintAndExit) {
    const OptionCase& c = GetParam();
    Scratch scratch;
    ZarvelStandin::CollectorStandin server;
    // Used on the inputs and on the expected output alike, so that paths and ports known only at
    // run time agree on both sides. A placeholder that a text does not contain changes nothing.
    auto fill = [&](std::string text) {
        text = replaceAll(text, "{root}", scratch.root());
        text = replaceAll(text, "{logs}", scratch.logs());
        text = replaceAll(text, "{common}", scratch.environment().set.at("ZARVEL_COMMON_DIR"));
        text = replaceAll(text, "{closed}", std::to_string(closedPort()));
        return replaceAll(text, "{port}", std::to_string(server.port()));
    };
    // An empty string means no file at all, not an empty file. The case of an empty file therefore
    // has its own test after the table.
    if (!c.configuration.empty())
        ZarvelTest::writeFile(scratch.root() + "/tessel.conf", fill(c.configuration));
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(fill(argument));
    auto result = scratch.run(arguments);
    EXPECT_EQ(result.out, fill(c.out));
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.err, fill(c.err));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Options,
    ::testing::Values(
        OptionCase{"NoArgumentsNoConfiguration", {}, "", "ERROR: Have no configuration file\n", 2},
        OptionCase{"Help", {"--help"}, "", kUsage, 2},
        OptionCase{"QuestionMark", {"-s", "x", "-?"}, "", kUsage, 2},
        OptionCase{"SlashQuestionMark", {"/?"}, "", kUsage, 2},
        OptionCase{
            "MissingValue", {"-s", "127.0.0.1", "-l"}, "", "ERROR: Missing argument for -l\n" + kUsage, 2},
        OptionCase{"UnknownOptionSkipsItsValue",
                   {"-x", "-5", "-s", "127.0.0.1", "-p", "{port}", "-l", "{logs}"},
                   "",
                   "WARNING: Unknown \"-x\" - ignoring it\n" + kNoData + kNoFiles,
                   0},
        OptionCase{"ServerAloneScansDefaultDirectory",
                   {"-s", "127.0.0.1"},
                   "",
                   "No new data to send in {common}/temp/. Looking for send files...\n" + kNoFiles,
                   0},
        OptionCase{"SameDirectoryTwiceScannedOnce",
                   {"-s", "127.0.0.1", "-l", "{root}//logs\\", "-l", "{root}/x/../logs"},
                   "",
                   kNoData + kNoFiles,
                   0},
        OptionCase{"DirectoriesKeepTheirCase",
                   {"-s", "127.0.0.1", "-l", "{root}/Logs", "-l", "{root}/logs"},
                   "",
                   kNoData + kNoFiles,
                   7,
                   "tessel: cannot read log directory \"{root}/Logs/\": No such file or directory\n"},
        // A misspelt directory in the configuration file fails the run as one given by "-l"
        // does; the default directory, which need not exist, does not.
        OptionCase{"ConfigurationDirectoryMissing",
                   {},
                   "server=127.0.0.1\nport={port}\nlog-dir={root}/lgos\n",
                   kNoDefaultData + kNoFiles,
                   7,
                   "tessel: cannot read log directory \"{root}/lgos/\": No such file or directory\n"},
        OptionCase{"ConfigurationFromCurrentDirectory",
                   {},
                   "[tessel]\r\nserver=127.0.0.1\r\nport={port}\r\nlog-dir={logs}\r\n",
                   kNoDefaultData + kNoData + kNoFiles,
                   0},
        // A "-c" file that is not found gives way to the current directory's, which is said.
        OptionCase{
            "MissingConfigurationPathFallsBackToCurrentDirectory",
            {"-c", "{root}/nowhere.conf", "-l", "{root}/extra"},
            "\xEF\xBB\xBF[tessel]\nserver=127.0.0.1\nport={port}\nlog-dir={logs}\n",
            kNoData + kNoFiles,
            7,
            "tessel: the configuration file \"{root}/nowhere.conf\" given with -c is not found (No such "
            "file or directory); \"{root}//tessel.conf\" is read instead\n"
            "tessel: cannot read log directory \"{root}/extra/\": No such file or directory\n"},
        OptionCase{
            "MissingConfigurationPathAndNoneInCurrentDirectory",
            {"-c", "{root}/nowhere.conf"},
            "",
            "ERROR: Have no configuration file\n",
            2,
            "tessel: the configuration file \"{root}/nowhere.conf\" given with -c is not found (No such "
            "file or directory); there is no \"{root}//tessel.conf\" either\n"},
        // The file's port wins over "-p", and standard error says so.
        OptionCase{
            "ConfigurationPortReplacesOption",
            {"-p", "1"},
            "server=127.0.0.1\nport={port}\nlog-dir={logs}\n",
            kNoDefaultData + kNoData + kNoFiles,
            0,
            "tessel: the port 1 given with -p is replaced by the port {port} of the configuration file "
            "\"{root}//tessel.conf\"\n"},
        OptionCase{"ConfigurationPortSameAsOption",
                   {"-p", "{port}"},
                   "server=127.0.0.1\nport={port}\nlog-dir={logs}\n",
                   kNoDefaultData + kNoData + kNoFiles,
                   0},
        // With "-s" no configuration file is read: its port does not replace "-p".
        OptionCase{"ServerOptionReadsNoConfiguration",
                   {"-s", "127.0.0.1", "-p", "{port}", "-l", "{logs}"},
                   "server=elsewhere\nport=1\nlog-dir={root}/lgos\n",
                   kNoData + kNoFiles,
                   0},
        OptionCase{"BlanksAroundEqualSign",
                   {},
                   "server = 127.0.0.1\nport={port}\nlog-dir={logs}\n",
                   kMissingHead + "   server=<server-name>\n" + kConfigTail,
                   2},
        OptionCase{"LineWithoutEqualSignSwallowsNextKey",
                   {},
                   "[tessel]\nnote\nserver=127.0.0.1\nport=1\nlog-dir=/x\n",
                   kMissingHead + "   server=<server-name>\n" + kConfigTail,
                   2},
        OptionCase{"EverythingMissing",
                   {},
                   "[tessel]\n",
                   kMissingHead + "   server=<server-name>\n   port=<server-port>\n   log-dir=<path>\n" +
                       kConfigTail,
                   2},
        OptionCase{"ConfigurationNotReadable",
                   {"-c", "{logs}"},
                   "",
                   "ERROR: Failed to load configuration file:\n   \"{logs}\"\n",
                   2}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// The table cannot express this case, since an empty configuration there writes no file. An
// existing but empty file must be reported as incomplete, not as missing, which would give "Have
// no configuration file".
TEST(Options, EmptyConfigurationFileListsEveryKey) {
    Scratch scratch;
    ZarvelTest::writeFile(scratch.root() + "/tessel.conf", "");
    auto result = scratch.run({});
    EXPECT_EQ(result.out, kMissingHead +
                              "   server=<server-name>\n   port=<server-port>\n   log-dir=<path>\n" +
                              "Configuration file:\n   \"" + scratch.root() + "//tessel.conf\"\n");
    EXPECT_EQ(result.exitCode, 2);
}

// A port that is not a whole number from 1 to 65535, given with "-p" or in the
// configuration file, is refused before anything is queued or sent: exit 2 and a line
// that names the value.
class BadPort : public ::testing::TestWithParam<const char*> {};

// Tries one bad value by both routes, first as an argument and then from a file. The two messages
// differ only in where the value came from and share the same ending.
TEST_P(BadPort, IsRefusedAsAnArgument) {
    const std::string port = GetParam();
    const std::string said = ": a port is a whole number from 1 to 65535\n";
    Scratch scratch;
    // A file is waiting to be sent, so that the check at the end can tell a refusal before
    // queueing from a run that simply had nothing to do.
    scratch.put({{"a-01.data", "alpha"}});
    auto result = scratch.run({"-s", "127.0.0.1", "-p", port, "-l", scratch.logs()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "tessel: bad port \"" + port + "\" given with -p" + said);

    // The file has a name of its own and is passed with "-c", so the message must quote exactly
    // this path, without the double slash of the default look-up.
    const std::string config = scratch.root() + "/port.conf";
    ZarvelTest::writeFile(config, "server=127.0.0.1\nport=" + port + "\nlog-dir=" + scratch.logs() + "\n");
    result = scratch.run({"-c", config});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "tessel: bad port \"" + port + "\" in the configuration file \"" + config + "\"" + said);
    // Checked after both runs: the name still ends in .data, whereas a queued file would have been
    // renamed to .send.
    EXPECT_EQ(scratch.left(), (FileMap{{"a-01.data", "alpha"}}));
}

// The values cover both edges of the range (0 and 65536), zero written with five digits, an empty
// value, signs, blanks on either side, trailing letters, hexadecimal, and a number too large for
// 64 bits. No name generator is given, because most of these values are not allowed in a test
// name; the tests are numbered instead.
INSTANTIATE_TEST_SUITE_P(Table, BadPort,
                         ::testing::Values("abc", "70000", "65536", "0", "00000", "", "-1", "+80", " 80",
                                           "80 ", "8080x", "0x50", "99999999999999999999"));

// Holds a first run in the middle of its session, starts a second one from the same scratch
// directory, and then lets the first one end to see that the refused run did not disturb it.
TEST(SingleInstance, SecondInstanceExitsWith21AndSaysSo) {
    Scratch scratch;
    scratch.put({{"a-01.data", "alpha"}});
    ZarvelStandin::Behaviour stall;
    // The server accepts the connection but withholds its first answer, which keeps the first
    // instance alive, and its lock held, for as long as the test needs.
    stall.faults = {{ZarvelStandin::Step::BeginAnswer, ZarvelStandin::Misbehaviour::Stall}};
    ZarvelStandin::CollectorStandin server(stall);
    ZarvelTest::ProcessResult first;
    // A thread is needed because the call returns only when the first program has ended. It writes
    // to first, which must not be read before the join.
    std::thread runner([&] { first = scratch.runAgainst(server.port()); });

    // The first instance takes the guard before it connects.
    for (int i = 0; i < 400 && server.connections() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // The poll allows 400 pauses of 25 ms, about 10 s, for the program to start and connect.
    ASSERT_EQ(server.connections(), 1u);

    // Uses the same scratch directory and so the same lock path; with a different lock directory
    // the two runs would not meet.
    auto second = scratch.runAgainst(server.port());
    EXPECT_EQ(second.exitCode, 21);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "tessel: another instance is running: it holds the lock \"" + scratch.root() +
                              "/locks/ZarvelTessel.lock\"\n");

    server.stop(); // the stalled session ends and the first instance with it
    runner.join();
    EXPECT_EQ(first.exitCode, 5);
    EXPECT_EQ(first.out, "Error Code:5\nSomething's wrong with the networking.\n");
    // The file was queued, hence the new ending, but the broken session did not deliver it, so it
    // stays with its content unchanged.
    EXPECT_EQ(scratch.left(), (FileMap{{"a-01.send", "alpha"}}));
}

// Without ZARVEL_LOCK_DIR, when /run/lock/zarvel cannot be made (here /run/lock is a
// read-only file system) the lock goes to the temporary directory, where a run of another
// user may not meet it: said, with both places and the reason; the run goes on.
TEST(SingleInstance, LockInTheTemporaryDirectoryIsSaid) {
    Scratch scratch;
    scratch.put({{"a-01.data", "alpha"}});
    // Lies inside the scratch root, so the lock file can be looked for at a known path and does
    // not touch the machine's own temporary directory.
    const std::string temporary = scratch.root() + "/tmp";
    ASSERT_EQ(mkdir(temporary.c_str(), 0755), 0);
    ZarvelTest::Environment env = scratch.environment();
    // Dropping the scratch value alone is not enough, as the environment of the test process may
    // carry the variable too; it is therefore also listed as unset.
    env.set.erase("ZARVEL_LOCK_DIR");
    env.unset.push_back("ZARVEL_LOCK_DIR");
    env.set["TMPDIR"] = temporary;
    ZarvelStandin::CollectorStandin server;
    bool possible = false;
    const ZarvelTest::ProcessResult result =
        ZarvelTest::resultFromReport(ZarvelTest::inChildWithReadOnlyDirectory(
            "/run/lock",
            [&] {
                // The program is run inside the child process, whose variables the parent cannot
                // see, so the result travels back as a report and is rebuilt outside by
                // resultFromReport.
                return ZarvelTest::resultReport(
                    ZarvelTest::runProcess({ZarvelTest::programPath("tessel"), "-s", "127.0.0.1", "-p",
                                            std::to_string(server.port()), "-l", scratch.logs()},
                                           env, scratch.root(), "", 60));
            },
            possible));
    // Must come before the checks: where the read-only directory could not be set up, result says
    // nothing about the program.
    if (!possible)
        GTEST_SKIP() << "this process cannot make a mount namespace of its own";
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "tessel: cannot use the lock directory \"/run/lock/zarvel\": Read-only file system; "
              "the lock is taken in \"" +
                  temporary + "\" instead, where a run of another user may not meet it\n");
    struct stat st {};
    // The lock file is still there after the run has ended, which shows that it was really made in
    // the temporary directory.
    EXPECT_EQ(stat((temporary + "/ZarvelTessel.lock").c_str(), &st), 0);
    // Nothing is left, so the file was delivered and taken out of the queue: the fallback did not
    // stop the transfer.
    EXPECT_EQ(scratch.left(), FileMap{});
}

// A lock file that cannot be made keeps the run out as another instance does, and says so
// with the reason; nothing is sent.
struct LockCase {
    const char* name;
    // Puts something that is not a regular file at the lock path before the program starts. It
    // returns void because ASSERT_EQ may only be used in a function that does.
    std::function<void(const std::string& lockPath)> spoil;
    // The end of the expected line, compared exactly. It is either the system's error text or the
    // program's own wording.
    const char* reason;
};

void PrintTo(const LockCase& c, std::ostream* os) {
    *os << c.name;
}

class LockNotMade : public ::testing::TestWithParam<LockCase> {};

TEST_P(LockNotMade, ExitsWith21AndSaysWhy) {
    const LockCase& c = GetParam();
    Scratch scratch;
    scratch.put({{"a-01.data", "alpha"}});
    const std::string lockPath = scratch.root() + "/locks/ZarvelTessel.lock";
    // Has to happen before the run, and the locks directory must exist by then, since mkdir,
    // symlink and mkfifo create only the last part of the path.
    c.spoil(lockPath);
    ZarvelStandin::CollectorStandin server;
    auto result = scratch.runAgainst(server.port());
    EXPECT_EQ(result.exitCode, 21);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "tessel: cannot make the single-instance lock \"" + lockPath + "\": " + c.reason + "\n");
    // The server is listening, so zero connections means that the run gave up before it tried to
    // connect.
    EXPECT_EQ(server.connections(), 0u);
    EXPECT_EQ(scratch.left(), (FileMap{{"a-01.data", "alpha"}}));
}

// Each row occupies the lock path with another kind of entry. Opening a FIFO can wait for its
// other end, so that row also shows that the run ends instead of hanging.
INSTANTIATE_TEST_SUITE_P(
    Table, LockNotMade,
    ::testing::Values(LockCase{"Directory",
                               [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); },
                               "Is a directory"},
                      LockCase{"SymbolicLink",
                               [](const std::string& path) {
                                   // The target is an existing regular file that would do as a
                                   // lock, so the link itself is the only ground for refusal.
                                   ZarvelTest::writeFile(path + ".target", "");
                                   ASSERT_EQ(symlink((path + ".target").c_str(), path.c_str()), 0);
                               },
                               "it is a symbolic link, which is never followed"},
                      LockCase{"Fifo",
                               [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
                               "it is not a regular file"}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace TesselTest
