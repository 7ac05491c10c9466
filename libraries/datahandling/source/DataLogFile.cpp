#include "DataLogFile.h"

#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZarvelCorelib {

DataLogFile::DataLogFile(const std::string& path) : path_(path) {}

DataLogFile::~DataLogFile() {
    close();
    std::free(lineBuffer_);
}

namespace {

// Files above this size are read through a buffer of this size instead of the stream's
// small default one: a data log is read whole, twice on opening (signature and data).
const std::size_t largeReadBuffer = std::size_t(1) << 18;

// A stream on the regular file of that name, opened with `flags` (open(2) flags; O_TRUNC
// is applied only once the file is known to be regular) in the stdio `mode`. Never
// through a link at the name, and never waiting on a pipe: null for anything but a regular
// file. `size` is the size of the opened file.
std::FILE* openRegularFile(const std::string& path, int flags, const char* mode, off_t& size) {
    const int descriptor =
        ::open(path.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (descriptor < 0)
        return nullptr;
    struct stat info;
    const int status = fcntl(descriptor, F_GETFL);
    std::FILE* stream = nullptr;
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && status != -1 &&
        fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) == 0 &&
        ((flags & O_TRUNC) == 0 || ftruncate(descriptor, 0) == 0))
        stream = fdopen(descriptor, mode);
    if (stream == nullptr)
        ::close(descriptor);
    else
        size = info.st_size;
    return stream;
}

} // namespace

bool DataLogFile::isRegularFile(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DataLogFile::openRead() {
    if (isOpen())
        return false;
    if (File::kindFromName(path_) == File::kindGzip) {
        if (!isRegularFile(path_))
            return false;
        file_.reset(new (std::nothrow) File(path_));
        if (file_ && file_->openRead())
            return true;
        file_.reset();
        return false;
    }
    off_t size = 0;
    reader_ = openRegularFile(path_, O_RDONLY, "rb", size);
    if (reader_ == nullptr)
        return false;
    if (static_cast<std::uint64_t>(size) > largeReadBuffer) {
        if (!readBuffer_)
            readBuffer_.reset(new (std::nothrow) char[largeReadBuffer]);
        // Without the buffer the stream keeps its own.
        if (readBuffer_)
            setvbuf(reader_, readBuffer_.get(), _IOFBF, largeReadBuffer);
    }
    return true;
}

bool DataLogFile::openCreate() {
    return openWriter(O_CREAT | O_EXCL);
}

bool DataLogFile::openWrite() {
    return openWriter(O_CREAT | O_TRUNC);
}

bool DataLogFile::openAppend() {
    return openWriter(O_CREAT | O_APPEND);
}

bool DataLogFile::openWriter(int flags) {
    if (isOpen())
        return false;
    off_t size = 0;
    writer_ = openRegularFile(path_, O_WRONLY | flags, (flags & O_APPEND) != 0 ? "ab" : "wb", size);
    return writer_ != nullptr;
}

bool DataLogFile::close() {
    bool closed = false;
    if (reader_ != nullptr) {
        closed = std::fclose(reader_) == 0;
        reader_ = nullptr;
    }
    if (writer_ != nullptr) {
        closed = std::fclose(writer_) == 0;
        writer_ = nullptr;
    }
    if (file_) {
        closed = file_->close();
        file_.reset();
    }
    return closed;
}

bool DataLogFile::isReadable() const {
    return reader_ != nullptr || (file_ && file_->isReadable());
}

bool DataLogFile::isWritable() const {
    return writer_ != nullptr;
}

bool DataLogFile::atEnd() {
    if (reader_ != nullptr) {
        int next = getc_unlocked(reader_);
        if (next == EOF)
            return !std::ferror(reader_);
        ungetc(next, reader_);
        return false;
    }
    if (writer_ != nullptr)
        return false;
    if (!file_)
        return true;
    return file_->isReadable() && file_->isEof() && !file_->isError();
}

bool DataLogFile::hasError() const {
    if (reader_ != nullptr)
        return std::ferror(reader_) != 0;
    if (writer_ != nullptr)
        return std::ferror(writer_) != 0;
    return file_ && file_->isError();
}

bool DataLogFile::readLine(std::string& line) {
    line.clear();
    if (reader_ != nullptr) {
        ssize_t length = getline(&lineBuffer_, &lineCapacity_, reader_);
        if (length < 0)
            return false;
        if (length > 0 && lineBuffer_[length - 1] == '\n')
            --length;
        line.assign(lineBuffer_, static_cast<std::size_t>(length));
        return true;
    }
    if (!file_ || !file_->isReadable() || !file_->readLine(line))
        return false;
    // A gzip file tells its end only once a read has run into it: an empty text read
    // there is no line.
    return !(line.empty() && file_->isEof());
}

std::size_t DataLogFile::readBlock(char* data, std::size_t size) {
    return reader_ != nullptr ? std::fread(data, 1, size, reader_) : 0;
}

bool DataLogFile::seek(std::int64_t position) {
    if (reader_ != nullptr)
        return fseeko(reader_, static_cast<off_t>(position), SEEK_SET) == 0;
    return file_ && file_->seek(position);
}

std::int64_t DataLogFile::tell() const {
    if (reader_ != nullptr)
        return static_cast<std::int64_t>(ftello(reader_));
    if (writer_ != nullptr)
        return static_cast<std::int64_t>(ftello(writer_));
    return file_ ? file_->tell() : 0;
}

bool DataLogFile::writeString(const std::string& text) {
    return write(text.data(), text.size());
}

bool DataLogFile::write(const char* data, std::size_t size) {
    return writer_ != nullptr && std::fwrite(data, 1, size, writer_) == size;
}

bool DataLogFile::writeChar(char ch) {
    return writer_ != nullptr && std::fputc(static_cast<unsigned char>(ch), writer_) != EOF;
}

bool DataLogFile::flush() {
    return writer_ != nullptr && std::fflush(writer_) == 0;
}

} // namespace ZarvelCorelib
