#include "Socket.h"

#include "FileError.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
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

namespace ZarvelPlatform {
namespace {

int remainingMs(SocketDeadline deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SocketClock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, std::numeric_limits<int>::max()));
}

// Waits are cut into slices of at most this length to ask whether the caller wants to
// stop: the question is then answered in time whichever thread a signal reached.
constexpr int kCancelCheckMs = 100;

// Whether the caller wants to stop; ECANCELED is then recorded as the reason of the step.
bool cancelled(WaitCancel cancel) {
    if (cancel == nullptr || !cancel())
        return false;
    setLastFileError(ECANCELED);
    return true;
}

// Waits until the socket is ready for `events`; false with the error recorded when it
// failed, the deadline passed first or the caller wanted to stop. A wait for data that
// the caller wants to stop still takes what has already arrived, without waiting: an
// answer the peer has sent is never dropped for a stop that came after it.
bool waitReady(int handle, short events, SocketDeadline deadline, WaitCancel cancel) {
    while (true) {
        const bool stop = cancel != nullptr && cancel();
        if (stop && events != POLLIN) {
            setLastFileError(ECANCELED);
            return false;
        }
        struct pollfd p {};
        p.fd = handle;
        p.events = events;
        const int left = remainingMs(deadline);
        int n = ::poll(&p, 1, stop ? 0 : cancel == nullptr ? left : std::min(left, kCancelCheckMs));
        if (n > 0)
            return true;
        if (stop) {
            setLastFileError(ECANCELED);
            return false;
        }
        if (n == 0 && (cancel == nullptr || left <= kCancelCheckMs)) {
            setLastFileError(ETIMEDOUT);
            return false;
        }
        if (n == 0)
            continue;
        if (errno != EINTR) {
            setLastFileError();
            return false;
        }
    }
}

bool mustWait(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// What a look-up thread and its caller share: whoever goes last frees it.
struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool found = false;
    Ipv4Address address;
};

} // namespace

bool systemHostLookup(const std::string& host, Ipv4Address& address) {
    struct addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    address.value = ntohl(reinterpret_cast<const struct sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return true;
}

bool resolveWithin(const std::string& host, SocketDeadline deadline, Ipv4Address& address, HostLookup lookup,
                   WaitCancel cancel) {
    auto shared = std::make_shared<Lookup>();
    try {
        std::thread([shared, host, lookup] {
            Ipv4Address found;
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
    while (!shared->done) {
        if (cancelled(cancel) || SocketClock::now() >= deadline)
            return false;
        const auto slice = SocketClock::now() + std::chrono::milliseconds(kCancelCheckMs);
        shared->finished.wait_until(lock, cancel == nullptr ? deadline : std::min(deadline, slice));
    }
    if (!shared->found)
        return false;
    address = shared->address;
    return true;
}

TcpConnection::~TcpConnection() {
    close();
}

void TcpConnection::close() {
    if (handle_ >= 0)
        ::close(handle_);
    handle_ = -1;
}

TcpConnection::ConnectResult TcpConnection::connect(const std::string& host, int port,
                                                    SocketDeadline deadline) {
    close();
    Ipv4Address resolved;
    if (host.empty() || !resolveWithin(host, deadline, resolved, systemHostLookup, cancel_))
        return ConnectResult::NotResolved;
    int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (handle < 0) {
        setLastFileError();
        return ConnectResult::NoSocket;
    }
    int one = 1;
    ::setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A port beyond 16 bits is refused, not cut to its low bits (another server's port).
    if (port <= 0 || port > 65535) {
        setLastFileError(EINVAL);
        ::close(handle);
        return ConnectResult::Failed;
    }
    struct sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(resolved.value);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(handle, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) {
            setLastFileError();
            ::close(handle);
            return ConnectResult::Failed;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (!waitReady(handle, POLLOUT, deadline, cancel_)) {
            ::close(handle);
            return ConnectResult::Failed;
        }
        if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            setLastFileError(error);
            ::close(handle);
            return ConnectResult::Failed;
        }
    }
    handle_ = handle;
    return ConnectResult::Connected;
}

TcpConnection::Status TcpConnection::sendAll(const char* data, std::size_t size, SocketDeadline deadline) {
    // Once the caller wants to stop, nothing more goes out.
    if (cancelled(cancel_))
        return Status::Failed;
    std::size_t done = 0;
    while (done < size) {
        ssize_t sent = ::send(handle_, data + done, size - done, MSG_NOSIGNAL);
        if (sent > 0) {
            done += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && !mustWait(errno)) {
            setLastFileError();
            return Status::Failed;
        }
        if (!waitReady(handle_, POLLOUT, deadline, cancel_))
            return Status::Failed;
    }
    return Status::Done;
}

TcpConnection::Status TcpConnection::receive(char* data, std::size_t size, SocketDeadline deadline,
                                             std::size_t& got) {
    got = 0;
    while (true) {
        if (!waitReady(handle_, POLLIN, deadline, cancel_))
            return Status::Failed;
        ssize_t n = ::recv(handle_, data, size, 0);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return Status::Done;
        }
        if (!mustWait(errno)) {
            setLastFileError();
            return Status::Failed;
        }
    }
}

TcpConnection::Status TcpConnection::tryReceive(char* data, std::size_t size, std::size_t& got) {
    got = 0;
    ssize_t n = ::recv(handle_, data, size, MSG_DONTWAIT);
    if (n >= 0) {
        got = static_cast<std::size_t>(n);
        return Status::Done;
    }
    if (mustWait(errno))
        return Status::WouldBlock;
    setLastFileError();
    return Status::Failed;
}

} // namespace ZarvelPlatform
