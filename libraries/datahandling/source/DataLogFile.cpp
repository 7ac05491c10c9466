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

// A data file is read only when its name is a regular file itself: never through a
// symbolic link, and never a pipe or device (which could block the reader for good).
bool isRegularFile(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Files above this size are read through a buffer of this size instead of the stream's
// small default one: a data log is read whole, twice on opening (signature and data).
const std::size_t largeReadBuffer = std::size_t(1) << 18;

// The plain file opened for reading without following a link at its name and without
// waiting on a pipe; null unless it is a regular file. `size` is its size.
std::FILE* openRegularFile(const std::string& path, off_t& size) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return nullptr;
    struct stat info;
    const int flags = fcntl(descriptor, F_GETFL);
    std::FILE* stream = nullptr;
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && flags != -1 &&
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0)
        stream = fdopen(descriptor, "rb");
    if (stream == nullptr)
        ::close(descriptor);
    else
        size = info.st_size;
    return stream;
}

} // namespace

bool DataLogFile::openRead() {
    if (isOpen())
        return false;
    if (File::kindFromName(path_) == File::kindGzip)
        return isRegularFile(path_) && openFile(&File::openRead);
    off_t size = 0;
    reader_ = openRegularFile(path_, size);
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

bool DataLogFile::openWrite() {
    return openFile(&File::openWrite);
}

bool DataLogFile::openAppend() {
    return openFile(&File::openAppend);
}

bool DataLogFile::openFile(bool (File::*open)()) {
    if (isOpen())
        return false;
    file_.reset(new (std::nothrow) File(path_));
    if (file_ && ((*file_).*open)())
        return true;
    file_.reset();
    return false;
}

bool DataLogFile::close() {
    bool closed = false;
    if (reader_ != nullptr) {
        closed = std::fclose(reader_) == 0;
        reader_ = nullptr;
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
    return file_ && file_->isWritable();
}

bool DataLogFile::atEnd() {
    if (reader_ != nullptr) {
        int next = getc_unlocked(reader_);
        if (next == EOF)
            return !std::ferror(reader_);
        ungetc(next, reader_);
        return false;
    }
    if (!file_)
        return true;
    return file_->isReadable() && file_->isEof() && !file_->isError();
}

bool DataLogFile::hasError() const {
    if (reader_ != nullptr)
        return std::ferror(reader_) != 0;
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
    return file_ ? file_->tell() : 0;
}

bool DataLogFile::writeString(const std::string& text) {
    return isWritable() && file_->writeString(text);
}

bool DataLogFile::writeChar(char ch) {
    return isWritable() && file_->writeChar(ch);
}

bool DataLogFile::flush() {
    return isWritable() && file_->flush();
}

} // namespace ZarvelCorelib
