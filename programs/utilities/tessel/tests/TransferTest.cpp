// The transfer in the test process, where the bound on each wait can be short: a
// stalled server at any step ends the session as a network error instead of holding
// the client.

#include "CollectorStandin.h"
#include "FileContents.h"
#include "ProtocolException.h"
#include "TempDirectory.h"
#include "Tessel.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Zarvel {
namespace {

using namespace ZarvelStandin;
using ZarvelTest::TempDirectory;
using ZarvelTest::writeFile;

// The hash multiplies by 37 and adds each byte as a signed value, modulo 2^64. "abc" gives (97 *
// 37 + 98) * 37 + 99 = 136518, and the byte 0xFF counts as -1, which wraps to UINT64_MAX when it
// stands alone.
TEST(ContentHash, KnownValues) {
    TempDirectory dir;
    const std::pair<std::string, std::uint64_t> cases[] = {
        {"", 0},
        {"abc", 136518},
        {"\xFF", UINT64_MAX},
        {"a\xFF", 97 * 37 - 1},
    };
    for (const auto& [bytes, expected] : cases) {
        writeFile(dir / "f", bytes);
        // Starting from 1 shows that contentHash sets the value itself: the empty file must bring
        // it to 0.
        std::uint64_t hash = 1;
        ASSERT_TRUE(contentHash(dir / "f", hash));
        EXPECT_EQ(hash, expected);
        EXPECT_EQ(CollectorStandin::hashOf(bytes), expected);
    }
    std::uint64_t hash = 0;
    EXPECT_FALSE(contentHash(dir / "missing", hash));
}

// A large file is hashed in parts by several threads; the value is the one of its bytes
// taken one at a time.
TEST(ContentHash, LargeFileHashedInParts) {
    TempDirectory dir;
    // 17 MiB and 12345 bytes more, so that the length is no round number of blocks.
    std::string bytes((std::size_t(17) << 20) + 12345, '\0');
    // A fixed start value gives the same bytes on each run, so a failure can be repeated.
    std::uint64_t state = 21;
    for (char& byte : bytes) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        byte = static_cast<char>(state >> 56);
    }
    // The reference value, computed in one pass. The cast through signed char keeps bytes from
    // 0x80 up negative, whatever the platform's plain char is.
    std::uint64_t expected = 0;
    for (char byte : bytes)
        expected = expected * 37 +
                   static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(byte)));
    writeFile(dir / "large", bytes);
    std::uint64_t hash = 0;
    ASSERT_TRUE(contentHash(dir / "large", hash));
    EXPECT_EQ(hash, expected);
}

struct StallCase {
    Step step;
    int offer;
    bool setAside; // the stall breaks off the exchange of the file
};

// GoogleTest finds this by its name and the argument's namespace, and uses it to print the
// parameter in place of its raw bytes.
void PrintTo(const StallCase& c, std::ostream* os) {
    *os << "step " << static_cast<int>(c.step);
}

class StalledServer : public ::testing::TestWithParam<StallCase> {};

TEST_P(StalledServer, EndsSessionAfterTheBound) {
    TempDirectory dir;
    writeFile(dir / "a.send", std::string(200000, 'a'));
    Behaviour behaviour;
    behaviour.faults = {{GetParam().step, Misbehaviour::Stall, GetParam().offer}};
    CollectorStandin server(behaviour);
    Tessel tessel(300);
    testing::internal::CaptureStdout();
    auto start = std::chrono::steady_clock::now();
    int result = tessel.TransferSession({dir / "a.send"}, "FL_TY_STANDAR", true, "127.0.0.1", server.port());
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The capture has to end before the checks, since GoogleTest prints their failures to standard
    // output too.
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, Tessel::TRANSFER_NETWORK);
    // The time covers the whole session, so it leaves plenty of room above the bound on one wait.
    EXPECT_LT(seconds, 5.0);
    // The wait that timed out is reported like a socket error: its number on a line of
    // its own.
    const std::string number = std::to_string(ETIMEDOUT) + "\n";
    // The number's line may be there or not; once it is removed, the rest has to match exactly.
    if (out.compare(0, number.size(), number) == 0)
        out.erase(0, number.size());
    EXPECT_EQ(out, GetParam().setAside ? "Set aside: " + (dir / "a.send.problem") + "\n" : "");
}

// The file is set aside for a stall from the hash answer to the data answer. Before that its
// exchange has not begun, and at the acknowledgement the server has already answered "OK" to the
// data.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, StalledServer,
    ::testing::Values(StallCase{Step::BeginAnswer, 0, false}, StallCase{Step::LoginAnswer, 0, false},
                      StallCase{Step::OfferAnswer, 0, false}, StallCase{Step::HashAnswer, 0, true},
                      StallCase{Step::Data, 0, true}, StallCase{Step::DataAnswer, 0, true},
                      StallCase{Step::Acknowledge, 0, false}, StallCase{Step::LogoutAnswer, 0, false},
                      StallCase{Step::EndAnswer, 0, false}));

// A loopback peer that writes given byte runs, with pauses, to whoever connects.
class ScriptedPeer {
public:
    // The socket listens before the constructor returns, so a client can connect as soon as it has
    // the port, even if the thread has not reached accept yet. The thread takes its own copy of
    // the runs, as the parameter is gone when the constructor ends.
    explicit ScriptedPeer(std::vector<std::string> runs) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(listener_, reinterpret_cast<struct sockaddr*>(&address), sizeof address);
        listen(listener_, 1);
        getsockname(listener_, reinterpret_cast<struct sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, runs] {
            int peer = accept(listener_, nullptr, nullptr);
            for (const std::string& run : runs) {
                // MSG_NOSIGNAL turns a write to a client that has already left into an error;
                // otherwise SIGPIPE would end the whole test program.
                send(peer, run.data(), run.size(), MSG_NOSIGNAL);
                // The pause lets the client receive one run before the next is sent, so a run's
                // end is also where a receive is likely to stop.
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            // The connection stays open a little longer, so that the client can finish reading
            // before it sees the end.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            close(peer);
        });
    }
    ~ScriptedPeer() {
        // The thread ends only after a client has connected, so a test must connect before its
        // peer goes out of scope.
        thread_.join();
        close(listener_);
    }
    int port() const { return port_; }

private:
    int listener_;
    int port_;
    std::thread thread_;
};

// A string as it travels: its length in four bytes, highest first, then its bytes. "OK" becomes 00
// 00 00 02 4F 4B.
std::string wireString(const std::string& text) {
    std::uint32_t length = htonl(static_cast<std::uint32_t>(text.size()));
    return std::string(reinterpret_cast<const char*>(&length), 4) + text;
}

TEST(WirePrimitives, TypeSplitOverSegmentsAndStringFollowedByType) {
    // The 13 characters of the first type come as 6 and 7, so the client has to put them together.
    // The third run holds a string and a type at once, so what is read past the string must be
    // kept for the next call. The last is four zero bytes, a string without content.
    ScriptedPeer peer({"FL_GO_", "ON_____", wireString("OK") + "FL_ACKNOWLEDZ", wireString("")});
    Tessel tessel(2000);
    ASSERT_TRUE(tessel.ConnectToServer("127.0.0.1", peer.port()));
    EXPECT_EQ(tessel.ReceiveType(), "FL_GO_ON_____");
    EXPECT_EQ(tessel.ReceiveString(), "OK");
    EXPECT_EQ(tessel.ReceiveType(), "FL_ACKNOWLEDZ");
    EXPECT_EQ(tessel.ReceiveString(), "");
}

TEST(WirePrimitives, WrongTypeNamesBoth) {
    // As long as the expected type and different only in its last character, so the whole type has
    // to be compared.
    ScriptedPeer peer({"FL_GO_ON____X"});
    Tessel tessel(2000);
    ASSERT_TRUE(tessel.ConnectToServer("127.0.0.1", peer.port()));
    try {
        tessel.ExpectType("FL_GO_ON_____");
        // Reached only if no exception came; without it the test would pass when the wrong type is
        // accepted.
        FAIL();
    } catch (const ProtocolException& e) {
        EXPECT_EQ(e.type(), ProtocolException::PR_TYPE);
        EXPECT_EQ(e.detail(), "Received Tessel type \"FL_GO_ON____X\", expected \"FL_GO_ON_____\".");
    }
}

TEST(WirePrimitives, ServerAnnouncedLengthIsBounded) {
    // The first string is exactly as long as the limit allows and must arrive whole. The second
    // run is a length alone, 65537. Its size 4 is given because the literal starts with a zero
    // byte and would otherwise make an empty string.
    ScriptedPeer peer(
        {wireString(std::string(Wire::kMaxStringLength, 'x')), std::string("\x00\x01\x00\x01", 4)});
    Tessel tessel(2000);
    ASSERT_TRUE(tessel.ConnectToServer("127.0.0.1", peer.port()));
    EXPECT_EQ(tessel.ReceiveString().size(), Wire::kMaxStringLength);
    try {
        tessel.ReceiveString();
        FAIL();
    } catch (const ProtocolException& e) {
        EXPECT_EQ(e.type(), ProtocolException::PR_RECEIVE);
    }
}

// A server that keeps the connection busy, but slowly, ends the session at the deadline of
// the exchange, as a silent one does: the deadline holds for the exchange as a whole, not
// for each wait. The file whose exchange broke off is set aside.
class TricklingServer : public ::testing::TestWithParam<Step> {};

TEST_P(TricklingServer, EndsSessionAtTheDeadlineOfTheExchange) {
    TempDirectory dir;
    writeFile(dir / "a.send", std::string(200000, 'a'));
    Behaviour behaviour;
    behaviour.faults = {{GetParam(), Misbehaviour::Trickle, 0}};
    CollectorStandin server(behaviour);
    Tessel tessel(300);
    testing::internal::CaptureStdout();
    auto start = std::chrono::steady_clock::now();
    int result = tessel.TransferSession({dir / "a.send"}, "FL_TY_STANDAR", true, "127.0.0.1", server.port());
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The output is not checked, but the call is needed to end the capture.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, Tessel::TRANSFER_NETWORK);
    EXPECT_LT(seconds, 3.0);
    EXPECT_EQ(ZarvelTest::listDirectory(dir.path()), std::vector<std::string>{"a.send.problem"});
}

INSTANTIATE_TEST_SUITE_P(FileSteps, TricklingServer,
                         ::testing::Values(Step::HashAnswer, Step::Data, Step::DataAnswer),
                         [](const ::testing::TestParamInfo<Step>& info) {
                             // Test names must be unique within a suite, so a step added to the
                             // values above needs a case of its own; default already stands for
                             // DataAnswer.
                             switch (info.param) {
                             case Step::HashAnswer:
                                 return std::string("HashAnswer");
                             case Step::Data:
                                 return std::string("Data");
                             default:
                                 return std::string("DataAnswer");
                             }
                         });

TEST(WirePrimitives, MissingAcknowledgementNamesTheFileAndTheType) {
    ScriptedPeer peer({"FL_WRONG_TYPE"});
    Tessel tessel(2000);
    ASSERT_TRUE(tessel.ConnectToServer("127.0.0.1", peer.port()));
    try {
        // The path serves only as text for the message here; the test creates no such file.
        tessel.ExpectAcknowledgement("logs/a-01.send");
        FAIL();
    } catch (const ProtocolException& e) {
        EXPECT_EQ(e.type(), ProtocolException::PR_TYPE);
        EXPECT_EQ(e.detail(), "Trying to send file \"logs/a-01.send\".\r\nReceived protocol type "
                              "\"FL_WRONG_TYPE\", expected \"FL_ACKNOWLEDZ\".");
    }
}

// A queued file that cannot be opened (a link, a directory, a file that has gone) is not
// offered and stays as it is; the next file is offered.
TEST(Transfer, FileThatCannotBeOpenedStaysQueuedAndIsNotOffered) {
    TempDirectory dir;
    writeFile(dir / "target", "outside");
    // The target can be read, so following the link would send "outside" to the server.
    ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link.send").c_str()), 0);
    ASSERT_EQ(mkdir((dir / "dir.send").c_str(), 0755), 0);
    writeFile(dir / "b.send", "bravo");
    CollectorStandin server;
    Tessel tessel(2000);
    testing::internal::CaptureStdout();
    int result =
        tessel.TransferSession({dir / "link.send", dir / "dir.send", dir / "gone.send", dir / "b.send"},
                               "FL_TY_STANDAR", true, "127.0.0.1", server.port());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(result, Tessel::TRANSFER_DONE);
    ASSERT_TRUE(server.waitForSessions(1, 10000));
    const SessionRecord session = server.sessions()[0];
    EXPECT_EQ(session.types, (std::vector<std::string>{"FL_TR_BG2_REQ", "FL_CL_LG_BREQ", "FL_TY_STANDAR",
                                                       "FL_CL_LG_EREQ", "FL_TR_END_REQ"}));
    // An ASSERT, because files[0] below must exist.
    ASSERT_EQ(session.files.size(), 1u);
    EXPECT_EQ(session.files[0].bytes, "bravo");
    // b.send is gone after its transfer, and the entries that could not be opened are still there
    // under their names.
    EXPECT_EQ(ZarvelTest::listDirectory(dir.path()),
              (std::vector<std::string>{"dir.send", "link.send", "target"}));
    EXPECT_EQ(ZarvelTest::readFile(dir / "target"), "outside");
}

// A file that loses bytes while it is being sent is never sent short: the sending stops,
// the file is set aside as ".problem" and the session ends.
TEST(Transfer, FileThatShrinksDuringTheSendIsSetAside) {
    TempDirectory dir;
    const std::string path = dir / "a.send";
    writeFile(path, std::string(200000, 'a'));
    Behaviour behaviour;
    // The hook runs on the server's thread after the hash has arrived and before it is answered.
    // The file is thus cut to half when its hash is already sent and none of its data is.
    behaviour.onHashReceived = [&](int) { ASSERT_EQ(truncate(path.c_str(), 100000), 0); };
    CollectorStandin server(behaviour);
    Tessel tessel(2000);
    testing::internal::CaptureStdout();
    int result = tessel.TransferSession({path}, "FL_TY_STANDAR", true, "127.0.0.1", server.port());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, Tessel::TRANSFER_UNKNOWN);
    EXPECT_EQ(ZarvelTest::listDirectory(dir.path()), std::vector<std::string>{"a.send.problem"});
    // Setting the file aside keeps what is left of it, the first 100000 bytes.
    EXPECT_EQ(ZarvelTest::readFile(path + ".problem"), std::string(100000, 'a'));
    ASSERT_TRUE(server.waitForSessions(1, 10000));
    EXPECT_TRUE(server.sessions()[0].files.empty()) << "the server never got the whole file";
}

} // namespace
} // namespace Zarvel
