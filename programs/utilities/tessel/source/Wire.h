#pragma once
// The socket layer of the transfer: connecting, and sending and receiving bytes, each
// within the deadline of the exchange it belongs to.
//
// Every wait, name look-ups included, takes the time left until the deadline, so a silent,
// stalled or trickling server ends the exchange at its deadline instead of holding the
// client (and with it every later run, which the single-instance guard keeps out) for ever.

#include "Socket.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Zarvel {
namespace Wire {

// How long one exchange (a connection, a message) may take before the session is given up.
constexpr int kIoTimeoutMs = 120000;
// The longest string a server may announce; a longer one ends the session.
constexpr std::uint32_t kMaxStringLength = 65536;
// Receives of a fixed-size item make at most this many calls, pausing after an empty one.
constexpr int kFixedReceiveCalls = 5;
constexpr unsigned kEmptyReceivePauseMs = 50;
// A wait for an answer first asks again without sleeping, for this long at most: a server
// on this host answers within it, and waking a sleeping client costs both sides more than
// the answer itself. Only while answers come from a near server: after an answer that
// took kNearAnswer or longer, the next wait sleeps at once.
constexpr std::chrono::microseconds kAskAgainFor(100);
constexpr std::chrono::microseconds kNearAnswer(1000);

// The time by which an exchange must be over; every wait within it takes what is left.
class Deadline {
public:
    using Clock = ZarvelPlatform::SocketClock;
    // `milliseconds` from now.
    explicit Deadline(std::int64_t milliseconds);
    Clock::time_point at() const { return at_; }

private:
    Clock::time_point at_;
};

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

using Connection = ZarvelPlatform::TcpConnection;

// Connects to host:port (IPv4), look-up included, within the deadline. Returns 0 when
// connected, 1 when the host cannot be resolved, 2 when no socket can be made, 3 when the
// connection fails.
int connectTo(const std::string& host, int port, const Deadline& deadline, Connection& connection);

Outcome sendAll(Connection& connection, const char* data, std::size_t size, const Deadline& deadline);

// The integer on the wire: 4 bytes, big-endian.
void encodeInt32(std::uint32_t value, char* bytes);
std::uint32_t decodeInt32(const char* bytes);

// What the server has sent and the session has not taken yet. A receive call takes in
// whatever has arrived, up to the buffer's size, so that an answer of several items that
// comes in one piece costs one call; the items are then taken from the buffer in order.
// Nothing is waited for that an item does not need: a receive call waits only while the
// buffer is empty (asking again first, see kAskAgainFor).
class Receiver {
public:
    explicit Receiver(std::size_t capacity = 16384);
    // Forgets what is held: it belonged to an earlier connection.
    void clear();
    // Gathers exactly `size` bytes in at most kFixedReceiveCalls takes, pausing after an
    // empty one; a take is what the buffer holds or, when it is empty, one receive call.
    Outcome receiveFixed(Connection& connection, char* data, std::size_t size, const Deadline& deadline);
    // Up to `size` bytes: what the buffer holds or, when it is empty, one receive call;
    // 0 bytes (`got`) means the peer closed.
    Outcome receiveSome(Connection& connection, char* data, std::size_t size, const Deadline& deadline,
                        std::size_t& got);

private:
    // Fills the empty buffer by asking again until kAskAgainFor after `start` has passed;
    // false when nothing came in that time (`outcome` then untouched).
    bool askAgain(Connection& connection, std::chrono::steady_clock::time_point start, Outcome& outcome);
    // Moves up to `size` held bytes to `data`.
    Outcome take(char* data, std::size_t size, std::size_t& got);

    std::vector<char> buffer_;
    std::size_t begin_ = 0; // the first byte not taken yet
    std::size_t end_ = 0;   // past the last byte received
    bool near_ = true;      // the last answer came within kNearAnswer
};

} // namespace Wire

// The integer on the wire: 4 bytes, big-endian. A socket error prints its number.
bool sendInt32(std::uint32_t value, Wire::Connection& connection, const Wire::Deadline& deadline);
bool receiveInt32(Wire::Receiver& receiver, Wire::Connection& connection, std::uint32_t& value,
                  const Wire::Deadline& deadline);

// Prints a socket error number as the client reports it: digits only, on a line of its
// own, so that what follows (a file set aside, the transfer's result) starts its own line.
void printSocketError(int error);

} // namespace Zarvel
