#pragma once
// The socket layer of the transfer: connecting, and sending and receiving bytes with a
// bound on how long each send or receive may wait for the peer.
//
// Sockets are non-blocking and every wait goes through poll(), so a silent or stalled
// server ends a wait after the bound instead of holding the client (and with it every
// later run, which the single-instance guard keeps out) for ever. Sends never raise
// SIGPIPE.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Zarvel {
namespace Wire {

// How long one send or receive waits for the peer before the session is given up.
constexpr int kIoTimeoutMs = 120000;
// The longest string a server may announce; a longer one ends the session.
constexpr std::uint32_t kMaxStringLength = 65536;
// Receives of a fixed-size item make at most this many calls, pausing after an empty one.
constexpr int kFixedReceiveCalls = 5;
constexpr unsigned kEmptyReceivePauseMs = 50;

enum class Status {
    Ok,
    Incomplete, // the peer closed, or the item did not complete within the calls allowed
    Error,      // a socket error or a timeout; `error` holds its number
};

struct Outcome {
    Status status = Status::Ok;
    int error = 0;
    bool ok() const { return status == Status::Ok; }
};

// Connects to host:port (IPv4). Returns 0 and the socket in `socket`, 1 when the host
// cannot be resolved, 2 when no socket can be made, 3 when the connection fails.
int connectTo(const std::string& host, int port, int timeoutMs, int& socket);
void closeSocket(int& socket);

Outcome sendAll(int socket, const char* data, std::size_t size, int timeoutMs);
// Gathers exactly `size` bytes in at most kFixedReceiveCalls receive calls.
Outcome receiveFixed(int socket, char* data, std::size_t size, int timeoutMs);
// One receive call for up to `size` bytes; 0 bytes (`got`) means the peer closed.
Outcome receiveSome(int socket, char* data, std::size_t size, int timeoutMs, std::size_t& got);

} // namespace Wire

// The integer on the wire: 4 bytes, big-endian. A socket error prints its number.
bool sendInt32(std::uint32_t value, int socket, int timeoutMs = Wire::kIoTimeoutMs);
bool receiveInt32(int socket, std::uint32_t& value, int timeoutMs = Wire::kIoTimeoutMs);

// Prints a socket error number as the client reports it: digits only, no line end.
void printSocketError(int error);

} // namespace Zarvel
