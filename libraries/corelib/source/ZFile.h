#pragma once
// A gzip file through zlib: read or written as uncompressed bytes, with a line counter
// and a count of uncompressed bytes as position. Carriage returns are kept. A damaged or
// cut-off file is an error (isError), never an end of data. Only a regular file is opened,
// never through a link at its name.

#include "FileSystem.h"

#include <cstdint>
#include <string>
#include <zlib.h>

namespace ZarvelCorelib {

class ZFile {
public:
    explicit ZFile(const std::string& path);
    ZFile(const ZFile&) = delete;
    ZFile& operator=(const ZFile&) = delete;
    // Closes an open stream.
    virtual ~ZFile();

    bool openRead();
    // The same as openRead: every open here is of the regular file at the name.
    bool openReadRegular() { return openRead(); }
    bool openWrite();
    // Always false: gzip files are not appended to.
    bool openAppend();
    // The stream is given up also when closing fails (the result is then false).
    bool close();

    bool readChar(char& ch);
    // Characters up to the delimiter (not stored), carriage returns included. True also
    // for an empty line at the end of the data; false after a read error.
    bool readLine(std::string& text, char delimiter = '\n');
    // No stream, the end of the data, or a read error.
    bool isEofOrError() const;
    // The data could not be decompressed (damaged or cut off).
    bool isError() const { return error_; }

    bool writeChar(char ch);
    bool writeString(const std::string& text);
    // Completes the gzip member written so far (later writes start a new member).
    bool flush();
    // Positions at an uncompressed offset (its low 32 bits).
    bool seek(int64_t position);
    // Always false.
    bool seekBackFromEnd(int64_t offset);
    int64_t tell() const;

    const std::string& getPath() const { return path_; }
    const std::u16string& getWidePath() const { return widePath_; }
    int64_t getLineNumber() const { return lineNumber_; }
    int getMode() const { return mode_; }
    // The status of the file opened for reading, from the descriptor that is read (kind
    // Missing when none is open for reading).
    const ZarvelPlatform::FileStatus& openedStatus() const { return openedStatus_; }

private:
    // Opens the regular file at the path for reading, or emptied (or created) for writing.
    bool open(bool writing);
    // Takes the next byte; -1 at the end of the data or on an error (which is recorded).
    int nextByte();

    gzFile stream_ = nullptr;
    std::string path_;
    std::u16string widePath_;
    int64_t lineNumber_ = 0;
    uint64_t position_ = 0;
    int mode_ = 0;
    bool error_ = false;
    ZarvelPlatform::FileStatus openedStatus_;
};

} // namespace ZarvelCorelib
