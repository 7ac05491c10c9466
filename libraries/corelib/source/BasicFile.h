#pragma once
// A plain file over a C FILE* stream: opened for reading, writing (truncating) or
// appending, read by character or line with a line counter, written by character or
// string, positioned and flushed. Carriage returns are dropped from reading while the
// process-wide skip flag of FileTools is set.

#include <cstdint>
#include <cstdio>
#include <string>

namespace ZarvelCorelib {

class BasicFile {
public:
    // Mode bits: open, readable, writable.
    static constexpr int modeClosed = 0;
    static constexpr int modeRead = 3;
    static constexpr int modeWrite = 5;

    BasicFile();
    explicit BasicFile(const std::string& path);
    BasicFile(const BasicFile&) = delete;
    BasicFile& operator=(const BasicFile&) = delete;
    // Closes an open stream.
    virtual ~BasicFile();

    // False while the file is open.
    bool setPath(const std::string& path);

    // False when already open; the line number is 1 after a successful open. Writing and
    // appending only to a regular file (or a new one): never through a link at the name,
    // never into a pipe or device.
    bool openRead();
    // Reading only the regular file at the name: never through a link, never a pipe or device.
    bool openReadRegular();
    bool openWrite();
    bool openAppend();
    bool openAppend(const std::string& path);
    // The stream is given up also when closing fails (the result is then false); it is
    // never closed a second time.
    bool close();

    bool readChar(char& ch);
    // Characters up to the delimiter (not stored); at the end of the file true when any
    // character was read.
    bool readLine(std::string& text, char delimiter = '\n');
    bool isEofOrError() const;
    bool isError() const;

    bool writeChar(char ch);
    bool writeString(const std::string& text);
    bool flush();
    bool seek(int64_t position);
    // Positions offset bytes before the end; false when the current position is smaller
    // than offset.
    bool seekBackFromEnd(int64_t offset);
    int64_t tell() const;
    // Size of the file at the path (not of the stream); 0 when unknown.
    int64_t size() const;

    const std::string& getPath() const { return path_; }
    std::u16string getWidePath() const;
    int64_t getLineNumber() const { return lineNumber_; }
    int getMode() const { return mode_; }

private:
    bool open(std::FILE* stream, int mode);

    std::FILE* stream_ = nullptr;
    // The wide forms of paths hold the same bytes one to a character: the path is kept
    // once, as it is opened.
    std::string path_;
    int64_t lineNumber_ = 0;
    int mode_ = modeClosed;
};

} // namespace ZarvelCorelib
