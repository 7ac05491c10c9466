#pragma once
// A TCP client connection over IPv4 whose every wait ends at a deadline.
//
// The socket is non-blocking: each wait (for the connection, for room to send, for data)
// takes the time left until the caller's deadline, so a silent or stalled peer ends the
// step at that deadline instead of holding the caller. A caller that may be asked to stop
// (by a signal) gives a question that ends every wait as well, within a tenth of a second,
// with ECANCELED as its reason, instead of sitting out the deadline: once it says stop, a
// send sends nothing more, and a receive takes only what has already arrived (so that an
// answer the peer sent before the stop is not dropped) and waits for nothing. Small writes
// go out at once (TCP_NODELAY), and a send to a peer that has gone fails with an error
// instead of raising a signal. A step that fails records its error number (ETIMEDOUT for a
// deadline that passed) for lastFileError() and lastFileErrorText() of FileError.h.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ZarvelPlatform {

using SocketClock = std::chrono::steady_clock;
using SocketDeadline = SocketClock::time_point;
// Asked while a wait lasts: true ends it. Called from the waiting thread only.
using WaitCancel = bool (*)();

// An IPv4 address, its four bytes in the order they are written ("127.0.0.1" is 0x7F000001).
struct Ipv4Address {
    std::uint32_t value = 0;
};

// A blocking look-up of a host's first IPv4 address (a name or a dotted address); false
// when it has none.
using HostLookup = bool (*)(const std::string& host, Ipv4Address& address);
bool systemHostLookup(const std::string& host, Ipv4Address& address);

// The look-up, waited for until the deadline at most (or until `cancel` says to stop). It runs on a thread of
// its own; one that outlasts the deadline is left to finish by itself (it owns everything it uses) and the
// host counts as not resolved.
bool resolveWithin(const std::string& host, SocketDeadline deadline, Ipv4Address& address,
                   HostLookup lookup = systemHostLookup, WaitCancel cancel = nullptr);

class TcpConnection {
public:
    enum class ConnectResult {
        Connected,
        NotResolved, // the host has no IPv4 address, or none was found in time
        NoSocket,    // no socket could be made
        Failed,      // refused, unreachable, a port outside 1-65535, or not made in time
    };

    // How a send or receive step ended.
    enum class Status {
        Done,
        WouldBlock, // tryReceive only: nothing has arrived yet
        Failed,     // a socket error or the deadline; the error number is recorded
    };

    TcpConnection() = default;
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Closes any connection held, then connects to host:port, look-up included, within the
    // deadline.
    ConnectResult connect(const std::string& host, int port, SocketDeadline deadline);
    bool isOpen() const { return handle_ >= 0; }
    void close();
    // Every later wait (connection, look-up, send, receive) also ends when `cancel` says
    // so; nullptr: only the deadline ends them.
    void setCancel(WaitCancel cancel) { cancel_ = cancel; }

    // Sends all `size` bytes, waiting for room until the deadline.
    Status sendAll(const char* data, std::size_t size, SocketDeadline deadline);
    // Waits until data arrive or the peer closes, then takes up to `size` bytes: `got` 0
    // means the peer closed.
    Status receive(char* data, std::size_t size, SocketDeadline deadline, std::size_t& got);
    // Takes up to `size` bytes that have already arrived, without waiting.
    Status tryReceive(char* data, std::size_t size, std::size_t& got);

private:
    int handle_ = -1;
    WaitCancel cancel_ = nullptr;
};

} // namespace ZarvelPlatform
