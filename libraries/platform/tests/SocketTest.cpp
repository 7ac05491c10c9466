// The TCP connection on loopback: connecting, sending and receiving within deadlines, and
// the error number that each failure leaves.

#include "Socket.h"
#include "FileError.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using ZarvelPlatform::TcpConnection;
using Status = TcpConnection::Status;
using ConnectResult = TcpConnection::ConnectResult;

ZarvelPlatform::SocketDeadline in(int milliseconds) {
    return ZarvelPlatform::SocketClock::now() + std::chrono::milliseconds(milliseconds);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A loopback listener; accept() gives the server side of the next connection.
class Listener {
public:
    Listener() {
        handle_ = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(handle_, reinterpret_cast<struct sockaddr*>(&address), sizeof address);
        listen(handle_, 4);
        getsockname(handle_, reinterpret_cast<struct sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { close(handle_); }
    int port() const { return port_; }
    int accept() { return ::accept(handle_, nullptr, nullptr); }
    // Stops listening: the port then refuses connections.
    void stop() {
        close(handle_);
        handle_ = -1;
    }

private:
    int handle_;
    int port_;
};

TEST(TcpConnection, ExchangesBytesBothWaysAndSeesThePeerClose) {
    Listener listener;
    TcpConnection connection;
    ASSERT_EQ(connection.connect("127.0.0.1", listener.port(), in(5000)), ConnectResult::Connected);
    EXPECT_TRUE(connection.isOpen());
    int peer = listener.accept();
    ASSERT_GE(peer, 0);

    char buffer[16] = {};
    std::size_t got = 99;
    EXPECT_EQ(connection.tryReceive(buffer, sizeof buffer, got), Status::WouldBlock);
    EXPECT_EQ(got, 0u);

    ASSERT_EQ(connection.sendAll("hello", 5, in(5000)), Status::Done);
    char received[5] = {};
    ASSERT_EQ(recv(peer, received, sizeof received, MSG_WAITALL), 5);
    EXPECT_EQ(std::string(received, 5), "hello");

    ASSERT_EQ(send(peer, "answer", 6, 0), 6);
    ASSERT_EQ(connection.receive(buffer, 3, in(5000), got), Status::Done);
    EXPECT_EQ(std::string(buffer, got), "ans");
    ASSERT_EQ(connection.tryReceive(buffer, sizeof buffer, got), Status::Done);
    EXPECT_EQ(std::string(buffer, got), "wer");

    close(peer);
    ASSERT_EQ(connection.receive(buffer, sizeof buffer, in(5000), got), Status::Done);
    EXPECT_EQ(got, 0u) << "a closed peer reads as 0 bytes";
    connection.close();
    EXPECT_FALSE(connection.isOpen());
}

// Each wait ends at its deadline with ETIMEDOUT: a silent peer, and one that takes no data.
TEST(TcpConnection, WaitsEndAtTheDeadline) {
    Listener listener;
    TcpConnection connection;
    ASSERT_EQ(connection.connect("localhost", listener.port(), in(5000)), ConnectResult::Connected);
    int peer = listener.accept();
    ASSERT_GE(peer, 0);

    char buffer[16];
    std::size_t got = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.receive(buffer, sizeof buffer, in(200), got), Status::Failed);
    EXPECT_GE(secondsSince(start), 0.15);
    EXPECT_LT(secondsSince(start), 3.0);
    EXPECT_EQ(ZarvelPlatform::lastFileError(), ETIMEDOUT);

    ZarvelPlatform::setLastFileError(EINVAL);
    const std::string lots(std::size_t(64) << 20, 'x'); // more than both socket buffers hold
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.sendAll(lots.data(), lots.size(), in(300)), Status::Failed);
    EXPECT_LT(secondsSince(start), 5.0);
    EXPECT_EQ(ZarvelPlatform::lastFileError(), ETIMEDOUT);
    close(peer);
}

// A caller asked to stop (here, 300 ms into each wait) does not sit out a long deadline:
// the receive, the send, and the look-up each end soon after, with ECANCELED.
std::atomic<bool> stopAsked{false};
bool stopWasAsked() {
    return stopAsked.load();
}

TEST(TcpConnection, WaitsEndWhenTheCallerWantsToStop) {
    Listener listener;
    TcpConnection connection;
    connection.setCancel(&stopWasAsked);
    ASSERT_EQ(connection.connect("127.0.0.1", listener.port(), in(5000)), ConnectResult::Connected);
    int peer = listener.accept();
    ASSERT_GE(peer, 0);
    const std::string lots(std::size_t(64) << 20, 'x'); // more than both socket buffers hold
    const auto slowLookup = [](const std::string&, ZarvelPlatform::Ipv4Address&) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        return true;
    };
    const std::function<Status()> waits[] = {
        [&] {
            char buffer[16];
            std::size_t got = 0;
            return connection.receive(buffer, sizeof buffer, in(60000), got);
        },
        [&] { return connection.sendAll(lots.data(), lots.size(), in(60000)); },
        [&] {
            ZarvelPlatform::Ipv4Address address;
            return ZarvelPlatform::resolveWithin("collector.example", in(60000), address, slowLookup,
                                                 &stopWasAsked)
                       ? Status::Done
                       : Status::Failed;
        },
    };
    for (const auto& wait : waits) {
        stopAsked = false;
        std::thread asker([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stopAsked = true;
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(wait(), Status::Failed);
        EXPECT_LT(secondsSince(start), 2.0);
        EXPECT_EQ(ZarvelPlatform::lastFileError(), ECANCELED);
        asker.join();
    }
    stopAsked = false;

    // What the peer sent before the stop is still taken, without waiting for more, and
    // nothing more goes out: an answer that came before the stop is not lost.
    char buffer[16];
    std::size_t got = 0;
    ASSERT_EQ(send(peer, "OK", 2, 0), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stopAsked = true;
    EXPECT_EQ(connection.receive(buffer, sizeof buffer, in(60000), got), Status::Done);
    EXPECT_EQ(std::string(buffer, got), "OK");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.receive(buffer, sizeof buffer, in(60000), got), Status::Failed);
    EXPECT_LT(secondsSince(start), 0.5) << "nothing is waited for";
    EXPECT_EQ(ZarvelPlatform::lastFileError(), ECANCELED);
    EXPECT_EQ(connection.sendAll("more", 4, in(5000)), Status::Failed);
    EXPECT_EQ(ZarvelPlatform::lastFileError(), ECANCELED);
    stopAsked = false;
    close(peer);
}

// A send to a peer that has gone fails with its error instead of ending the process.
TEST(TcpConnection, SendToAGonePeerFailsWithItsError) {
    Listener listener;
    TcpConnection connection;
    ASSERT_EQ(connection.connect("127.0.0.1", listener.port(), in(5000)), ConnectResult::Connected);
    close(listener.accept());
    const std::string piece(65536, 'x');
    Status status = Status::Done;
    for (int i = 0; i < 100 && status == Status::Done; ++i)
        status = connection.sendAll(piece.data(), piece.size(), in(2000));
    EXPECT_EQ(status, Status::Failed);
    const int error = ZarvelPlatform::lastFileError();
    EXPECT_TRUE(error == EPIPE || error == ECONNRESET) << error;
    EXPECT_FALSE(ZarvelPlatform::lastFileErrorText().empty());
}

struct ConnectCase {
    const char* name;
    std::string host;
    int port; // -1: the listener's port, now closed
    ConnectResult result;
};

TEST(TcpConnection, ConnectionsThatCannotBeMade) {
    Listener listener;
    const int closedPort = listener.port();
    listener.stop();
    const ConnectCase cases[] = {
        {"nobody listening", "127.0.0.1", -1, ConnectResult::Failed},
        {"port 0", "127.0.0.1", 0, ConnectResult::Failed},
        {"port beyond 16 bits", "127.0.0.1", 65536 + closedPort, ConnectResult::Failed},
        {"no host", "", 7478, ConnectResult::NotResolved},
        // An IPv6 literal has no IPv4 address; no name server is asked.
        {"IPv6 only", "::1", 7478, ConnectResult::NotResolved},
    };
    for (const ConnectCase& c : cases) {
        TcpConnection connection;
        EXPECT_EQ(connection.connect(c.host, c.port < 0 ? closedPort : c.port, in(5000)), c.result) << c.name;
        EXPECT_FALSE(connection.isOpen()) << c.name;
    }
    TcpConnection connection;
    ASSERT_EQ(connection.connect("127.0.0.1", closedPort, in(5000)), ConnectResult::Failed);
    EXPECT_EQ(ZarvelPlatform::lastFileError(), ECONNREFUSED);
}

// A name look-up that outlasts the deadline counts as a host that cannot be resolved.
TEST(HostLookup, EndsAtTheDeadline) {
    auto start = std::chrono::steady_clock::now();
    ZarvelPlatform::Ipv4Address address;
    EXPECT_FALSE(ZarvelPlatform::resolveWithin("collector.example", in(200), address,
                                               [](const std::string&, ZarvelPlatform::Ipv4Address&) {
                                                   std::this_thread::sleep_for(std::chrono::seconds(3));
                                                   return true;
                                               }));
    EXPECT_LT(secondsSince(start), 2.0);
    ASSERT_TRUE(ZarvelPlatform::resolveWithin("127.0.0.1", in(5000), address));
    EXPECT_EQ(address.value, 0x7F000001u);
    ASSERT_TRUE(ZarvelPlatform::systemHostLookup("127.1.2.3", address));
    EXPECT_EQ(address.value, 0x7F010203u) << "bytes in written order";
    EXPECT_FALSE(ZarvelPlatform::systemHostLookup("::1", address));
}

} // namespace
