#pragma once
// The file object of the core library: a plain file (BasicFile), or a gzip file (ZFile)
// when the file name's extension is "gz", behind one interface.

#include <cstdint>
#include <memory>
#include <string>

namespace ZarvelPlatform {
struct FileStatus;
}

namespace ZarvelCorelib {

class BasicFile;
class ZFile;

class File {
public:
    static constexpr int kindPlain = 1;
    static constexpr int kindGzip = 2;

    explicit File(const std::string& path);
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    // Closes an open file.
    virtual ~File();

    // 2 when the text after the last '.' is "gz" in any case, else 1.
    static int kindFromName(const std::string& path);
    int getKind() const { return kind_; }
    // A gzip file open for reading: the status of the file that is read, taken from the
    // descriptor it was opened with. Null for a plain file or when none is open.
    const ZarvelPlatform::FileStatus* gzipStatus() const;

    bool openRead();
    // Reading only the regular file at the name: never through a link, never a pipe or
    // device (gzip files are always opened so).
    bool openReadRegular();
    // Writing and appending always go to the regular file at the name, never through a link.
    bool openWrite();
    // False for a gzip file.
    bool openAppend();
    bool close();
    bool isReadable() const;
    bool isWritable() const;
    // No stream, the end of the data, or an error.
    bool isEof() const;
    // The file could not be read: a read error, or gzip data that is damaged or cut off.
    bool isError() const;

    bool readChar(char& ch);
    bool readLine(std::string& text, char delimiter = '\n');
    bool writeChar(char ch);
    bool writeString(const std::string& text);
    bool flush();
    bool seek(int64_t position);
    // False for a gzip file.
    bool seekBackFromEnd(int64_t offset);
    int64_t tell() const;

    std::string getPath() const;
    int64_t getLineNumber() const;

private:
    // Calls operation on whichever implementation exists; fallback without one.
    template <typename Result, typename Operation>
    Result dispatch(Operation operation, Result fallback) const;

    int kind_;
    std::unique_ptr<BasicFile> plain_;
    std::unique_ptr<ZFile> gzip_;
};

} // namespace ZarvelCorelib
