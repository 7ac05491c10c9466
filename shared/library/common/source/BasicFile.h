#pragma once
// The library's lowest file layer: one file with six open modes, a size and position
// that it tracks itself, an end flag, and a numeric last-error code instead of
// exceptions.
//
// A file is opened without following a symbolic link in its last element and only
// when it is a regular file, so that a link or a FIFO put in place of a data file is
// refused instead of followed or waited on.

#include "FileSystem.h"

#include <cstdint>
#include <string>

namespace Zarvel {

class BasicFile {
public:
    enum Mode {
        MODE_NONE = 0,
        MODE_READ = 1,
        MODE_WRITE = 2,
        MODE_APPEND = 3,
        MODE_READ_WRITE = 4,
        MODE_READ_WRITE_TRUNCATE = 5,
        MODE_READ_APPEND = 6
    };
    enum Origin { ORIGIN_BEGIN = 0, ORIGIN_END = 1, ORIGIN_CURRENT = 2 };
    enum Side { SIDE_READ = 0, SIDE_WRITE = 1, SIDE_LAST = 2, SIDE_BOTH = 3, SIDE_NONE = 4 };
    enum Error {
        ERR_NONE = 0,
        ERR_NOT_OPEN = 1,
        ERR_ALREADY_OPEN = 2,
        ERR_UNKNOWN_MODE = 3,
        ERR_OPEN_FAILED = 4,
        ERR_UNKNOWN_ORIGIN = 5,
        ERR_NOT_READABLE = 6,
        ERR_READ = 7,
        ERR_NOT_WRITABLE = 8,
        ERR_WRITE = 9,
        ERR_AT_END = 10,
        ERR_NO_DIRECTION = 11,
        ERR_SEEK = 12,
    };

    BasicFile() = default;
    virtual ~BasicFile();
    BasicFile(const BasicFile&) = delete;
    BasicFile& operator=(const BasicFile&) = delete;

    bool open(const std::string& path, int mode);
    void close();
    // Reads up to `count` bytes into `text` (replacing it).
    bool read(std::string& text, std::int64_t count);
    // Reads up to `count` bytes into `data`; `got` tells how many.
    bool read(char* data, std::int64_t count, std::int64_t& got);
    // Reads up to `count` bytes from `offset` into `data` without moving the position; the
    // end of the file ends it early. Threads may do so at the same time.
    bool readAt(char* data, std::int64_t count, std::int64_t offset, std::int64_t& got) const;
    // One line without its line feed; carriage returns are dropped.
    std::string readLine();
    bool write(const std::string& text);
    bool writeLine(const std::string& text);
    bool flush();
    bool seek(std::int64_t offset, int origin, int side);
    std::int64_t tell(int side);
    bool eof(int side);

    int mode() const { return mode_; }
    int lastError() const { return lastError_; }
    bool isOpen() const { return mode_ != MODE_NONE; }
    const std::string& path() const { return path_; }
    // The end position found at opening, raised by each write.
    std::int64_t size() const { return size_; }
    // The open file is marked against change (immutable or append-only): its name can be
    // neither removed nor renamed.
    bool lockedAgainstChange() const { return isOpen() && ZarvelPlatform::isLockedAgainstChange(file_); }

private:
    bool readable() const;
    bool writable() const;
    bool fail(int error);
    std::int64_t streamPosition() const;
    void restorePosition();

    std::string path_;
    int mode_ = MODE_NONE;
    ZarvelPlatform::FileHandle file_ = ZarvelPlatform::invalidFile;
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
    int lastDirection_ = SIDE_NONE;
    bool endFlag_ = true;
    int lastError_ = ERR_NONE;
};

} // namespace Zarvel
