#pragma once
// A plain file on the stream file.

#include "BasicFile.h"
#include "FileBase.h"

namespace Zarvel {

class FilePlain : public FileBase {
public:
    explicit FilePlain(const std::string& path);
    ~FilePlain() override;

    void open(int flags) override;
    void close() override;
    void abort() override;
    bool read(std::string& text, std::int64_t count) override;
    std::int64_t read(char* buffer, std::int64_t count) override;
    // Up to `count` bytes from `offset` (fewer at the end of the file) without moving the
    // position; threads may read so at the same time. FL_READ when reading fails.
    std::int64_t readAt(char* buffer, std::int64_t count, std::int64_t offset) const;
    bool write(const std::string& text) override;
    std::int64_t write(const char* buffer, std::int64_t count) override;
    std::string readLine() override;
    void writeLine(const std::string& text) override;
    void flush() override;
    std::int64_t seek(std::int64_t offset, int whence) override;
    std::int64_t position() override;
    bool atEnd() override;

    // The size of the open file as found when it was opened (raised by writes): the
    // bytes that reading it to its end gives, whatever happens to the path meanwhile.
    std::int64_t openSize() const { return stream_.size(); }
    // The open file can be neither removed nor renamed, whatever the rights.
    bool lockedAgainstChange() const { return stream_.lockedAgainstChange(); }

private:
    [[noreturn]] void throwWriteError(int line) const;

    BasicFile stream_;
};

} // namespace Zarvel
