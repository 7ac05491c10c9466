#pragma once
// The sending client: reads its options and configuration file, moves the finished data
// files of its log directories into the send queue and sends the queue to the
// collecting server in one transfer.

#include "FileOps.h"
#include "FilePlain.h"
#include "Wire.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Zarvel {

class Tessel {
public:
    // Results of a transfer.
    enum TransferResult {
        TRANSFER_DONE = 0,
        TRANSFER_NO_CONNECTION = 3,
        TRANSFER_NO_FILES = 4,
        TRANSFER_NETWORK = 5,
        // The transfer ran to its end, but the server refused files (their offer, hash or
        // data), which stay queued.
        TRANSFER_REFUSED = 6,
        TRANSFER_UNKNOWN = 7,
        // A stop asked for from outside (a signal) ended the transfer.
        TRANSFER_STOPPED = 8,
    };

    static constexpr int kDefaultPort = 7478;
    static constexpr const char* kInstanceName = "ZarvelTessel";
    static constexpr const char* kOfferStandard = "FL_TY_STANDAR";

    // `ioTimeoutMs` bounds each exchange of a transfer as a whole: the connection (name
    // look-up included), each message, and each sending of a file's data (which may take
    // the bound once more for every started MiB of the file).
    explicit Tessel(int ioTimeoutMs = Wire::kIoTimeoutMs);
    virtual ~Tessel();
    Tessel(const Tessel&) = delete;
    Tessel& operator=(const Tessel&) = delete;

    // Options and, where needed, the configuration file; false: do not run (the reason
    // has been printed).
    bool ParseArguments(int argc, const char* const* argv);
    // Moves the data files into the queue and sends the queue. The exit code: the
    // signal's exit code when a stop asked for from outside ended the transfer; the
    // transfer's result when it failed or the server refused files; 7 when a log
    // directory named by "-l" or the configuration file cannot be read, or a failure that
    // would leave a file unsent or send it again has been said on standard error (a
    // directory whose files cannot be renamed or removed, a file that cannot be read,
    // queued, removed or set aside, a file set aside, an entry that is no regular file);
    // else 0 (nothing to send included).
    int Run();
    void PrintUsage();
    void AddDefaultLogDir();
    // Records the signal and asks the process to quit: every wait of a transfer then ends.
    static void OnSignal(int signal);
    static bool StopRequested();
    static bool InitSockets();

    std::vector<FileOps::DirectoryEntry> ListDirectory(const std::string& directory,
                                                       const std::string& pattern);
    void RenameDataFiles();
    // The transfer's result; says on standard error how many files stay queued when the
    // server refused files.
    int SendCollectedFiles();

    int TransferSession(const std::vector<std::string>& paths, const std::string& offerType,
                        bool deleteAfterSending, const std::string& server, int port);
    int ConnectSocket(const std::string& server, int port);
    bool ConnectToServer(const std::string& server, int port);

    void SendInteger(std::uint32_t value);
    std::uint32_t ReceiveInteger();
    void SendType(const std::string& type);
    std::string ReceiveType();
    void ExpectType(const std::string& expected);
    void SendString(const std::string& text);
    std::string ReceiveString();
    // The length as a protocol integer followed by the bytes, in one send, all within
    // `boundMs` (or the deadline of an exchange already under way).
    void SendSized(const char* data, std::size_t size, std::int64_t boundMs);

    const std::string& server() const { return server_; }
    int port() const { return port_; }
    const std::set<std::string>& logDirectories() const { return logDirectories_; }

    // A queued file opened for sending: the size and content hash come from the open
    // file, so what is announced is what is sent.
    struct QueuedFile {
        std::string path;
        std::unique_ptr<FilePlain> file;
        std::int64_t size = 0;
        std::uint64_t hash = 0;
        // The whole content of a small file, read once for hashing and sending.
        std::string bytes;
        // SendFile has moved the file out of the queue.
        bool setAside = false;
        // SendFile could not move it out of the queue, and has said so.
        bool setAsideFailed = false;
    };
    enum class Preparation { Ready, Empty, TooLarge, Unreadable };
    static Preparation PrepareFile(const std::string& path, QueuedFile& queued);
    // The hash offer and the data exchange of one accepted file; true only when the
    // server answered "OK" to the data.
    bool SendFile(QueuedFile& queued);
    // The server's "FL_ACKNOWLEDZ" after the file of `path`; any other type throws PR_TYPE.
    void ExpectAcknowledgement(const std::string& path);

private:
    // The deadline of the exchange under way, made by its outermost step and shared by
    // every wait within it.
    class Exchange;
    // Renames a file that is not to be offered again to its path followed by `suffix`
    // (never over an existing file), names it on standard output and says on standard
    // error why (`reason`); false when it cannot be moved and stays queued, which
    // standard error says with the system's reason.
    static bool setAside(const std::string& path, const char* suffix, const std::string& reason);
    // A log directory's regular files and directories matching `pattern`; every other
    // entry that matches (a symbolic link, a FIFO, ...) is said with what it is and fails
    // the run. A directory named by "-l" or the configuration file that cannot be read is
    // named on standard error with the reason, once, and counts as unreadable; false for
    // any directory that cannot be read.
    bool listLogDirectory(const std::string& directory, const std::string& pattern,
                          std::vector<FileOps::DirectoryEntry>& entries);
    void addNamedLogDir(const std::string& path);
    // Says a failure on standard error ("tessel: " and the line) and fails the run.
    void reportFailure(const std::string& line);
    // Says an entry named like a data or queued file that is no regular file, with what
    // it is (`what`, "" for one that has gone, which is not said); it is never followed,
    // opened or sent, and fails the run.
    void reportNotRegular(const std::string& path, const std::string& what);
    // Whether the file at the path can be read; one that cannot is said on standard
    // error with the reason and what becomes of it, one that has gone is not.
    bool readableOrSaid(const std::string& path, const char* consequence);
    // Removes a file that is to leave the queue (sent, or empty); false when it cannot be
    // removed, which standard error says with the reason and what follows from it.
    bool removeOrSay(const std::string& path, const char* consequence);
    // The bound of sending a file's data of `size` bytes.
    std::int64_t dataBoundMs(std::int64_t size) const;

    std::string normaliseLogDir(const std::string& path) const;
    bool readConfiguration(const std::string& configPath);

    std::string server_;
    int port_ = kDefaultPort;
    Wire::Connection connection_;
    Wire::Receiver receiver_;
    std::string logDirectory_;
    std::set<std::string> logDirectories_;
    // The directories named by "-l" or the configuration file (not the default one).
    std::set<std::string> namedLogDirectories_;
    std::set<std::string> unreadableLogDirectories_;
    // Log directories whose files cannot be renamed or removed: none of their files is
    // queued or offered.
    std::set<std::string> unchangeableLogDirectories_;
    // A port was given with "-p" (which a configuration file's port replaces).
    bool portGiven_ = false;
    // A failure has been said on standard error: the run ends with 7 at least.
    bool failed_ = false;
    // After a transfer that ended with TRANSFER_REFUSED: its files that stay queued.
    std::size_t stillQueued_ = 0;
    int ioTimeoutMs_;
    std::optional<Wire::Deadline> deadline_;
};

// The content hash: h = h * 37 + b over the stored bytes, each byte read as a signed
// 8-bit number, modulo 2^64. Reads `size` bytes from the start of the open file and
// goes back to the start; false when the bytes cannot be read.
bool contentHash(FilePlain& file, std::int64_t size, std::uint64_t& hash);
bool contentHash(const std::string& path, std::uint64_t& hash);

} // namespace Zarvel
