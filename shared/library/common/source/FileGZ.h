#pragma once
// A gzip file on zlib, read or written (never both at once).

#include "FileBase.h"

#include <zlib.h>

namespace Zarvel {

class FileGZ : public FileBase {
public:
    explicit FileGZ(const std::string& path);
    ~FileGZ() override;

    void open(int flags) override;
    void close() override;
    void abort() override;
    bool read(std::string& text, std::int64_t count) override;
    std::int64_t read(char* buffer, std::int64_t count) override;
    bool write(const std::string& text) override;
    std::int64_t write(const char* buffer, std::int64_t count) override;
    std::string readLine() override;
    void writeLine(const std::string& text) override;
    void flush() override {}
    // From the end (whence 2), the offset counts back from the uncompressed size.
    std::int64_t seek(std::int64_t offset, int whence) override;
    bool atEnd() override;

    // The gzip trailer's size of the uncompressed data (RFC 1952 ISIZE), read once.
    std::int64_t readUncompressedSize(const std::string& path);
    std::int64_t uncompressedSize() const { return uncompressedSize_; }

private:
    gzFile openHandle(const std::string& path, bool writing);
    void appendOriginal(const std::string& original);
    // Closes the zlib handle (FL_CANNOT_CLOSE, the file marked closed, when that fails),
    // then releases the lock.
    void closeHandleAndLock();
    std::int64_t gzSeekTo(std::int64_t offset, int whence);

    gzFile handle_ = nullptr;
    std::string lineBuffer_;
    std::int64_t uncompressedSize_ = -1;
    bool lineMode_ = false;
};

} // namespace Zarvel
