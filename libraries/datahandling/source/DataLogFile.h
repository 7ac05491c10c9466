#pragma once
// The file under a data log, opened either for reading or for writing.
//
// A data log is bytes split only at line feeds: a carriage return is part of its line and
// of the signature. Plain files are therefore read here byte for byte (the core library's
// plain-file reading drops carriage returns); gzip files and all writing go through File.

#include "File.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace ZarvelCorelib {

class DataLogFile {
public:
    explicit DataLogFile(const std::string& path);
    ~DataLogFile();
    DataLogFile(const DataLogFile&) = delete;
    DataLogFile& operator=(const DataLogFile&) = delete;

    const std::string& getPath() const { return path_; }

    // Each open is refused while the file is open. openRead opens only a regular file
    // named directly (no symbolic link, pipe or device); openWrite truncates or creates;
    // openAppend creates or positions every write at the end (not for gzip files).
    bool openRead();
    bool openWrite();
    bool openAppend();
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
    bool readsStoredBytes() const { return reader_ != nullptr; }
    std::size_t readBlock(char* data, std::size_t size);
    bool seek(std::int64_t position);
    std::int64_t tell() const;

    bool writeString(const std::string& text);
    bool writeChar(char ch);
    bool flush();

private:
    // Creates the File and opens it with `open`; no File remains when that fails.
    bool openFile(bool (File::*open)());

    std::string path_;
    // Writing, and reading gzip files.
    std::unique_ptr<File> file_;
    // Reading plain files.
    std::FILE* reader_ = nullptr;
    // The buffer of a large file's reader; it outlives the stream.
    std::unique_ptr<char[]> readBuffer_;
    char* lineBuffer_ = nullptr;
    std::size_t lineCapacity_ = 0;
};

} // namespace ZarvelCorelib
