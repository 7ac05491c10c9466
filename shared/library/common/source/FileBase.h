#pragma once
// One interface over a plain file and a gzip file, with access flags, a lock file and a
// working copy for writing. Every failure throws FileException.
//
// While a file is open for writing without ACCESS_UNSAFE, the path followed by ".tmp"
// takes the new content and the path followed by ".lock" marks the lock; close()
// publishes the working copy over the path, abort() throws it away.

#include "LockFile.h"
#include "TimeSpan.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Zarvel {

class FileBase {
public:
    enum Access : std::uint16_t {
        ACCESS_READ = 0x1,
        ACCESS_WRITE = 0x2,
        ACCESS_TRUNCATE = 0x4,
        ACCESS_CREATE = 0x8,
        ACCESS_APPEND = 0x10,
        ACCESS_UNSAFE = 0x20, // write in place: no working copy
        ACCESS_NOLOCK = 0x40, // no lock file for writing
    };

    explicit FileBase(const std::string& path);
    virtual ~FileBase();
    FileBase(const FileBase&) = delete;
    FileBase& operator=(const FileBase&) = delete;

    virtual void open(int flags) = 0;
    virtual void close() = 0;
    virtual void abort() = 0;
    virtual bool read(std::string& text, std::int64_t count) = 0;
    virtual std::int64_t read(char* buffer, std::int64_t count) = 0;
    virtual bool write(const std::string& text) = 0;
    virtual std::int64_t write(const char* buffer, std::int64_t count) = 0;
    virtual std::string readLine() = 0;
    virtual void writeLine(const std::string& text) = 0;
    virtual void flush() = 0;
    // whence 0 from the start, 1 from the current position, 2 from the end.
    virtual std::int64_t seek(std::int64_t offset, int whence) = 0;
    virtual std::int64_t position();
    virtual bool atEnd();
    // Every character below 0x20 must be a tab, carriage return or line feed.
    virtual void checkText(const std::string& text);

    // The size of the file on disk by its path; 0 when it is missing.
    std::int64_t diskSize() const;
    const std::string& path() const { return path_; }
    bool isClosed() const { return closed_; }
    int access() const { return access_; }

    // Used for new objects when not 0; otherwise their lock timeout is 30 seconds.
    static TimeSpan defaultLockTimeout;

protected:
    // After a failed open: releases and forgets the lock, removes a file the lock made
    // and the working copy this open made.
    void cleanupFailedOpen();
    // When the file itself could not be opened at `working`: cleans up as above, then
    // FL_CANNOT_OPEN.
    [[noreturn]] void failOpen(const std::string& working);
    // Lock file and working copy for a write. Returns the path to open.
    std::string prepareWrite(int flags, bool alwaysWorkingPath, bool alwaysHold);
    // Releases the lock; FL_CANNOT_UNLOCK when that fails. Keeps the lock object.
    void releaseLock();
    // Moves the working copy over the path in up to 10 tries, 2 s apart.
    bool publishWorkingCopy();
    void removeWorkingCopy();
    // Removes the locked file when it did not exist before the lock.
    void removeFileMadeByLock();
    void markClosed();
    // FL_IS_CLOSED while the file is not open.
    void throwIfClosed() const;
    std::string workingCopyPath() const { return path_ + ".tmp"; }

    std::string path_;
    bool workingCopy_ = false;
    std::uint16_t access_ = 0;
    std::int64_t position_ = 0;
    bool endFlag_ = false;
    bool closed_ = true;
    std::unique_ptr<LockFile> lockFile_;
    TimeSpan lockTimeout_;
};

} // namespace Zarvel
