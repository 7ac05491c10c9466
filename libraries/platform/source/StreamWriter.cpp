#include "StreamWriter.h"

#include <cstdio>
#include <new>

namespace ZarvelPlatform {

void StreamWriter::attach(FileHandle file, long blockSize) {
    close();
    file_ = file;
    // The C library's stream takes BUFSIZ bytes, or the file's block size when smaller; it
    // makes the buffer at the first write.
    blockSize_ = blockSize > 0 && blockSize < BUFSIZ ? static_cast<std::size_t>(blockSize) : BUFSIZ;
    error_ = false;
}

bool StreamWriter::writeOverflowing(const char* data, std::size_t size) {
    if (size == 0)
        return true;
    if (file_ == invalidFile)
        return false;
    // What fits fills the buffer, which is then written; whole blocks of the rest go to
    // the file directly and the remainder into the buffer.
    const std::size_t room = capacity_ - used_;
    if (room > 0) {
        std::memcpy(buffer_.get() + used_, data, room);
        used_ += room;
        data += room;
        size -= room;
    }
    if (!buffer_) {
        buffer_.reset(new (std::nothrow) char[blockSize_]);
        if (!buffer_) {
            error_ = true;
            return false;
        }
        capacity_ = blockSize_;
    }
    if (!writeBuffer())
        return false;
    const std::size_t direct = size - (capacity_ >= 128 ? size % capacity_ : 0);
    if (direct != 0 && writeThrough(data, direct) < direct)
        return false;
    std::memcpy(buffer_.get(), data + direct, size - direct);
    used_ = size - direct;
    return true;
}

bool StreamWriter::writeBuffer() {
    const std::size_t size = used_;
    used_ = 0;
    return size == 0 || writeThrough(buffer_.get(), size) == size;
}

std::size_t StreamWriter::writeThrough(const char* data, std::size_t size) {
    const std::size_t written = writeFile(file_, data, size);
    if (written < size)
        error_ = true;
    return written;
}

bool StreamWriter::flush() {
    return file_ != invalidFile && writeBuffer();
}

bool StreamWriter::close() {
    if (file_ == invalidFile)
        return true;
    const bool written = writeBuffer();
    const bool closed = closeFile(file_);
    file_ = invalidFile;
    buffer_.reset();
    capacity_ = 0;
    return written && closed;
}

std::int64_t StreamWriter::tell() const {
    if (file_ == invalidFile)
        return -1;
    const std::int64_t position = seekFile(file_, 0, SeekFrom::Current);
    return position < 0 ? -1 : static_cast<std::int64_t>(position) + static_cast<std::int64_t>(used_);
}

} // namespace ZarvelPlatform
