#pragma once
// The file under a data log, opened either for reading or for writing.
//
// A data log is bytes split only at line feeds: a carriage return is part of its line and
// of the signature. Plain files are therefore read here byte for byte (the core library's
// plain-file reading drops carriage returns); gzip files are read through File. Writing is
// always plain (a data log is written under its working name) and only ever into a
// regular file of that very name: never through a symbolic link, never into a pipe or
// device.
//
// A small plain file is read whole when it is opened (one status call and one read) and
// then handed out from memory; larger ones are read through a stream.

#include "File.h"
#include "StreamWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ZarvelCorelib {

class DataLogFile {
public:
    explicit DataLogFile(const std::string& path);
    ~DataLogFile();
    DataLogFile(const DataLogFile&) = delete;
    DataLogFile& operator=(const DataLogFile&) = delete;

    const std::string& getPath() const { return path_; }

    // The status of a plain file open for reading, taken when it was opened: its size, its
    // birth time (when the file system records one) and its last write time.
    struct Status {
        bool known = false;
        std::uint64_t size = 0;
        bool birthKnown = false;
        std::int64_t birthSeconds = 0;
        std::int64_t birthNanoseconds = 0;
        std::int64_t writeSeconds = 0;
        std::int64_t writeNanoseconds = 0;
        // The file on its device: a file at the name later that is another file differs.
        std::uint64_t device = 0;
        std::uint64_t inode = 0;

        // The times as DateTime milliseconds, as FileTools::getCreationTime and
        // getLastWriteTime give them: 0 when unknown.
        std::uint64_t birthTime() const;
        std::uint64_t writeTime() const;
    };
    const Status& status() const { return status_; }

    // Each open is refused while the file is open, and each opens only a regular file
    // named directly (no symbolic link, pipe or device). openCreate makes a new file and
    // fails when anything holds the name; openWrite truncates or creates; openAppend
    // creates or positions every write at the end.
    bool openRead();
    bool openCreate();
    bool openWrite();
    bool openAppend();
    // Writing into memory instead of a file: nothing is created; the bytes written are kept
    // until takeBytes (a data log made first and created later, see DataLog::keepHeldFiles).
    // Once they are more than limit, beforeCreate is called (what it throws leaves the
    // write), the file is created as openCreate does, and they and all later bytes go to it.
    bool openMemory(std::size_t limit, std::function<void()> beforeCreate);
    bool isInMemory() const { return inMemory_; }
    // The bytes of a file written into memory, taken out of it.
    std::string takeBytes() { return std::move(memory_); }
    // Creates the regular file at the path (never over anything, never through a link) and
    // writes the bytes into it; false, with the system's error, when a step failed.
    static bool createWith(const std::string& path, const std::string& bytes);

    // The name is a regular file itself, not a link, pipe or device.
    static bool isRegularFile(const std::string& path);
    // False when buffered data could not be written or the file was not open; the file
    // is closed either way.
    bool close();

    bool isOpen() const { return isReadable() || isWritable(); }
    bool isReadable() const;
    bool isWritable() const;

    // The data of a file open for reading are exhausted (or no file is open). False after
    // a read error and for a file open for writing: the next read reports either.
    bool atEnd();
    bool hasError() const;
    // The bytes up to the next line feed (not stored), carriage returns included. False
    // when nothing could be read (the end of the data, or an error).
    bool readLine(std::string& line);
    // A plain file open for reading is read as it is stored: readBlock gives its next bytes
    // (fewer than size, or 0, at the end or on an error).
    bool readsStoredBytes() const { return reader_ != nullptr || wholeFile_ != ZarvelPlatform::invalidFile; }
    std::size_t readBlock(char* data, std::size_t size);
    // The bytes of a file that was read whole without an error, in data and size; false
    // for any other file (those are read with readBlock or readLine).
    bool wholeFile(const char*& data, std::size_t& size) const;
    // For such a file: as readLine, with the line as a view into its bytes; false at the end
    // of the data.
    // Inline: a data log's lines are read through them one by one.
    bool takeWholeLine(std::string_view& line) {
        if (!peekWholeLine(line))
            return false;
        passWholeLine(line);
        return true;
    }
    // The same line without moving on, and moving on past a line so given.
    bool peekWholeLine(std::string_view& line) const {
        if (wholeFile_ == ZarvelPlatform::invalidFile || wholeReadFailed_ || wholePosition_ >= wholeSize_)
            return false;
        line = lineAtPosition();
        return true;
    }
    void passWholeLine(std::string_view line) {
        wholePosition_ += line.size();
        // Its line feed, unless it is a last line without one.
        if (wholePosition_ < wholeSize_)
            ++wholePosition_;
    }
    bool seek(std::int64_t position);
    std::int64_t tell() const;

    bool writeString(const std::string& text);
    // As fwrite to the file open for writing, with its buffering (a data log is written by
    // one thread, for every line: without the stream's locking and general cases).
    bool write(const char* data, std::size_t size) {
        if (inMemory_) {
            memory_.append(data, size);
            return memory_.size() <= memoryLimit_ || moveToFile();
        }
        return writer_.isOpen() && writer_.write(data, size);
    }
    bool writeChar(char ch);
    bool flush();

private:
    // Opens the plain writer in that mode; false when the name is no regular file.
    bool openWriter(ZarvelPlatform::WriteMode mode);
    // Reads the whole open file into memory (size is its size as opened).
    void readWhole(ZarvelPlatform::FileHandle file, std::size_t size);
    // The next byte of a whole file: the end of the data, or a read error, reached.
    bool wholeFileExhausted();
    // The next line of a whole file (one is left), without its line feed.
    std::string_view wholeLine();
    // The line at the position of a whole file (one is left), without its line feed.
    std::string_view lineAtPosition() const {
        const char* start = wholeData_.get() + wholePosition_;
        const std::size_t rest = wholeSize_ - static_cast<std::size_t>(wholePosition_);
        const char* end = static_cast<const char*>(std::memchr(start, '\n', rest));
        return std::string_view(start, end != nullptr ? static_cast<std::size_t>(end - start) : rest);
    }

    std::string path_;
    // Reading gzip files.
    std::unique_ptr<File> file_;
    // Reading plain files: small ones whole (descriptor, buffer and its size, how many bytes
    // were read, the position, and whether reading stopped on an error), larger ones by a
    // stream.
    ZarvelPlatform::FileHandle wholeFile_ = ZarvelPlatform::invalidFile;
    std::unique_ptr<char[]> wholeData_;
    std::size_t wholeCapacity_ = 0;
    std::size_t wholeSize_ = 0;
    std::uint64_t wholePosition_ = 0;
    bool wholeReadFailed_ = false;
    bool wholeErrorSeen_ = false;
    std::FILE* reader_ = nullptr;
    Status status_;
    // Writing.
    ZarvelPlatform::StreamWriter writer_;
    // Writing into memory (openMemory), up to the limit.
    bool inMemory_ = false;
    std::string memory_;
    std::size_t memoryLimit_ = 0;
    std::function<void()> beforeCreate_;
    // The bytes in memory over the limit: they go to the file, created now; false when that
    // failed.
    bool moveToFile();
    // The buffer of a large file's reader; it outlives the stream.
    std::unique_ptr<char[]> readBuffer_;
    char* lineBuffer_ = nullptr;
    std::size_t lineCapacity_ = 0;
};

} // namespace ZarvelCorelib
