/*
 * Moves bytes over a TCP connection, each step bounded by a Deadline fixed beforehand, and turns
 * the platform's results into an Outcome. Reads go through the Receiver's buffer: receiveFixed
 * loops over receiveSome, which refills the buffer only when it is empty and then hands bytes out
 * with take. While near_ is set, a refill polls through askAgain before it sleeps. The integer
 * helpers at the end join this to the byte order on the wire. A Receiver used for another
 * connection needs clear() first, or old bytes are read as the new answer.
 */
#include "Wire.h"

#include "FileError.h"
#include "FileUtils.h"
#include "Signals.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <thread>

namespace Zarvel {
namespace Wire {
namespace {

// The failure of the platform step that just failed, with its recorded error number.
Outcome failure() {
    return Outcome{Status::Error, ZarvelPlatform::lastFileError()};
}

} // namespace

// The end point is fixed here once, so all waits given this object share one budget: of 120000 ms,
// a look-up that takes 50 s leaves 70 s.
Deadline::Deadline(std::int64_t milliseconds) : at_(Clock::now() + std::chrono::milliseconds(milliseconds)) {}

int connectTo(const std::string& host, int port, const Deadline& deadline, Connection& connection) {
    switch (connection.connect(host, port, deadline.at())) {
    case Connection::ConnectResult::Connected:
        return 0;
    case Connection::ConnectResult::NotResolved:
        return 1;
    case Connection::ConnectResult::NoSocket:
        return 2;
    default:
        return 3;
    }
}

Outcome sendAll(Connection& connection, const char* data, std::size_t size, const Deadline& deadline) {
    if (connection.sendAll(data, size, deadline.at()) != Connection::Status::Done)
        return failure();
    return Outcome{};
}

void encodeInt32(std::uint32_t value, char* bytes) {
    // Fills from the last byte to the first, taking the low byte each time: 7478 is 0x1D36 and
    // becomes 00 00 1D 36.
    for (int i = 3; i >= 0; --i, value >>= 8)
        bytes[i] = static_cast<char>(value & 0xFF);
}

std::uint32_t decodeInt32(const char* bytes) {
    std::uint32_t value = 0;
    // The cast to unsigned char matters where char is signed: a byte 0xFF would otherwise widen to
    // 0xFFFFFFFF and overwrite the bytes already gathered.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

Receiver::Receiver(std::size_t capacity) : buffer_(capacity) {}

void Receiver::clear() {
    begin_ = end_ = 0;
}

Outcome Receiver::receiveSome(Connection& connection, char* data, std::size_t size, const Deadline& deadline,
                              std::size_t& got) {
    got = 0;
    if (begin_ == end_) {
        // The buffer is empty only once every answer so far has been taken: the next one
        // is awaited before the call, which then finds it.
        begin_ = end_ = 0;
        const auto start = Deadline::Clock::now();
        Outcome outcome;
        if (near_ && askAgain(connection, start, outcome))
            return outcome.ok() ? take(data, size, got) : outcome;
        if (connection.receive(buffer_.data(), buffer_.size(), deadline.at(), end_) !=
            Connection::Status::Done)
            return failure();
        // Measured from before the polling, so its time counts too. An answer found by askAgain
        // skips this line and leaves near_ true.
        near_ = Deadline::Clock::now() - start < kNearAnswer;
    }
    return take(data, size, got);
}

bool Receiver::askAgain(Connection& connection, std::chrono::steady_clock::time_point start,
                        Outcome& outcome) {
    const auto until = start + kAskAgainFor;
    do {
        switch (connection.tryReceive(buffer_.data(), buffer_.size(), end_)) {
        case Connection::Status::Done:
            return true;
        case Connection::Status::Failed:
            outcome = failure();
            return true;
        case Connection::Status::WouldBlock:
            break;
        }
        // A process ready to run on this processor (the server, perhaps) goes first.
        std::this_thread::yield();
    } while (Deadline::Clock::now() < until);
    return false;
}

Outcome Receiver::take(char* data, std::size_t size, std::size_t& got) {
    // When the peer has closed, begin_ and end_ are both 0, so got becomes 0, which callers read
    // as the close.
    got = std::min(size, end_ - begin_);
    std::memcpy(data, buffer_.data() + begin_, got);
    begin_ += got;
    return Outcome{};
}

Outcome Receiver::receiveFixed(Connection& connection, char* data, std::size_t size,
                               const Deadline& deadline) {
    std::size_t have = 0;
    // Short takes add up: an int32 that comes as 1 and 3 bytes needs two calls.
    for (int call = 0; call < kFixedReceiveCalls && have < size; ++call) {
        std::size_t got = 0;
        Outcome outcome = receiveSome(connection, data + have, size - have, deadline, got);
        if (!outcome.ok())
            return outcome;
        if (got == 0)
            Timer::sleep(kEmptyReceivePauseMs);
        have += got;
    }
    return have == size ? Outcome{} : Outcome{Status::Incomplete, 0};
}

} // namespace Wire

void printSocketError(int error) {
    // A wait ended by a stop asked for from outside is no socket failure.
    if (ZarvelPlatform::quitRequested())
        return;
    std::cout << error << "\n" << std::flush;
}

bool sendInt32(std::uint32_t value, Wire::Connection& connection, const Wire::Deadline& deadline) {
    char bytes[4];
    Wire::encodeInt32(value, bytes);
    return Wire::sendAll(connection, bytes, sizeof bytes, deadline).ok();
}

bool receiveInt32(Wire::Receiver& receiver, Wire::Connection& connection, std::uint32_t& value,
                  const Wire::Deadline& deadline) {
    char bytes[4];
    Wire::Outcome outcome = receiver.receiveFixed(connection, bytes, sizeof bytes, deadline);
    if (outcome.status == Wire::Status::Error)
        printSocketError(outcome.error);
    // An early close gives Incomplete: false without a printed number, and value keeps what it
    // held.
    if (!outcome.ok())
        return false;
    value = Wire::decodeInt32(bytes);
    return true;
}

} // namespace Zarvel
