#pragma once
// Buffered writing to an open file descriptor, with the buffer and the flushes of the C
// library's stream over the same descriptor: the same writes reach the file at the same
// calls, and a failed one is reported by the same call, without the stream's per-call
// work (its locking, its vtable and its general cases).

#include "FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace ZarvelPlatform {

class StreamWriter {
public:
    StreamWriter() = default;
    ~StreamWriter() { close(); }
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    // Takes over a file open for writing; blockSize is the file's preferred block size
    // (FileStatus::blockSize), which sets the buffer size as the stream sets it.
    void attach(FileHandle file, long blockSize);
    bool isOpen() const { return file_ != invalidFile; }

    // As fwrite: false when not all the bytes were taken (a write to the file failed).
    bool write(const char* data, std::size_t size) {
        // A size of 0 (nothing to write, perhaps no buffer yet) takes the slow half.
        if (size - 1 < capacity_ - used_) {
            std::memcpy(buffer_.get() + used_, data, size);
            used_ += size;
            return true;
        }
        return writeOverflowing(data, size);
    }
    // As fflush: false when the buffered bytes could not be written.
    bool flush();
    // As fclose: writes what is buffered and closes the file; false when either failed.
    // Nothing (true) when no file is attached.
    bool close();
    // A write to the file failed (ferror).
    bool hasError() const { return error_; }
    // The position in the file, the buffered bytes included (ftello).
    std::int64_t tell() const;

private:
    // The slow half of write: the buffer is full or not yet made.
    bool writeOverflowing(const char* data, std::size_t size);
    // Writes the buffered bytes; the buffer is empty afterwards either way.
    bool writeBuffer();
    // Writes the bytes as the stream does, in as many writes as the system takes (each a
    // file step); the number written (fewer after an error).
    std::size_t writeThrough(const char* data, std::size_t size);

    FileHandle file_ = invalidFile;
    std::size_t blockSize_ = 0;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    bool error_ = false;
};

} // namespace ZarvelPlatform
