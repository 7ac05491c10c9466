// The built tessel against the collecting-server stand-in: what each server behaviour
// leaves on disk, what the server received, what tessel prints and how it exits.

#include "CollectorStandin.h"
#include "TesselTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace TesselTest {
namespace {

using namespace ZarvelStandin;

const char* const kNetwork = "Error Code:5\nSomething's wrong with the networking.\n";

// The message types the client sent, one letter each.
const std::map<char, std::string> kTypeLetters = {{'B', "FL_TR_BG2_REQ"},
                                                  {'L', "FL_CL_LG_BREQ"},
                                                  {'O', "FL_TY_STANDAR"},
                                                  {'E', "FL_CL_LG_EREQ"},
                                                  {'T', "FL_TR_END_REQ"}};

struct Arrival {
    std::string bytes;
    std::string answer; // "" when no data came (hash refused)
    int attempts;
};

struct ServerCase {
    const char* name;
    Behaviour behaviour;
    FileMap before;
    FileMap after;
    std::vector<Arrival> arrived;
    bool completed;
    const char* types;    // the client's message types in order, as letters of kTypeLetters
    std::string out;      // exact; "{error}" stands for a socket error number on a line of its
                          // own or nothing, "{logs}" for the log directory
    std::string err = ""; // the same; a refusal's count of files that stay queued, the lines of
                          // files set aside; "{any}" stands for any text within a line
};

Behaviour with(std::vector<Fault> faults, int resends = 0) {
    Behaviour b;
    b.faults = std::move(faults);
    b.resends = resends;
    return b;
}

// The expected output as a regular expression: the text itself, with "{error}" for the
// number that a socket error on a receive prints on a line of its own, when one occurred,
// and "{any}" for any text within a line.
std::string outputPattern(const std::string& text) {
    std::string escaped = std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    escaped = std::regex_replace(escaped, std::regex(R"(\\\{any\\\})"), "[^\n]*");
    return std::regex_replace(escaped, std::regex(R"(\\\{error\\\})"), "([0-9]+\n)?");
}

// A file's line on standard error when it is set aside.
std::string setAsideLine(const std::string& name, const std::string& suffix, const std::string& reason) {
    return "tessel: \"{logs}" + name + "\" is set aside as \"{logs}" + name + suffix + "\": " + reason + "\n";
}

// A refusal's line on standard error.
std::string refusal(int queued) {
    return "tessel: the server refused files; " + std::to_string(queued) +
           (queued == 1 ? " file stays" : " files stay") + " queued for the next run\n";
}

std::vector<std::string> typesOf(const std::string& letters) {
    std::vector<std::string> types;
    for (char letter : letters)
        types.push_back(kTypeLetters.at(letter));
    return types;
}

void PrintTo(const ServerCase& c, std::ostream* os) {
    *os << c.name;
}

class ServerBehaviour : public ::testing::TestWithParam<ServerCase> {};

TEST_P(ServerBehaviour, LeavesFilesAndOutput) {
    const ServerCase& c = GetParam();
    Scratch scratch;
    scratch.put(c.before);
    CollectorStandin server(c.behaviour);
    auto result = scratch.runAgainst(server.port());
    ASSERT_FALSE(result.timedOut);
    // Every session of this table that ends early ends as a network failure; one that
    // ends with refused files queued, with 6; one that sets a file aside, with 7.
    const bool refused = c.err.find("refused") != std::string::npos;
    EXPECT_EQ(result.exitCode, !c.completed ? 5 : c.err.empty() ? 0 : refused ? 6 : 7) << result.out;
    const std::string out = std::regex_replace(c.out, std::regex(R"(\{logs\})"), scratch.logs());
    EXPECT_TRUE(std::regex_match(result.out, std::regex(outputPattern(out)))) << result.out;
    const std::string err = std::regex_replace(c.err, std::regex(R"(\{logs\})"), scratch.logs());
    EXPECT_TRUE(std::regex_match(result.err, std::regex(outputPattern(err)))) << result.err;
    EXPECT_EQ(scratch.left(), c.after);

    ASSERT_TRUE(server.waitForSessions(1, 10000));
    auto sessions = server.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].completed, c.completed);
    EXPECT_EQ(sessions[0].types, typesOf(c.types));
    ASSERT_EQ(sessions[0].files.size(), c.arrived.size());
    for (std::size_t i = 0; i < c.arrived.size(); ++i) {
        const ReceivedFile& got = sessions[0].files[i];
        EXPECT_EQ(got.hashText, std::to_string(CollectorStandin::hashOf(c.arrived[i].bytes))) << i;
        EXPECT_EQ(got.attempts, c.arrived[i].attempts) << i;
        EXPECT_EQ(got.answer, c.arrived[i].answer) << i;
        if (got.attempts > 0) {
            EXPECT_EQ(got.bytes, c.arrived[i].bytes) << i;
            EXPECT_EQ(got.announcedSize, c.arrived[i].bytes.size()) << i;
            EXPECT_TRUE(got.hashMatches) << i;
        }
    }
}

const std::string kBig = [] {
    std::string bytes(70000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}();

// Several of the stand-in's 64 KiB pieces beyond the half-way point.
const std::string kLarge = [] {
    std::string bytes(300000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 13 + 5);
    return bytes;
}();

// Sent as stored: a gzip magic is not unpacked, carriage returns and bytes from 0x80 stay.
const std::string kBBytes("\x1F\x8B"
                          "br\r\n\0\xFFvo",
                          10);
const FileMap kTwo = {{"a-01.data", "alpha\n"}, {"b-01.data", kBBytes}};
const Arrival kA{"alpha\n", "OK", 1};
const Arrival kB{kBBytes, "OK", 1};
const FileMap kBothQueued = {{"a-01.send", "alpha\n"}, {"b-01.send", kBBytes}};
// Why a file is set aside.
const std::string kHugeAnswer = "the server announced an answer of 4294967280 bytes (65536 at most)";
const std::string kResentTooOften = "the server answered \"RESEND\" to it 999 times";

INSTANTIATE_TEST_SUITE_P(
    Table, ServerBehaviour,
    ::testing::Values(ServerCase{"AllAccepted", Behaviour(), kTwo, {}, {kA, kB}, true, "BLOOET", ""},
                      ServerCase{"QueuedFromEarlierRunAndLargeFile",
                                 Behaviour(),
                                 {{"old-01.send", "left over"}, {"big-01.data", kBig}},
                                 {},
                                 {{kBig, "OK", 1}, {"left over", "OK", 1}},
                                 true,
                                 "BLOOET",
                                 ""},
                      ServerCase{"EmptyFileRemovedWithoutOffer",
                                 Behaviour(),
                                 {{"0-01.data", ""}, {"a-01.data", "alpha\n"}},
                                 {},
                                 {kA},
                                 true,
                                 "BLOET",
                                 ""},
                      ServerCase{"DataNeverReplacesUnsentQueuedFile",
                                 Behaviour(),
                                 {{"a-01.data", "newer"}, {"a-01.send", "unsent"}},
                                 {{"a-01.data", "newer"}},
                                 {{"unsent", "OK", 1}},
                                 true,
                                 "BLOET",
                                 ""},
                      ServerCase{
                          "SetAsideFilesAreNeverSentAgain",
                          Behaviour(),
                          {{"a-01.data", "alpha\n"}, {"x-01.send.failsend", "f"}, {"y-01.send.problem", "p"}},
                          {{"x-01.send.failsend", "f"}, {"y-01.send.problem", "p"}},
                          {kA},
                          true,
                          "BLOET",
                          ""},
                      ServerCase{"OfferRefused",
                                 with({{Step::OfferAnswer, Misbehaviour::Refuse, 0}}),
                                 kTwo,
                                 kBothQueued,
                                 {},
                                 true,
                                 "BLOET",
                                 "",
                                 refusal(2)},
                      ServerCase{"OnlyTheLastExtensionIsReplaced",
                                 with({{Step::OfferAnswer, Misbehaviour::Refuse, 0}}),
                                 {{"a.b.data", "alpha\n"}},
                                 {{"a.b.send", "alpha\n"}},
                                 {},
                                 true,
                                 "BLOET",
                                 "",
                                 refusal(1)},
                      ServerCase{"SecondOfferRefused",
                                 with({{Step::OfferAnswer, Misbehaviour::Refuse, 1}}),
                                 kTwo,
                                 {{"b-01.send", kBBytes}},
                                 {kA},
                                 true,
                                 "BLOOET",
                                 "",
                                 refusal(1)},
                      ServerCase{"OfferAnsweredWithWrongType",
                                 with({{Step::OfferAnswer, Misbehaviour::WrongType, 0}}),
                                 kTwo,
                                 kBothQueued,
                                 {},
                                 true,
                                 "BLOET",
                                 "",
                                 refusal(2)},
                      ServerCase{"HashRefused",
                                 with({{Step::HashAnswer, Misbehaviour::Refuse, 0}}),
                                 kTwo,
                                 {{"a-01.send", "alpha\n"}},
                                 {{"alpha\n", "", 0}, kB},
                                 true,
                                 "BLOOET",
                                 "",
                                 refusal(1)},
                      ServerCase{"DataRefused",
                                 with({{Step::DataAnswer, Misbehaviour::Refuse, 0}}),
                                 kTwo,
                                 {{"a-01.send", "alpha\n"}},
                                 {{"alpha\n", "BAD", 1}, kB},
                                 true,
                                 "BLOOET",
                                 "",
                                 refusal(1)},
                      ServerCase{"ResendTwice",
                                 with({}, 2),
                                 kTwo,
                                 {},
                                 {{"alpha\n", "OK", 3}, {kBBytes, "OK", 3}},
                                 true,
                                 "BLOOET",
                                 ""},
                      ServerCase{"Resend998ThenAccepted",
                                 with({}, 998),
                                 {{"a-01.data", "alpha\n"}},
                                 {},
                                 {{"alpha\n", "OK", 999}},
                                 true,
                                 "BLOET",
                                 ""},
                      ServerCase{"Resend999SetsFileAside",
                                 with({}, 999),
                                 {{"a-01.data", "alpha\n"}},
                                 {{"a-01.send.failsend", "alpha\n"}},
                                 {{"alpha\n", "abandoned", 999}},
                                 true,
                                 "BLOET",
                                 "Set aside: {logs}a-01.send.failsend\n",
                                 setAsideLine("a-01.send", ".failsend", kResentTooOften)},
                      ServerCase{"ClosedAtBegin",
                                 with({{Step::BeginAnswer, Misbehaviour::Close}}),
                                 kTwo,
                                 kBothQueued,
                                 {},
                                 false,
                                 "B",
                                 kNetwork},
                      ServerCase{"WrongTypeAtLogin",
                                 with({{Step::LoginAnswer, Misbehaviour::WrongType}}),
                                 kTwo,
                                 kBothQueued,
                                 {},
                                 false,
                                 "BL",
                                 kNetwork},
                      ServerCase{"ClosedAtOffer",
                                 with({{Step::OfferAnswer, Misbehaviour::Close, 0}}),
                                 kTwo,
                                 kBothQueued,
                                 {},
                                 false,
                                 "BLO",
                                 kNetwork},
                      ServerCase{"ClosedAtHashAnswer",
                                 with({{Step::HashAnswer, Misbehaviour::Close, 0}}),
                                 kTwo,
                                 {{"a-01.send.problem", "alpha\n"}, {"b-01.send", kBBytes}},
                                 {},
                                 false,
                                 "BLO",
                                 "Set aside: {logs}a-01.send.problem\n" + std::string(kNetwork),
                                 setAsideLine("a-01.send", ".problem", "the server closed the connection")},
                      ServerCase{"HugeLengthAtHashAnswer",
                                 with({{Step::HashAnswer, Misbehaviour::HugeLength, 0}}),
                                 kTwo,
                                 {{"a-01.send.problem", "alpha\n"}, {"b-01.send", kBBytes}},
                                 {},
                                 false,
                                 "BLO",
                                 "Set aside: {logs}a-01.send.problem\n" + std::string(kNetwork),
                                 setAsideLine("a-01.send", ".problem", kHugeAnswer)},
                      ServerCase{"HugeLengthAtDataAnswer",
                                 with({{Step::DataAnswer, Misbehaviour::HugeLength, 1}}),
                                 kTwo,
                                 {{"b-01.send.problem", kBBytes}},
                                 {kA},
                                 false,
                                 "BLOO",
                                 "Set aside: {logs}b-01.send.problem\n" + std::string(kNetwork),
                                 setAsideLine("b-01.send", ".problem", kHugeAnswer)},
                      ServerCase{"ClosedDuringData",
                                 with({{Step::Data, Misbehaviour::Close, 0}}),
                                 {{"big-01.data", kBig}},
                                 {{"big-01.send.problem", kBig}},
                                 {},
                                 false,
                                 "BLO",
                                 std::string("{error}Set aside: {logs}big-01.send.problem\n") + kNetwork,
                                 // The connection is reset while the data go out or before
                                 // the answer comes.
                                 setAsideLine("big-01.send", ".problem", "{any}")},
                      ServerCase{"AnswerFaultDuringDataIsPassedOver",
                                 with({{Step::Data, Misbehaviour::Refuse, 0}}),
                                 {{"large-01.data", kLarge}},
                                 {},
                                 {{kLarge, "OK", 1}},
                                 true,
                                 "BLOET",
                                 ""},
                      // The server has a file from its "OK" to the data on: the file has
                      // left the queue whatever the acknowledgement.
                      ServerCase{"AcknowledgementWrong",
                                 with({{Step::Acknowledge, Misbehaviour::WrongType, 0}}),
                                 kTwo,
                                 {{"b-01.send", kBBytes}},
                                 {kA},
                                 false,
                                 "BLO",
                                 kNetwork},
                      ServerCase{"ClosedAtAcknowledgement",
                                 with({{Step::Acknowledge, Misbehaviour::Close, 0}}),
                                 kTwo,
                                 {{"b-01.send", kBBytes}},
                                 {kA},
                                 false,
                                 "BLO",
                                 kNetwork},
                      ServerCase{"WrongTypeAtLogout",
                                 with({{Step::LogoutAnswer, Misbehaviour::WrongType}}),
                                 kTwo,
                                 {},
                                 {kA, kB},
                                 false,
                                 "BLOOE",
                                 kNetwork},
                      ServerCase{"ClosedAtEnd",
                                 with({{Step::EndAnswer, Misbehaviour::Close}}),
                                 kTwo,
                                 {},
                                 {kA, kB},
                                 false,
                                 "BLOOET",
                                 kNetwork}),
    [](const ::testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

TEST(ServerBehaviourOther, EmptyQueueMakesNoConnection) {
    Scratch scratch;
    CollectorStandin server;
    auto result = scratch.runAgainst(server.port());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "No new data to send in " + scratch.logs() +
                              ". Looking for send files...\nError Code:4\nNo files to send\n");
    EXPECT_FALSE(server.waitForSessions(1, 300));
}

// A directory named like a data file is no data file: it is said and the run fails (it
// would never be sent), but it is listed, so the line that says no data came is not printed.
TEST(ServerBehaviourOther, DirectoryNamedLikeDataFileSuppressesTheNoDataLineAndStays) {
    Scratch scratch;
    ASSERT_EQ(mkdir((scratch.logs() + "d-01.data").c_str(), 0755), 0);
    CollectorStandin server;
    auto result = scratch.runAgainst(server.port());
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_EQ(result.out, "Error Code:4\nNo files to send\n");
    EXPECT_EQ(result.err,
              "tessel: \"" + scratch.logs() +
                  "d-01.data\" is a directory, not a regular file: it is left as it is and not sent\n");
    EXPECT_EQ(scratch.left(), (FileMap{{"d-01.data", "<special>"}}));
}

struct ConnectionCase {
    const char* name;
    const char* server; // "{closed}": 127.0.0.1 on a port nobody listens on
    const char* out;
};

class ConnectionFailure : public ::testing::TestWithParam<ConnectionCase> {};

TEST_P(ConnectionFailure, PrintsReasonAndKeepsTheQueue) {
    const ConnectionCase& c = GetParam();
    Scratch scratch;
    scratch.put({{"a-01.data", "alpha\n"}});
    const bool closed = std::string(c.server) == "{closed}";
    auto result = scratch.run({"-s", closed ? "127.0.0.1" : c.server, "-p",
                               std::to_string(closed ? closedPort() : 7478), "-l", scratch.logs()});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.out, std::string(c.out) + "Error Code:3\nUnable to connect socket\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(scratch.left(), (FileMap{{"a-01.send", "alpha\n"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConnectionFailure,
    ::testing::Values(ConnectionCase{"NoServerListening", "{closed}",
                                     "Tessel::ConnectToServer: Unable to connect socket\n"},
                      // An IPv6 literal has no IPv4 address; the look-up fails without asking a name server.
                      ConnectionCase{"HostNotResolved", "::1",
                                     "Tessel::ConnectToServer: Unable to get host by name\n"}),
    [](const ::testing::TestParamInfo<ConnectionCase>& info) { return std::string(info.param.name); });

// A port beyond 16 bits is refused as an argument, not cut to its low 16 bits (which
// would reach a server on another port than the one named).
TEST(ServerBehaviourOther, PortBeyond16BitsDoesNotWrapOntoAnotherPort) {
    Scratch scratch;
    scratch.put({{"a-01.data", "alpha\n"}});
    CollectorStandin server;
    const std::string port = std::to_string(server.port() + 65536);
    auto result = scratch.run({"-s", "127.0.0.1", "-p", port, "-l", scratch.logs()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "tessel: bad port \"" + port + "\" given with -p: a port is a whole number from 1 to 65535\n");
    EXPECT_EQ(server.connections(), 0u);
    EXPECT_EQ(scratch.left(), (FileMap{{"a-01.data", "alpha\n"}}));
}

// Entries named like data or queued files that are no regular files are never followed,
// opened (a FIFO would hold the run) or sent: each is said with what it is, stays as it is,
// and the run fails once the regular files are sent.
TEST(ServerBehaviourOther, LinksFifosAndDirectoriesAreNeitherFollowedNorSent) {
    Scratch scratch;
    ZarvelTest::writeFile(scratch.root() + "/outside", "not a log");
    scratch.put({{"a-01.data", "alpha\n"}});
    ASSERT_EQ(symlink((scratch.root() + "/outside").c_str(), (scratch.logs() + "link-01.data").c_str()), 0);
    ASSERT_EQ(symlink((scratch.root() + "/outside").c_str(), (scratch.logs() + "link-02.send").c_str()), 0);
    ASSERT_EQ(symlink((scratch.root() + "/gone").c_str(), (scratch.logs() + "link-03.send").c_str()), 0);
    ASSERT_EQ(mkfifo((scratch.logs() + "pipe-01.data").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((scratch.logs() + "pipe-02.send").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((scratch.logs() + "dir-01.data").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((scratch.logs() + "dir-02.send").c_str(), 0755), 0);
    CollectorStandin server;
    auto result = scratch.runAgainst(server.port());
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_EQ(result.out, "");
    std::string said;
    for (const auto& [name, what] :
         std::vector<std::pair<std::string, std::string>>{{"link-01.data", "a symbolic link"},
                                                          {"pipe-01.data", "a FIFO"},
                                                          {"dir-01.data", "a directory"},
                                                          {"link-02.send", "a symbolic link"},
                                                          {"link-03.send", "a symbolic link"},
                                                          {"pipe-02.send", "a FIFO"},
                                                          {"dir-02.send", "a directory"}})
        said += "tessel: \"" + scratch.logs() + name + "\" is " + what +
                ", not a regular file: it is left as it is and not sent\n";
    EXPECT_EQ(result.err, said);
    EXPECT_EQ(scratch.left(), (FileMap{{"dir-01.data", "<special>"},
                                       {"dir-02.send", "<special>"},
                                       {"link-01.data", "<special>"},
                                       {"link-02.send", "<special>"},
                                       {"link-03.send", "<special>"},
                                       {"pipe-01.data", "<special>"},
                                       {"pipe-02.send", "<special>"}}));
    ASSERT_TRUE(server.waitForSessions(1, 10000));
    ASSERT_EQ(server.sessions()[0].files.size(), 1u);
    EXPECT_EQ(server.sessions()[0].files[0].bytes, "alpha\n");
    EXPECT_EQ(ZarvelTest::readFile(scratch.root() + "/outside"), "not a log");
}

// A zone of many minutes in ZARVEL_TZ reads as no offset instead of overflowing: the run
// goes on as usual.
TEST(ServerBehaviourOther, ZoneOfManyMinutesInTheEnvironment) {
    Scratch scratch;
    scratch.put({{"a-01.data", "alpha\n"}});
    CollectorStandin server;
    ZarvelTest::Environment env = scratch.environment();
    env.set["ZARVEL_TZ"] = "99999999999";
    auto result = ZarvelTest::runProcess({ZarvelTest::programPath("tessel"), "-s", "127.0.0.1", "-p",
                                          std::to_string(server.port()), "-l", scratch.logs()},
                                         env, scratch.root(), "", 60);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(scratch.left(), FileMap{});
}

// A failure that is neither the connection nor the network ends the run with 7: here a
// file that loses bytes while it is being sent, which is set aside.
TEST(ServerBehaviourOther, OtherFailureExitsWith7) {
    Scratch scratch;
    const std::string path = scratch.logs() + "a-01.send";
    scratch.put({{"a-01.send", std::string(200000, 'a')}});
    Behaviour behaviour;
    behaviour.onHashReceived = [&](int) { ASSERT_EQ(truncate(path.c_str(), 100000), 0); };
    CollectorStandin server(behaviour);
    auto result = scratch.runAgainst(server.port());
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_EQ(result.out, "No new data to send in " + scratch.logs() +
                              ". Looking for send files...\nSet aside: " + path +
                              ".problem\nError Code:7\nUnknown Error\n");
    EXPECT_EQ(result.err, "tessel: \"" + path + "\" is set aside as \"" + path +
                              ".problem\": it became shorter while it was sent\n");
    EXPECT_EQ(scratch.left(), (FileMap{{"a-01.send.problem", std::string(100000, 'a')}}));
}

TEST(ServerBehaviourOther, FileOf4GiBIsSetAsideNotOffered) {
    Scratch scratch;
    scratch.put({{"a-01.data", "alpha\n"}});
    const std::string huge = scratch.logs() + "huge-01.data";
    ZarvelTest::writeFile(huge, "");
    if (truncate(huge.c_str(), 4294967296LL) != 0)
        GTEST_SKIP() << "no sparse files here";
    CollectorStandin server;
    auto result = scratch.runAgainst(server.port());
    // The other file is sent; the run fails for the one set aside.
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_EQ(result.out, "Set aside: " + scratch.logs() + "huge-01.send.problem\n");
    EXPECT_EQ(result.err,
              "tessel: \"" + scratch.logs() + "huge-01.send\" is set aside as \"" + scratch.logs() +
                  "huge-01.send.problem\": its size of 4294967296 bytes cannot be announced: sizes "
                  "are sent in 32 bits (4294967295 bytes at most)\n");
    struct stat st {};
    ASSERT_EQ(stat((scratch.logs() + "huge-01.send.problem").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4294967296LL);
    EXPECT_EQ(ZarvelTest::listDirectory(scratch.logs()), std::vector<std::string>{"huge-01.send.problem"});
    ASSERT_TRUE(server.waitForSessions(1, 10000));
    ASSERT_EQ(server.sessions()[0].files.size(), 1u);
    EXPECT_EQ(server.sessions()[0].types.size(), 5u); // begin, log-in, one offer, log-out, end
}

// A stop asked for from outside (a service manager, a shutdown, Ctrl-C, a closed
// terminal) while a file is being sent: the transfer ends at once, and the file, which is
// not at fault, stays queued under its name with every other file; the exit code tells
// the signal. Once the server has answered "OK" to a file's data it has the file: a stop
// from then on (here while the server holds back the acknowledgement) finds the file
// removed. Either way the next run sends what is left, and no file is accepted twice.
struct StopCase {
    const char* name;
    Fault fault; // where the server holds the transfer when the signal comes
    int signal;
    bool afterData; // the signal comes once the server has accepted the first file's data
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class StopFromOutside : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopFromOutside, EndsTheTransferAndKeepsWhatWasNotSent) {
    const StopCase& c = GetParam();
    Scratch scratch;
    scratch.put({{"a-01.data", kLarge}, {"b-01.data", "beta\n"}});
    Flag reached;
    Behaviour behaviour = with({c.fault});
    (c.afterData ? behaviour.onDataAccepted : behaviour.onHashReceived) = [&](int) { reached.raise(); };
    CollectorStandin server(behaviour);
    BackgroundRun run;
    run.start(scratch, server.port());
    const bool arrived = reached.waitFor(std::chrono::seconds(20));
    // Well into the held exchange.
    if (arrived)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto signalled = std::chrono::steady_clock::now();
    run.signal(c.signal);
    const ZarvelTest::ProcessResult result = run.finish();
    ASSERT_TRUE(arrived);
    const auto took = std::chrono::steady_clock::now() - signalled;
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_EQ(result.exitCode, 128 + c.signal);
    EXPECT_EQ(result.out, "");
    const std::map<int, std::string> names = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    EXPECT_EQ(result.err, "tessel: stopped by " + names.at(c.signal) +
                              ": the transfer has ended; the files not sent stay queued\n");
    const FileMap queued = {{"a-01.send", kLarge}, {"b-01.send", "beta\n"}};
    EXPECT_EQ(scratch.left(), (c.afterData ? FileMap{{"b-01.send", "beta\n"}} : queued));

    CollectorStandin next;
    const auto again = scratch.runAgainst(next.port());
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(scratch.left(), FileMap{});
    // The held session ends with the stand-in.
    server.stop();
    ASSERT_TRUE(next.waitForSessions(1, 10000));
    EXPECT_EQ(acceptances({&server, &next}), (std::map<std::string, int>{{kLarge, 1}, {"beta\n", 1}}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StopFromOutside,
    ::testing::Values(
        StopCase{"TermWhileDataTrickles", {Step::Data, Misbehaviour::Trickle, 0}, SIGTERM, false},
        StopCase{"TermWhileDataStalls", {Step::Data, Misbehaviour::Stall, 0}, SIGTERM, false},
        StopCase{"TermWhileHashAnswerStalls", {Step::HashAnswer, Misbehaviour::Stall, 0}, SIGTERM, false},
        StopCase{"IntWhileDataTrickles", {Step::Data, Misbehaviour::Trickle, 0}, SIGINT, false},
        StopCase{"IntWhileHashAnswerTrickles", {Step::HashAnswer, Misbehaviour::Trickle, 0}, SIGINT, false},
        StopCase{"HupWhileDataStalls", {Step::Data, Misbehaviour::Stall, 0}, SIGHUP, false},
        StopCase{"TermBeforeAcknowledgement", {Step::Acknowledge, Misbehaviour::Stall, 0}, SIGTERM, true},
        StopCase{"IntBeforeAcknowledgement", {Step::Acknowledge, Misbehaviour::Stall, 0}, SIGINT, true},
        StopCase{"HupBeforeAcknowledgement", {Step::Acknowledge, Misbehaviour::Stall, 0}, SIGHUP, true}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// A stop that comes after the server's answer has arrived but before tessel has read it
// (tessel is paused while the answer comes, and the stop waits until it goes on): the
// answer is still read, and nothing more is sent. An "OK" to the data removes the file,
// which the next run then does not send again; an "OK" to the hash sends no data, and the
// file stays queued for the next run.
struct PausedCase {
    const char* name;
    bool afterData;            // paused when the server has accepted the data, else when the hash came
    std::vector<Fault> faults; // what the server holds back after the answer
};

void PrintTo(const PausedCase& c, std::ostream* os) {
    *os << c.name;
}

// Waits until the process has stopped (its state is "T").
bool waitUntilStopped(int pid) {
    for (int tries = 0; tries < 500; ++tries) {
        const std::string stat = ZarvelTest::readFile("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t end = stat.rfind(')');
        if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The next run sends what a stopped run left of "alpha" and "beta": the queue ends empty,
// and each file has been accepted once over both runs.
void expectTheNextRunSendsTheRestOnce(const Scratch& scratch, const CollectorStandin& stopped) {
    CollectorStandin next;
    const auto again = scratch.runAgainst(next.port());
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(scratch.left(), FileMap{});
    ASSERT_TRUE(next.waitForSessions(1, 10000));
    EXPECT_EQ(acceptances({&stopped, &next}), (std::map<std::string, int>{{"alpha\n", 1}, {"beta\n", 1}}));
}

class StopWithTheAnswerArrived : public ::testing::TestWithParam<PausedCase> {};

TEST_P(StopWithTheAnswerArrived, TheAnswerIsTakenAndNothingMoreIsSent) {
    const PausedCase& c = GetParam();
    Scratch scratch;
    scratch.put({{"a-01.data", "alpha\n"}, {"b-01.data", "beta\n"}});
    BackgroundRun run;
    Flag paused;
    Behaviour behaviour = with(c.faults);
    // The server pauses tessel before its answer goes out.
    (c.afterData ? behaviour.onDataAccepted : behaviour.onHashReceived) = [&](int offer) {
        if (offer != 0 || run.pid() <= 0)
            return;
        run.signal(SIGSTOP);
        if (waitUntilStopped(run.pid()))
            paused.raise();
    };
    CollectorStandin server(behaviour);
    run.start(scratch, server.port());
    const bool reached = paused.waitFor(std::chrono::seconds(20));
    // The answer has gone out and waits in tessel's socket; the stop comes before tessel
    // goes on.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run.signal(SIGTERM);
    run.signal(SIGCONT);
    const ZarvelTest::ProcessResult result = run.finish();
    ASSERT_TRUE(reached);
    EXPECT_EQ(result.exitCode, 128 + SIGTERM);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "tessel: stopped by SIGTERM: the transfer has ended; the files not sent stay queued\n");
    const FileMap queued = {{"a-01.send", "alpha\n"}, {"b-01.send", "beta\n"}};
    EXPECT_EQ(scratch.left(), (c.afterData ? FileMap{{"b-01.send", "beta\n"}} : queued));
    server.stop();
    const std::vector<SessionRecord> first = server.sessions();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].types, typesOf("BLO")) << "nothing is sent after the stop";

    expectTheNextRunSendsTheRestOnce(scratch, server);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StopWithTheAnswerArrived,
    ::testing::Values(PausedCase{"OkToTheData", true, {{Step::Acknowledge, Misbehaviour::Stall, 0}}},
                      // Data sent after the stop would be accepted, and again by the next run.
                      PausedCase{"OkToTheHash", false, {}}),
    [](const ::testing::TestParamInfo<PausedCase>& info) { return std::string(info.param.name); });

// A stop that comes while the answer to a file's data is on its way (the server has the
// data and is storing it): the stop waits for that answer a short while. An "OK" within it
// removes the file, which the server then has only once; an answer that does not come
// leaves the file queued, and the stop ends after the wait.
struct AnswerOnItsWayCase {
    const char* name;
    std::vector<Fault> faults;
    std::chrono::milliseconds answerAfter; // how long after the stop the server answers
    bool removed;                          // whether the first file has left the queue
};

void PrintTo(const AnswerOnItsWayCase& c, std::ostream* os) {
    *os << c.name;
}

class StopWithTheAnswerOnItsWay : public ::testing::TestWithParam<AnswerOnItsWayCase> {};

TEST_P(StopWithTheAnswerOnItsWay, TheAnswerIsWaitedForAShortWhile) {
    const AnswerOnItsWayCase& c = GetParam();
    Scratch scratch;
    scratch.put({{"a-01.data", "alpha\n"}, {"b-01.data", "beta\n"}});
    BackgroundRun run;
    Flag stopped;
    std::chrono::steady_clock::time_point signalled;
    Behaviour behaviour = with(c.faults);
    behaviour.onDataReceived = [&](int offer) {
        if (offer != 0)
            return;
        signalled = std::chrono::steady_clock::now();
        run.signal(SIGTERM);
        stopped.raise();
        std::this_thread::sleep_for(c.answerAfter);
    };
    CollectorStandin server(behaviour);
    run.start(scratch, server.port());
    const bool reached = stopped.waitFor(std::chrono::seconds(20));
    const ZarvelTest::ProcessResult result = run.finish();
    ASSERT_TRUE(reached);
    const auto took = std::chrono::steady_clock::now() - signalled;
    EXPECT_LT(took, std::chrono::seconds(6));
    if (!c.removed) {
        EXPECT_GE(took, std::chrono::milliseconds(1900));
    }
    EXPECT_EQ(result.exitCode, 128 + SIGTERM);
    EXPECT_EQ(result.err,
              "tessel: stopped by SIGTERM: the transfer has ended; the files not sent stay queued\n");
    const FileMap queued = {{"a-01.send", "alpha\n"}, {"b-01.send", "beta\n"}};
    EXPECT_EQ(scratch.left(), (c.removed ? FileMap{{"b-01.send", "beta\n"}} : queued));
    server.stop();

    expectTheNextRunSendsTheRestOnce(scratch, server);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StopWithTheAnswerOnItsWay,
    ::testing::Values(AnswerOnItsWayCase{"OkComesSoon", {{Step::Acknowledge, Misbehaviour::Stall, 0}},
                                         std::chrono::milliseconds(500), true},
                      AnswerOnItsWayCase{"AnswerNeverComes", {{Step::DataAnswer, Misbehaviour::Stall, 0}},
                                         std::chrono::milliseconds(0), false}),
    [](const ::testing::TestParamInfo<AnswerOnItsWayCase>& info) { return std::string(info.param.name); });

// A log directory named by "-l" that cannot be read: what the other directories hold is
// still sent, then the run fails with 7, naming the directory and the system's reason.
struct DirectoryCase {
    const char* name;
    const char* directory; // under the scratch root
    const char* reason;
};

class UnreadableLogDirectory : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(UnreadableLogDirectory, OthersAreSentAndTheRunFails) {
    const DirectoryCase& c = GetParam();
    Scratch scratch;
    scratch.put({{"a-01.data", "alpha\n"}});
    ZarvelTest::writeFile(scratch.root() + "/plain", "not a directory");
    CollectorStandin server;
    const std::string named = scratch.root() + "/" + c.directory;
    auto result = scratch.run(
        {"-s", "127.0.0.1", "-p", std::to_string(server.port()), "-l", named, "-l", scratch.logs()});
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_EQ(result.err, "tessel: cannot read log directory \"" + named + "/\": " + c.reason + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(scratch.left(), FileMap{});
    ASSERT_TRUE(server.waitForSessions(1, 10000));
    ASSERT_EQ(server.sessions()[0].files.size(), 1u);
    EXPECT_EQ(server.sessions()[0].files[0].bytes, "alpha\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableLogDirectory,
    ::testing::Values(DirectoryCase{"Missing", "lgos", "No such file or directory"},
                      DirectoryCase{"RegularFile", "plain", "Not a directory"},
                      DirectoryCase{"UnderARegularFile", "plain/logs", "Not a directory"}),
    [](const ::testing::TestParamInfo<DirectoryCase>& info) { return std::string(info.param.name); });

// A directory that may not be read, for a user without root's privileges. It is the only
// one named, so there is nothing to send either.
TEST(UnreadableLogDirectoryOther, NotPermitted) {
    Scratch scratch;
    const std::string closed = scratch.root() + "/closed";
    ASSERT_EQ(mkdir(closed.c_str(), 0755), 0);
    ASSERT_EQ(chmod(closed.c_str(), 0), 0);
    auto result =
        scratch.runUnprivileged({"-s", "127.0.0.1", "-p", std::to_string(closedPort()), "-l", closed});
    chmod(closed.c_str(), 0755);
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_EQ(result.out, "Error Code:4\nNo files to send\n");
    EXPECT_EQ(result.err, "tessel: cannot read log directory \"" + closed + "/\": Permission denied\n");
}

} // namespace
} // namespace TesselTest
