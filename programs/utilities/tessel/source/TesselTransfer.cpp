// The transfer: one TCP session that offers the queued files in order, sends each
// accepted file with its content hash, and removes what the server accepted.

#include "Tessel.h"

#include "ContentHash.h"
#include "FileError.h"
#include "FileException.h"
#include "FileUtils.h"
#include "ProtocolException.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iostream>
#include <system_error>
#include <thread>
#include <vector>

namespace Zarvel {
namespace {

constexpr std::size_t kTypeLength = 13;
// A file up to this size is read once, hashed and sent from memory; a larger one is read in
// pieces of kFilePiece, once for the hash and once for sending.
constexpr std::int64_t kHeldFileSize = 65536;
constexpr std::int64_t kFilePiece = std::int64_t(1) << 20;
// From this size on a file is hashed in parts, by up to this many threads.
constexpr std::int64_t kPartedHashSize = std::int64_t(16) << 20;
constexpr unsigned kMaxHashThreads = 4;
constexpr int kMaxAttempts = 1000;
// Sizes travel in 32 bits: a file this large cannot be announced.
constexpr std::int64_t kUnannounceableSize = std::int64_t(1) << 32;
// A file's data may take the bound once, and once more for every started MiB of it.
constexpr std::int64_t kBytesPerBound = std::int64_t(1) << 20;
// How long a stop that comes while the server's answer to a file's data is on its way
// waits for that answer: the server may have the file already (and be storing it), and a
// file left queued then would be sent to it again by the next run.
constexpr std::chrono::milliseconds kAnswerGrace(2000);

// The stop question while the answer to a file's data is awaited: a stop holds only once
// kAnswerGrace has passed since it was first seen.
std::chrono::steady_clock::time_point stopSeenAt;
bool stopSeen = false;
bool stopAfterAnswerGrace() {
    if (!Tessel::StopRequested())
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (!stopSeen) {
        stopSeen = true;
        stopSeenAt = now;
    }
    return now - stopSeenAt >= kAnswerGrace;
}

// While it lives, a stop waits up to kAnswerGrace for the answer the connection awaits.
class AnswerGrace {
public:
    explicit AnswerGrace(ZarvelPlatform::TcpConnection& connection) : connection_(connection) {
        stopSeen = false;
        connection_.setCancel(&stopAfterAnswerGrace);
    }
    ~AnswerGrace() { connection_.setCancel(&Tessel::StopRequested); }
    AnswerGrace(const AnswerGrace&) = delete;
    AnswerGrace& operator=(const AnswerGrace&) = delete;

private:
    ZarvelPlatform::TcpConnection& connection_;
};

// The hash of the bytes [from, to) of the open file; false when they cannot all be read.
bool hashRange(const FilePlain& file, std::int64_t from, std::int64_t to, std::uint64_t& hash) {
    hash = 0;
    try {
        std::vector<char> piece(static_cast<std::size_t>(std::min(to - from, kFilePiece)));
        for (std::int64_t at = from; at < to;) {
            // A stop asked for from outside does not wait for a large file's hash.
            if (Tessel::StopRequested())
                return false;
            const std::int64_t want = std::min(kFilePiece, to - at);
            if (file.readAt(piece.data(), want, at) != want)
                return false;
            hash = updateContentHash(hash, piece.data(), static_cast<std::size_t>(want));
            at += want;
        }
    } catch (...) {
        // A read error, or no memory for the piece.
        return false;
    }
    return true;
}

// Why a queued file could not be prepared: the system's reason of the step that failed,
// else the one failure that has none.
std::string unreadableReason() {
    if (ZarvelPlatform::lastFileError() != 0)
        return ZarvelPlatform::lastFileErrorText();
    return "it became shorter while it was read";
}

// Why the exchange of a file broke off, for the line that sets it aside: the step that
// failed and the system's reason recorded since the exchange began, if any.
std::string breakOffReason(const Exception& error) {
    const bool recorded = ZarvelPlatform::lastFileError() != 0;
    const std::string why = recorded ? ": " + ZarvelPlatform::lastFileErrorText() : std::string();
    if (dynamic_cast<const FileException*>(&error) != nullptr)
        return error.type() == FileException::FL_EOF ? "it became shorter while it was sent"
                                                     : "it could not be read while it was sent" + why;
    if (dynamic_cast<const ProtocolException*>(&error) == nullptr)
        return error.message();
    switch (error.type()) {
    case ProtocolException::PR_SEND:
        return "sending it to the server failed" + why;
    case ProtocolException::PR_RECEIVE:
        if (!error.detail().empty())
            return error.detail();
        return recorded ? "the server's answer did not come" + why : "the server closed the connection";
    default:
        return error.message();
    }
}

// The size as it stands in the line that sets a file of 4 GiB or more aside.
std::string tooLargeReason(std::int64_t size) {
    return "its size of " + std::to_string(size) +
           " bytes cannot be announced: sizes are sent in 32 bits (4294967295 bytes at most)";
}

} // namespace

class Tessel::Exchange {
public:
    Exchange(Tessel& owner, std::int64_t boundMs) : owner_(owner), outermost_(!owner.deadline_) {
        if (outermost_)
            owner_.deadline_.emplace(boundMs);
    }
    ~Exchange() {
        if (outermost_)
            owner_.deadline_.reset();
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;
    const Wire::Deadline& deadline() const { return *owner_.deadline_; }

private:
    Tessel& owner_;
    bool outermost_;
};

std::int64_t Tessel::dataBoundMs(std::int64_t size) const {
    return static_cast<std::int64_t>(ioTimeoutMs_) * (1 + size / kBytesPerBound);
}

bool contentHash(FilePlain& file, std::int64_t size, std::uint64_t& hash) {
    hash = 0;
    // A large file is hashed in parts by threads at once: no byte can be sent before the
    // whole file has been hashed.
    unsigned parts = 1;
    if (size >= kPartedHashSize)
        parts = std::max(1u, std::min(kMaxHashThreads, std::thread::hardware_concurrency()));
    const std::int64_t partSize = size / parts;
    const auto partEnd = [&](unsigned part) { return part + 1 == parts ? size : (part + 1) * partSize; };
    std::vector<std::uint64_t> hashes(parts);
    std::vector<char> read(parts, 0);
    // The reason of each part that could not be read, which its own thread recorded.
    std::vector<int> errors(parts, 0);
    const auto hashPart = [&](unsigned part) {
        read[part] = hashRange(file, part * partSize, partEnd(part), hashes[part]);
        if (!read[part])
            errors[part] = ZarvelPlatform::lastFileError();
    };
    std::vector<std::thread> threads;
    try {
        for (unsigned part = 1; part < parts; ++part)
            threads.emplace_back(hashPart, part);
    } catch (const std::system_error&) {
        // The parts that got no thread are hashed here.
    }
    hashPart(0);
    for (unsigned part = static_cast<unsigned>(threads.size()) + 1; part < parts; ++part)
        hashPart(part);
    for (std::thread& thread : threads)
        thread.join();
    for (unsigned part = 0; part < parts; ++part) {
        if (!read[part]) {
            if (errors[part] != 0)
                ZarvelPlatform::setLastFileError(errors[part]);
            return false;
        }
        hash = joinContentHashes(hash, hashes[part],
                                 static_cast<std::uint64_t>(partEnd(part) - part * partSize));
    }
    try {
        file.seek(0, 0);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

bool contentHash(const std::string& path, std::uint64_t& hash) {
    FilePlain file(path);
    try {
        file.open(FileBase::ACCESS_READ);
    } catch (const Exception&) {
        return false;
    }
    return contentHash(file, file.openSize(), hash);
}

Tessel::Preparation Tessel::PrepareFile(const std::string& path, QueuedFile& queued) {
    // What fails from here on gives the reason of an unreadable file.
    ZarvelPlatform::clearLastFileError();
    queued.path = path;
    queued.file.reset(new FilePlain(path));
    try {
        queued.file->open(FileBase::ACCESS_READ);
    } catch (const Exception&) {
        queued.file.reset();
        return Preparation::Unreadable;
    }
    queued.size = queued.file->openSize();
    if (queued.size == 0)
        return Preparation::Empty;
    if (queued.size >= kUnannounceableSize)
        return Preparation::TooLarge;
    if (queued.size <= kHeldFileSize) {
        // The file's one read: what is hashed is what is sent.
        queued.bytes.resize(static_cast<std::size_t>(queued.size));
        try {
            if (queued.file->read(&queued.bytes[0], queued.size) != queued.size)
                return Preparation::Unreadable;
        } catch (const Exception&) {
            return Preparation::Unreadable;
        }
        queued.hash = updateContentHash(0, queued.bytes.data(), queued.bytes.size());
        return Preparation::Ready;
    }
    if (!contentHash(*queued.file, queued.size, queued.hash))
        return Preparation::Unreadable;
    return Preparation::Ready;
}

int Tessel::ConnectSocket(const std::string& server, int port) {
    receiver_.clear();
    Exchange connection(*this, ioTimeoutMs_);
    return Wire::connectTo(server, port, connection.deadline(), connection_);
}

bool Tessel::ConnectToServer(const std::string& server, int port) {
    const int result = ConnectSocket(server, port);
    // A connection given up for a stop asked for from outside has no failure to report.
    if (result != 0 && StopRequested())
        return false;
    switch (result) {
    case 0:
        return true;
    case 1:
        std::cout << "Tessel::ConnectToServer: Unable to get host by name\n";
        break;
    case 2:
        std::cout << "Tessel::ConnectToServer: Unable to create socket\n";
        break;
    default:
        std::cout << "Tessel::ConnectToServer: Unable to connect socket\n";
        break;
    }
    std::cout << std::flush;
    return false;
}

void Tessel::SendInteger(std::uint32_t value) {
    Exchange message(*this, ioTimeoutMs_);
    if (!sendInt32(value, connection_, message.deadline()))
        ZARVEL_THROW(ProtocolException, ProtocolException::PR_SEND, "");
}

std::uint32_t Tessel::ReceiveInteger() {
    std::uint32_t value = 0;
    Exchange message(*this, ioTimeoutMs_);
    if (!receiveInt32(receiver_, connection_, value, message.deadline()))
        ZARVEL_THROW(ProtocolException, ProtocolException::PR_RECEIVE, "");
    return value;
}

void Tessel::SendType(const std::string& type) {
    Exchange message(*this, ioTimeoutMs_);
    if (!Wire::sendAll(connection_, type.data(), kTypeLength, message.deadline()).ok())
        ZARVEL_THROW(ProtocolException, ProtocolException::PR_SEND, "");
}

std::string Tessel::ReceiveType() {
    std::string type(kTypeLength, '\0');
    Exchange message(*this, ioTimeoutMs_);
    Wire::Outcome outcome = receiver_.receiveFixed(connection_, &type[0], kTypeLength, message.deadline());
    if (outcome.status == Wire::Status::Error)
        printSocketError(outcome.error);
    if (!outcome.ok())
        ZARVEL_THROW(ProtocolException, ProtocolException::PR_RECEIVE, "");
    return type;
}

void Tessel::ExpectType(const std::string& expected) {
    std::string received = ReceiveType();
    if (received != expected)
        ZARVEL_THROW(ProtocolException, ProtocolException::PR_TYPE,
                     "Received Tessel type \"" + received + "\", expected \"" + expected + "\".");
}

void Tessel::SendString(const std::string& text) {
    // Length and text in one send.
    SendSized(text.data(), text.size(), ioTimeoutMs_);
}

void Tessel::SendSized(const char* data, std::size_t size, std::int64_t boundMs) {
    Exchange exchange(*this, boundMs);
    std::string message(4, '\0');
    Wire::encodeInt32(static_cast<std::uint32_t>(size), &message[0]);
    message.append(data, size);
    if (!Wire::sendAll(connection_, message.data(), message.size(), exchange.deadline()).ok())
        ZARVEL_THROW(ProtocolException, ProtocolException::PR_SEND, "");
}

std::string Tessel::ReceiveString() {
    // One deadline for the length and every byte: a server that trickles its answer ends
    // the exchange as one that stalls does.
    Exchange message(*this, ioTimeoutMs_);
    const std::uint32_t length = ReceiveInteger();
    // A length no server answer needs would make the client wait for (and hold) data
    // that never comes: the session ends instead.
    if (length > Wire::kMaxStringLength)
        ZARVEL_THROW(ProtocolException, ProtocolException::PR_RECEIVE,
                     "the server announced an answer of " + std::to_string(length) + " bytes (" +
                         std::to_string(Wire::kMaxStringLength) + " at most)");
    std::string text(length, '\0');
    for (std::size_t have = 0; have < length;) {
        std::size_t got = 0;
        Wire::Outcome outcome =
            receiver_.receiveSome(connection_, &text[have], length - have, message.deadline(), got);
        if (!outcome.ok())
            printSocketError(outcome.error);
        if (!outcome.ok() || got == 0)
            ZARVEL_THROW(ProtocolException, ProtocolException::PR_RECEIVE, "");
        have += got;
    }
    return text;
}

bool Tessel::SendFile(QueuedFile& queued) {
    // A reason recorded from here on is this exchange's.
    ZarvelPlatform::clearLastFileError();
    SendString(std::to_string(queued.hash));
    if (ReceiveString() != "OK")
        return false;
    const bool held = queued.size <= kHeldFileSize;
    std::vector<char> piece(held ? 0 : static_cast<std::size_t>(std::min(queued.size, kFilePiece)));
    for (int attempt = 1;; ++attempt) {
        if (attempt >= kMaxAttempts) {
            queued.setAside = setAside(queued.path, ".failsend",
                                       "the server answered \"RESEND\" to it " +
                                           std::to_string(kMaxAttempts - 1) + " times");
            queued.setAsideFailed = !queued.setAside;
            return false;
        }
        if (held) {
            // One deadline for the size and all the data of this sending.
            SendSized(queued.bytes.data(), queued.bytes.size(), dataBoundMs(queued.size));
        } else {
            queued.file->seek(0, 0);
            // One deadline for the size and all the data of this sending.
            Exchange data(*this, dataBoundMs(queued.size));
            SendInteger(static_cast<std::uint32_t>(queued.size));
            // Exactly the bytes the size announced: a file that lost bytes since it was
            // opened throws FL_EOF here instead of sending less.
            std::int64_t sent = 0;
            while (sent < queued.size) {
                std::int64_t got = queued.file->read(piece.data(), std::min(kFilePiece, queued.size - sent));
                if (!Wire::sendAll(connection_, piece.data(), static_cast<std::size_t>(got), data.deadline())
                         .ok())
                    ZARVEL_THROW(ProtocolException, ProtocolException::PR_SEND, "");
                sent += got;
            }
        }
        std::string answer;
        {
            const AnswerGrace grace(connection_);
            answer = ReceiveString();
        }
        if (answer == "OK")
            return true;
        if (answer != "RESEND")
            return false;
    }
}

bool Tessel::setAside(const std::string& path, const char* suffix, const std::string& reason) {
    // Never over a file set aside earlier; a file that cannot be moved stays queued.
    if (!FileUtils::rename(path, path + suffix, false)) {
        std::cerr << "tessel: cannot set \"" << path << "\" aside as \"" << path << suffix
                  << "\": " << ZarvelPlatform::errorText(FileOps::lastError()) << "; it stays queued\n"
                  << std::flush;
        return false;
    }
    std::cout << "Set aside: " << path << suffix << "\n" << std::flush;
    std::cerr << "tessel: \"" << path << "\" is set aside as \"" << path << suffix << "\": " << reason << "\n"
              << std::flush;
    return true;
}

void Tessel::ExpectAcknowledgement(const std::string& path) {
    std::string type = ReceiveType();
    if (type != "FL_ACKNOWLEDZ")
        ZARVEL_THROW(ProtocolException, ProtocolException::PR_TYPE,
                     "Trying to send file \"" + path + "\"." + kLineEnd + "Received protocol type \"" + type +
                         "\", expected \"FL_ACKNOWLEDZ\".");
}

int Tessel::TransferSession(const std::vector<std::string>& paths, const std::string& offerType,
                            bool deleteAfterSending, const std::string& server, int port) {
    if (paths.empty())
        return TRANSFER_NO_FILES;
    if (StopRequested())
        return TRANSFER_STOPPED;
    Tessel session(ioTimeoutMs_);
    if (!session.ConnectToServer(server, port))
        return StopRequested() ? TRANSFER_STOPPED : TRANSFER_NO_CONNECTION;
    // The files that leave the queue (removed or set aside), and whether the server
    // refused one.
    std::size_t settled = 0;
    bool refused = false;
    try {
        session.SendType("FL_TR_BG2_REQ");
        session.ExpectType("FL_TR_BG2_ACK");
        session.SendType("FL_CL_LG_BREQ");
        session.ExpectType("FL_CL_LG_BACK");
        for (const std::string& path : paths) {
            if (StopRequested())
                return TRANSFER_STOPPED;
            QueuedFile queued;
            Preparation preparation = PrepareFile(path, queued);
            if (preparation == Preparation::Empty) {
                queued.file.reset();
                settled += removeOrSay(path, "it stays queued") ? 1 : 0;
                continue;
            }
            // A file set aside, or one that cannot be, fails the run.
            if (preparation == Preparation::TooLarge) {
                queued.file.reset();
                settled += setAside(path, ".problem", tooLargeReason(queued.size)) ? 1 : 0;
                failed_ = true;
                continue;
            }
            // A file that cannot be read is not offered: offering it would leave client
            // and server each waiting for the other. It stays queued; one that has gone
            // meanwhile has nothing to send, and one whose hash a stop asked for from
            // outside broke off is not at fault.
            if (preparation == Preparation::Unreadable) {
                if (ZarvelPlatform::lastFileError() != ENOENT && !StopRequested())
                    reportFailure("cannot read \"" + path + "\": " + unreadableReason() +
                                  "; it stays queued");
                continue;
            }
            // A file that could not be removed once the server has it would be sent again
            // by every run: it is not offered.
            if (queued.file->lockedAgainstChange()) {
                queued.file.reset();
                reportFailure("cannot remove \"" + path +
                              "\" once it is sent: " + ZarvelPlatform::errorText(EPERM) +
                              " (it is marked immutable or append-only); it is not sent");
                continue;
            }

            session.SendType(offerType);
            if (session.ReceiveType() != "FL_GO_ON_____") {
                // This file and every later one stay queued.
                refused = true;
                break;
            }
            bool sent = false;
            try {
                sent = session.SendFile(queued);
            } catch (Exception& e) {
                // The exchange of this file broke off: the connection is out of step, and
                // waiting for its acknowledgement would leave client and server each
                // waiting for the other. The file is set aside and the session ends;
                // unless a stop asked for from outside broke it off, which is not the
                // file's fault: it stays queued. A file set aside fails the run.
                const std::string reason = breakOffReason(e);
                queued.file.reset();
                if (!StopRequested()) {
                    setAside(path, ".problem", reason);
                    failed_ = true;
                }
                e.addTrace(__FILE__, __LINE__);
                throw;
            } catch (...) {
                queued.file.reset();
                if (!StopRequested()) {
                    setAside(path, ".problem", "an unexpected failure of the client (no memory, say)");
                    failed_ = true;
                }
                throw;
            }
            queued.file.reset();
            if (queued.setAside || queued.setAsideFailed)
                failed_ = true;
            if (queued.setAside)
                ++settled;
            else if (!sent && !queued.setAsideFailed)
                refused = true;
            // From its "OK" to the data on the server has the file: it leaves the queue
            // now, before the acknowledgement, so that neither a stop asked for from
            // outside nor a session that breaks off later has any later run send it again.
            if (sent && deleteAfterSending)
                settled += removeOrSay(path, "the next run sends it again") ? 1 : 0;
            session.ExpectAcknowledgement(path);
        }
        session.SendType("FL_CL_LG_EREQ");
        session.ExpectType("FL_CL_LG_EACK");
        session.SendType("FL_TR_END_REQ");
        session.ExpectType("FL_TR_END_ACK");
        if (!refused)
            return TRANSFER_DONE;
        stillQueued_ = paths.size() - settled;
        return TRANSFER_REFUSED;
    } catch (const ProtocolException&) {
        return StopRequested() ? TRANSFER_STOPPED : TRANSFER_NETWORK;
    } catch (...) {
        return StopRequested() ? TRANSFER_STOPPED : TRANSFER_UNKNOWN;
    }
}

} // namespace Zarvel
