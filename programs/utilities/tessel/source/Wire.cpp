#include "Wire.h"

#include "FileUtils.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace Zarvel {
namespace Wire {
namespace {

// Waits until the socket is ready for `events`; 1 ready, 0 timed out, -1 error.
int waitReady(int socket, short events, const Deadline& deadline) {
    while (true) {
        struct pollfd p {};
        p.fd = socket;
        p.events = events;
        int n = poll(&p, 1, deadline.remainingMs());
        if (n > 0)
            return 1;
        if (n == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

Outcome failure(int error) {
    return Outcome{Status::Error, error};
}

// What a look-up thread and its caller share: whoever goes last frees it.
struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool found = false;
    struct sockaddr_in address {};
};

} // namespace

Deadline::Deadline(std::int64_t milliseconds) : at_(Clock::now() + std::chrono::milliseconds(milliseconds)) {}

int Deadline::remainingMs() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at_ - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, std::numeric_limits<int>::max()));
}

bool systemHostLookup(const std::string& host, struct sockaddr_in& address) {
    struct addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    std::memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);
    return true;
}

bool resolveWithin(const std::string& host, const Deadline& deadline, struct sockaddr_in& address,
                   HostLookup lookup) {
    auto shared = std::make_shared<Lookup>();
    try {
        std::thread([shared, host, lookup] {
            struct sockaddr_in found {};
            const bool ok = lookup(host, found);
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->found = ok;
            shared->address = found;
            shared->done = true;
            shared->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (!shared->finished.wait_until(lock, deadline.at(), [&] { return shared->done; }) || !shared->found)
        return false;
    address = shared->address;
    return true;
}

int connectTo(const std::string& host, int port, const Deadline& deadline, int& socketOut) {
    socketOut = -1;
    struct sockaddr_in address {};
    if (host.empty() || !resolveWithin(host, deadline, address))
        return 1;
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0)
        return 2;
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (port <= 0 || port > 65535) {
        ::close(s);
        return 3;
    }
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(s, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) {
        int error = 0;
        socklen_t length = sizeof error;
        if (errno != EINPROGRESS || waitReady(s, POLLOUT, deadline) != 1 ||
            getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            ::close(s);
            return 3;
        }
    }
    socketOut = s;
    return 0;
}

void closeSocket(int& socket) {
    if (socket >= 0)
        ::close(socket);
    socket = -1;
}

Outcome sendAll(int socket, const char* data, std::size_t size, const Deadline& deadline) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t sent = ::send(socket, data + done, size - done, MSG_NOSIGNAL);
        if (sent > 0) {
            done += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return failure(errno);
        int ready = waitReady(socket, POLLOUT, deadline);
        if (ready == 0)
            return failure(ETIMEDOUT);
        if (ready < 0)
            return failure(errno);
    }
    return Outcome{};
}

Receiver::Receiver(std::size_t capacity) : buffer_(capacity) {}

void Receiver::clear() {
    begin_ = end_ = 0;
}

Outcome Receiver::receiveSome(int socket, char* data, std::size_t size, const Deadline& deadline,
                              std::size_t& got) {
    got = 0;
    if (begin_ == end_) {
        // The buffer is empty only once every answer so far has been taken: the next one
        // is awaited before the call, which then finds it.
        begin_ = end_ = 0;
        const auto start = Deadline::Clock::now();
        Outcome outcome;
        if (near_ && askAgain(socket, start, outcome))
            return outcome.ok() ? take(data, size, got) : outcome;
        while (true) {
            int ready = waitReady(socket, POLLIN, deadline);
            if (ready == 0)
                return failure(ETIMEDOUT);
            if (ready < 0)
                return failure(errno);
            ssize_t n = ::recv(socket, buffer_.data(), buffer_.size(), 0);
            if (n >= 0) {
                end_ = static_cast<std::size_t>(n);
                break;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return failure(errno);
        }
        near_ = Deadline::Clock::now() - start < kNearAnswer;
    }
    return take(data, size, got);
}

bool Receiver::askAgain(int socket, std::chrono::steady_clock::time_point start, Outcome& outcome) {
    const auto until = start + kAskAgainFor;
    do {
        ssize_t n = ::recv(socket, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
        if (n >= 0) {
            end_ = static_cast<std::size_t>(n);
            return true;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            outcome = failure(errno);
            return true;
        }
        // A process ready to run on this processor (the server, perhaps) goes first.
        std::this_thread::yield();
    } while (Deadline::Clock::now() < until);
    return false;
}

Outcome Receiver::take(char* data, std::size_t size, std::size_t& got) {
    got = std::min(size, end_ - begin_);
    std::memcpy(data, buffer_.data() + begin_, got);
    begin_ += got;
    return Outcome{};
}

Outcome Receiver::receiveFixed(int socket, char* data, std::size_t size, const Deadline& deadline) {
    std::size_t have = 0;
    for (int call = 0; call < kFixedReceiveCalls && have < size; ++call) {
        std::size_t got = 0;
        Outcome outcome = receiveSome(socket, data + have, size - have, deadline, got);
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
    std::cout << error << std::flush;
}

bool sendInt32(std::uint32_t value, int socket, const Wire::Deadline& deadline) {
    std::uint32_t network = htonl(value);
    return Wire::sendAll(socket, reinterpret_cast<const char*>(&network), 4, deadline).ok();
}

bool receiveInt32(Wire::Receiver& receiver, int socket, std::uint32_t& value,
                  const Wire::Deadline& deadline) {
    std::uint32_t network = 0;
    Wire::Outcome outcome = receiver.receiveFixed(socket, reinterpret_cast<char*>(&network), 4, deadline);
    if (outcome.status == Wire::Status::Error)
        printSocketError(outcome.error);
    if (!outcome.ok())
        return false;
    value = ntohl(network);
    return true;
}

} // namespace Zarvel
