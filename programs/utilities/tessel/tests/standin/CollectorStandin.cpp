#include "CollectorStandin.h"

#include "ContentHash.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace ZarvelStandin {
namespace {

constexpr std::size_t kTypeLength = 13;
constexpr std::uint32_t kMaxHashText = 1 << 20;
constexpr int kTricklePauseMs = 50;
constexpr std::size_t kTrickleAnswerLength = 1000;
constexpr std::size_t kTrickleReadSize = 1024;
// Receives wait this long at most, so that a stopping server is noticed.
constexpr int kReceiveWaitMs = 50;
constexpr std::size_t kReceiveBufferSize = 65536;
// Before a receive sleeps, the server asks again for this long: a client on this machine
// sends its next message within microseconds, and waking a sleeping server costs the
// client's send more than the asking costs here. (The client asks likewise: two sides
// that only sleep and wake each other take the longest.)
constexpr std::chrono::microseconds kReceiveSpin(300);

// The session has ended (the client closed, a fault closed it, or the server stops).
struct SessionEnd {};

void addHash(std::uint64_t& hash, const char* data, std::size_t size) {
    hash = Zarvel::updateContentHash(hash, data, size);
}

} // namespace

std::uint64_t CollectorStandin::hashOf(const std::string& bytes) {
    std::uint64_t hash = 0;
    addHash(hash, bytes.data(), bytes.size());
    return hash;
}

class CollectorStandin::Session {
public:
    Session(CollectorStandin& owner, int socket)
        : owner_(owner), socket_(socket), received_(kReceiveBufferSize) {}

    void run() {
        try {
            expectAndAnswer(Step::BeginAnswer, "FL_TR_BG2_ACK");
            expectAndAnswer(Step::LoginAnswer, "FL_CL_LG_BACK");
            while (true) {
                std::string type = readType();
                if (type == "FL_CL_LG_EREQ") {
                    answerType(Step::LogoutAnswer, -1, "FL_CL_LG_EACK");
                    expectAndAnswer(Step::EndAnswer, "FL_TR_END_ACK");
                    record_.completed = true;
                    break;
                }
                receiveOffer(offers_++);
            }
        } catch (const SessionEnd&) {
        }
        // What was answered before the session ended still goes out.
        flushQuietly();
    }

    SessionRecord& record() { return record_; }

    // Bytes the client sent that were received but never taken: as with bytes that were
    // never received, the connection is then closed with a reset.
    bool holdsUnread() const { return begin_ != end_; }

private:
    const Fault* faultAt(Step step, int offer) const {
        for (const Fault& fault : owner_.behaviour_.faults) {
            bool perFile = step == Step::OfferAnswer || step == Step::HashAnswer || step == Step::Data ||
                           step == Step::DataAnswer || step == Step::Acknowledge;
            if (fault.step == step && (!perFile || fault.offer == offer))
                return &fault;
        }
        return nullptr;
    }

    // Holds the connection without answering until the client goes or the server stops.
    [[noreturn]] void stall() {
        flushQuietly();
        begin_ = end_ = 0;
        char discard[4096];
        while (!owner_.stopping_) {
            struct pollfd p {};
            p.fd = socket_;
            p.events = POLLIN;
            if (poll(&p, 1, 50) > 0 && recv(socket_, discard, sizeof discard, 0) <= 0)
                break;
        }
        throw SessionEnd();
    }

    // Waits a trickle's pause, or ends the session when the server stops.
    void tricklePause() {
        for (int waited = 0; waited < kTricklePauseMs; waited += 10) {
            if (owner_.stopping_)
                throw SessionEnd();
            struct pollfd p {};
            p.fd = -1;
            poll(&p, 0, 10);
        }
    }

    // Sends the bytes one at a time, pausing after each.
    void trickle(const std::string& bytes) {
        flush();
        for (char byte : bytes) {
            sendNow(&byte, 1);
            tricklePause();
        }
    }

    // Close, Stall and HugeLength end the session here; the others are the caller's.
    void applyEnding(const Fault* fault) {
        if (fault == nullptr)
            return;
        switch (fault->what) {
        case Misbehaviour::Close:
            throw SessionEnd();
        case Misbehaviour::Stall:
            stall();
        case Misbehaviour::HugeLength:
            writeInt(0xFFFFFFF0u);
            stall();
        default:
            break;
        }
    }

    // Whether the client starts sending again within a second.
    bool dataFollows() {
        flush();
        if (begin_ != end_)
            return true;
        for (int waited = 0; waited < 1000 && !owner_.stopping_; waited += 50) {
            struct pollfd p {};
            p.fd = socket_;
            p.events = POLLIN;
            if (poll(&p, 1, 50) > 0)
                return true;
        }
        return false;
    }

    // Exactly `size` bytes: first what was received before, then from the socket. Answers
    // still held go out before the server waits. With `readAhead` a receive takes whatever
    // has arrived into the buffer; without, it takes no more than is asked for.
    void readExact(char* data, std::size_t size, bool readAhead = true) {
        std::size_t have = take(data, size);
        while (have < size) {
            flush();
            if (owner_.stopping_)
                throw SessionEnd();
            // A large item, or one read without read-ahead, goes straight to its place.
            const bool direct = !readAhead || size - have >= received_.size();
            char* into = direct ? data + have : received_.data();
            ssize_t got = receiveSoon(into, direct ? size - have : received_.size());
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue; // waited kReceiveWaitMs, or interrupted
            if (got <= 0)
                throw SessionEnd();
            if (direct) {
                have += static_cast<std::size_t>(got);
            } else {
                begin_ = 0;
                end_ = static_cast<std::size_t>(got);
                have += take(data + have, size - have);
            }
        }
    }

    // One receive: asked without waiting until kReceiveSpin has passed, then waiting (for
    // kReceiveWaitMs at most). What it returns is what a waiting receive returns.
    ssize_t receiveSoon(char* into, std::size_t size) {
        const auto until = std::chrono::steady_clock::now() + kReceiveSpin;
        do {
            ssize_t got = recv(socket_, into, size, MSG_DONTWAIT);
            if (got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return got;
            // A process ready to run on this processor (the client, perhaps) goes first.
            std::this_thread::yield();
        } while (std::chrono::steady_clock::now() < until);
        return recv(socket_, into, size, 0);
    }

    // Takes up to `size` of the received bytes not taken yet.
    std::size_t take(char* data, std::size_t size) {
        const std::size_t count = std::min(size, end_ - begin_);
        std::memcpy(data, received_.data() + begin_, count);
        begin_ += count;
        return count;
    }

    // Answers are held until the server next waits for the client, so that answers given
    // one after the other go out together.
    void write(const void* data, std::size_t size) { unsent_.append(static_cast<const char*>(data), size); }

    void flush() {
        sendNow(unsent_.data(), unsent_.size());
        unsent_.clear();
    }

    void flushQuietly() {
        try {
            flush();
        } catch (const SessionEnd&) {
            unsent_.clear();
        }
    }

    void sendNow(const char* bytes, std::size_t size) {
        while (size > 0) {
            ssize_t put = send(socket_, bytes, size, MSG_NOSIGNAL);
            if (put <= 0)
                throw SessionEnd();
            bytes += put;
            size -= static_cast<std::size_t>(put);
        }
    }

    std::string readType() {
        std::string type(kTypeLength, '\0');
        readExact(&type[0], kTypeLength);
        record_.types.push_back(type);
        return type;
    }

    std::uint32_t readInt() {
        std::uint32_t network = 0;
        readExact(reinterpret_cast<char*>(&network), 4);
        return ntohl(network);
    }

    void writeInt(std::uint32_t value) {
        std::uint32_t network = htonl(value);
        write(&network, 4);
    }

    void writeString(const std::string& text) {
        writeInt(static_cast<std::uint32_t>(text.size()));
        write(text.data(), text.size());
    }

    void answerType(Step step, int offer, const std::string& type) {
        const Fault* fault = faultAt(step, offer);
        applyEnding(fault);
        if (fault != nullptr && fault->what == Misbehaviour::Trickle)
            trickle(type);
        else if (fault != nullptr && fault->what == Misbehaviour::WrongType)
            write("FL_WRONG_TYPE", kTypeLength);
        else if (fault != nullptr && fault->what == Misbehaviour::Refuse)
            write((type.substr(0, kTypeLength - 1) + "X").data(), kTypeLength);
        else
            write(type.data(), kTypeLength);
    }

    void expectAndAnswer(Step step, const std::string& answer) {
        readType();
        answerType(step, -1, answer);
    }

    // Answers a string; false when the fault refused instead.
    bool answerString(Step step, int offer, const std::string& answer, const std::string& refusal) {
        const Fault* fault = faultAt(step, offer);
        applyEnding(fault);
        if (fault != nullptr && fault->what == Misbehaviour::Trickle) {
            std::uint32_t network = htonl(static_cast<std::uint32_t>(kTrickleAnswerLength));
            trickle(std::string(reinterpret_cast<const char*>(&network), 4) +
                    std::string(kTrickleAnswerLength, 'x'));
            stall();
        }
        bool refused = fault != nullptr && fault->what != Misbehaviour::WrongType;
        writeString(refused ? refusal : answer);
        return !refused;
    }

    void receiveOffer(int offer) {
        const Fault* offerFault = faultAt(Step::OfferAnswer, offer);
        answerType(Step::OfferAnswer, offer, "FL_GO_ON_____");
        if (offerFault != nullptr)
            return; // refused or answered wrongly: the client goes on with its log-out
        ReceivedFile file;
        std::uint32_t hashLength = readInt();
        if (hashLength > kMaxHashText)
            throw SessionEnd();
        file.hashText.resize(hashLength);
        readExact(&file.hashText[0], hashLength);
        if (owner_.behaviour_.onHashReceived)
            owner_.behaviour_.onHashReceived(offer);
        bool accepted = answerString(Step::HashAnswer, offer, "OK", "NO");
        while (accepted) {
            receiveData(offer, file);
            if (file.attempts <= owner_.behaviour_.resends || !file.hashMatches) {
                writeString("RESEND");
                if (dataFollows())
                    continue;
                // The client gave the file up: acknowledge it and go on.
                file.answer = "abandoned";
                break;
            }
            if (owner_.behaviour_.onDataReceived)
                owner_.behaviour_.onDataReceived(offer);
            accepted = answerString(Step::DataAnswer, offer, "OK", "BAD");
            file.answer = accepted ? "OK" : "BAD";
            if (accepted) {
                store(file);
                if (owner_.behaviour_.onDataAccepted)
                    owner_.behaviour_.onDataAccepted(offer);
            }
            break;
        }
        record_.files.push_back(file);
        answerType(Step::Acknowledge, offer, "FL_ACKNOWLEDZ");
    }

    void receiveData(int offer, ReceivedFile& file) {
        file.announcedSize = readInt();
        file.byteCount = 0;
        file.bytes.clear();
        ++file.attempts;
        pending_.clear();
        const Fault* fault = faultAt(Step::Data, offer);
        const bool trickling = fault != nullptr && fault->what == Misbehaviour::Trickle;
        if (trickling)
            fault = nullptr;
        const std::uint64_t stopAt = fault != nullptr ? file.announcedSize / 2 : UINT64_MAX;
        std::uint64_t hash = 0;
        char piece[65536];
        while (file.byteCount < file.announcedSize) {
            if (file.byteCount >= stopAt)
                applyEnding(fault);
            // Up to the half-way point first, then the rest (a fault that does not end the
            // session there, such as one meant for an answer, reads on to the end).
            const std::uint64_t until = file.byteCount < stopAt ? stopAt : file.announcedSize;
            const std::uint64_t want = std::min<std::uint64_t>(until, file.announcedSize) - file.byteCount;
            std::size_t size = static_cast<std::size_t>(
                std::min<std::uint64_t>(want, trickling ? kTrickleReadSize : sizeof piece));
            readExact(piece, size, !trickling);
            if (trickling)
                tricklePause();
            addHash(hash, piece, size);
            if (owner_.behaviour_.keepBytes)
                file.bytes.append(piece, size);
            if (!owner_.behaviour_.storeDirectory.empty())
                pending_.append(piece, size);
            file.byteCount += size;
        }
        file.hashMatches = std::to_string(hash) == file.hashText;
    }

    void store(ReceivedFile& file) {
        if (owner_.behaviour_.storeDirectory.empty())
            return;
        std::size_t number;
        {
            std::lock_guard<std::mutex> lock(owner_.mutex_);
            number = ++owner_.acceptedFiles_;
        }
        char name[32];
        std::snprintf(name, sizeof name, "/received-%04zu", number);
        file.storedPath = owner_.behaviour_.storeDirectory + name;
        std::FILE* out = std::fopen(file.storedPath.c_str(), "wb");
        if (out != nullptr) {
            std::fwrite(pending_.data(), 1, pending_.size(), out);
            std::fclose(out);
        }
        pending_.clear();
    }

    CollectorStandin& owner_;
    int socket_;
    int offers_ = 0;
    SessionRecord record_;
    std::string pending_;
    std::vector<char> received_;
    std::size_t begin_ = 0; // the first received byte not taken yet
    std::size_t end_ = 0;   // past the last received byte
    std::string unsent_;
};

CollectorStandin::CollectorStandin(const Behaviour& behaviour, int port) : behaviour_(behaviour) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // A server that reads a file's bytes slowly keeps a small receive window, so that the
    // client has to wait for it instead of handing all the bytes to the system at once.
    for (const Fault& fault : behaviour_.faults) {
        if (fault.step == Step::Data && fault.what == Misbehaviour::Trickle) {
            int size = 4096;
            setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        }
    }
    struct sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<struct sockaddr*>(&address), &length) != 0) {
        if (listener_ >= 0)
            close(listener_);
        throw std::runtime_error("collector stand-in: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

CollectorStandin::~CollectorStandin() {
    stop();
}

void CollectorStandin::stop() {
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        close(listener_);
    listener_ = -1;
}

void CollectorStandin::serve() {
    while (!stopping_) {
        struct pollfd p {};
        p.fd = listener_;
        p.events = POLLIN;
        if (poll(&p, 1, 50) <= 0)
            continue;
        int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++connections_;
        int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        struct timeval wait {};
        wait.tv_usec = kReceiveWaitMs * 1000;
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        Session session(*this, client);
        session.run();
        if (session.holdsUnread()) {
            struct linger reset {};
            reset.l_onoff = 1;
            setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        close(client);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sessions_.push_back(session.record());
        }
        ended_.notify_all();
    }
}

bool CollectorStandin::waitForSessions(std::size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return sessions_.size() >= count; });
}

std::vector<SessionRecord> CollectorStandin::sessions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sessions_;
}

} // namespace ZarvelStandin
