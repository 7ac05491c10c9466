// The transfer: one TCP session that offers the queued files in order, sends each
// accepted file with its content hash, and removes what the server accepted.

#include "Tessel.h"

#include "FileException.h"
#include "FileUtils.h"
#include "ProtocolException.h"

#include <iostream>
#include <vector>

namespace Zarvel {
namespace {

constexpr std::size_t kTypeLength = 13;
constexpr std::int64_t kPieceSize = 65536;
constexpr int kMaxAttempts = 1000;
// Sizes travel in 32 bits: a file this large cannot be announced.
constexpr std::int64_t kUnannounceableSize = std::int64_t(1) << 32;
// A file's data may take the bound once, and once more for every started MiB of it.
constexpr std::int64_t kBytesPerBound = std::int64_t(1) << 20;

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
    try {
        file.seek(0, 0);
        std::vector<char> piece(static_cast<std::size_t>(kPieceSize));
        std::int64_t done = 0;
        while (done < size) {
            std::int64_t got = file.read(piece.data(), std::min(kPieceSize, size - done));
            for (std::int64_t i = 0; i < got; ++i)
                hash = hash * 37 + static_cast<std::uint64_t>(static_cast<std::int64_t>(
                                       static_cast<signed char>(piece[static_cast<std::size_t>(i)])));
            done += got;
        }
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
    if (!contentHash(*queued.file, queued.size, queued.hash))
        return Preparation::Unreadable;
    return Preparation::Ready;
}

int Tessel::ConnectSocket(const std::string& server, int port) {
    Wire::closeSocket(socket_);
    Exchange connection(*this, ioTimeoutMs_);
    return Wire::connectTo(server, port, connection.deadline(), socket_);
}

bool Tessel::ConnectToServer(const std::string& server, int port) {
    switch (ConnectSocket(server, port)) {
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
    if (!sendInt32(value, socket_, message.deadline()))
        ZARVEL_THROW(ProtocolException, ProtocolException::PR_SEND, "");
}

std::uint32_t Tessel::ReceiveInteger() {
    std::uint32_t value = 0;
    Exchange message(*this, ioTimeoutMs_);
    if (!receiveInt32(socket_, value, message.deadline()))
        ZARVEL_THROW(ProtocolException, ProtocolException::PR_RECEIVE, "");
    return value;
}

void Tessel::SendType(const std::string& type) {
    Exchange message(*this, ioTimeoutMs_);
    if (!Wire::sendAll(socket_, type.data(), kTypeLength, message.deadline()).ok())
        ZARVEL_THROW(ProtocolException, ProtocolException::PR_SEND, "");
}

std::string Tessel::ReceiveType() {
    std::string type(kTypeLength, '\0');
    Exchange message(*this, ioTimeoutMs_);
    Wire::Outcome outcome = Wire::receiveFixed(socket_, &type[0], kTypeLength, message.deadline());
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
    Exchange message(*this, ioTimeoutMs_);
    SendInteger(static_cast<std::uint32_t>(text.size()));
    if (!Wire::sendAll(socket_, text.data(), text.size(), message.deadline()).ok())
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
        ZARVEL_THROW(ProtocolException, ProtocolException::PR_RECEIVE, "");
    std::string text;
    std::vector<char> buffer(std::min<std::size_t>(length, static_cast<std::size_t>(kPieceSize)) + 1);
    while (text.size() < length) {
        std::size_t got = 0;
        Wire::Outcome outcome =
            Wire::receiveSome(socket_, buffer.data(), std::min(buffer.size() - 1, length - text.size()),
                              message.deadline(), got);
        if (!outcome.ok())
            printSocketError(outcome.error);
        if (!outcome.ok() || got == 0)
            ZARVEL_THROW(ProtocolException, ProtocolException::PR_RECEIVE, "");
        text.append(buffer.data(), got);
    }
    return text;
}

bool Tessel::SendFile(QueuedFile& queued) {
    SendString(std::to_string(queued.hash));
    if (ReceiveString() != "OK")
        return false;
    std::vector<char> piece(static_cast<std::size_t>(std::min(queued.size, kPieceSize)) + 1);
    for (int attempt = 1;; ++attempt) {
        if (attempt >= kMaxAttempts) {
            // Never over a file set aside earlier.
            FileUtils::rename(queued.path, queued.path + ".failsend", false);
            return false;
        }
        queued.file->seek(0, 0);
        {
            // One deadline for the size and all the data of this sending.
            Exchange data(*this, dataBoundMs(queued.size));
            SendInteger(static_cast<std::uint32_t>(queued.size));
            // Exactly the bytes the size announced: a file that lost bytes since it was
            // opened throws FL_EOF here instead of sending less.
            std::int64_t sent = 0;
            while (sent < queued.size) {
                std::int64_t got = queued.file->read(piece.data(), std::min(kPieceSize, queued.size - sent));
                if (!Wire::sendAll(socket_, piece.data(), static_cast<std::size_t>(got), data.deadline())
                         .ok())
                    ZARVEL_THROW(ProtocolException, ProtocolException::PR_SEND, "");
                sent += got;
            }
        }
        std::string answer = ReceiveString();
        if (answer == "OK")
            return true;
        if (answer != "RESEND")
            return false;
    }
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
    Tessel session(ioTimeoutMs_);
    if (!session.ConnectToServer(server, port))
        return TRANSFER_NO_CONNECTION;
    try {
        session.SendType("FL_TR_BG2_REQ");
        session.ExpectType("FL_TR_BG2_ACK");
        session.SendType("FL_CL_LG_BREQ");
        session.ExpectType("FL_CL_LG_BACK");
        for (const std::string& path : paths) {
            QueuedFile queued;
            Preparation preparation = PrepareFile(path, queued);
            if (preparation == Preparation::Empty) {
                queued.file.reset();
                FileUtils::remove(path, true);
                continue;
            }
            if (preparation == Preparation::TooLarge) {
                queued.file.reset();
                FileUtils::rename(path, path + ".problem", false);
                continue;
            }
            // A file that cannot be read is not offered: offering it would leave client
            // and server each waiting for the other. It stays queued.
            if (preparation == Preparation::Unreadable)
                continue;

            session.SendType(offerType);
            if (session.ReceiveType() != "FL_GO_ON_____")
                break;
            bool sent = false;
            try {
                sent = session.SendFile(queued);
            } catch (Exception& e) {
                // The exchange of this file broke off: the connection is out of step, and
                // waiting for its acknowledgement would leave client and server each
                // waiting for the other. The file is set aside and the session ends.
                queued.file.reset();
                FileUtils::rename(path, path + ".problem", false);
                e.addTrace(__FILE__, __LINE__);
                throw;
            } catch (...) {
                queued.file.reset();
                FileUtils::rename(path, path + ".problem", false);
                throw;
            }
            queued.file.reset();
            session.ExpectAcknowledgement(path);
            if (sent && deleteAfterSending)
                FileUtils::remove(path, true);
        }
        session.SendType("FL_CL_LG_EREQ");
        session.ExpectType("FL_CL_LG_EACK");
        session.SendType("FL_TR_END_REQ");
        session.ExpectType("FL_TR_END_ACK");
        return TRANSFER_DONE;
    } catch (const ProtocolException&) {
        return TRANSFER_NETWORK;
    } catch (...) {
        return TRANSFER_UNKNOWN;
    }
}

} // namespace Zarvel
