#include "DataLogFile.h"

#include "FileError.h"
#include "FileSystem.h"
#include "FileTools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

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
// Plain files up to this size are read whole when opened.
const std::size_t wholeFileLimit = std::size_t(1) << 16;

// The buffer of the file read whole last, kept for the next one (the files of a run are
// much alike in size): a new buffer of a file's size is costly to take from a heap that
// the many small objects of a conversion left fragmented.
struct SpareBuffer {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
};
thread_local SpareBuffer spareBuffer;

// The status of an opened file as the data log keeps it.
DataLogFile::Status statusOf(const ZarvelPlatform::FileStatus& info) {
    DataLogFile::Status status;
    status.known = info.writeTimeKnown;
    status.size = info.size;
    status.writeSeconds = info.writeSeconds;
    status.writeNanoseconds = info.writeNanoseconds;
    status.birthKnown = info.birthTimeKnown;
    status.birthSeconds = info.birthSeconds;
    status.birthNanoseconds = info.birthNanoseconds;
    status.device = info.device;
    status.inode = info.inode;
    return status;
}

// The regular file of that name opened for reading, never through a link at the name and
// never waiting on a pipe: invalidFile for anything else. One status call gives the kind,
// the size and the file times of the opened file.
ZarvelPlatform::FileHandle openForReading(const std::string& path, std::uint64_t& size,
                                          DataLogFile::Status& status) {
    ZarvelPlatform::FileStatus info;
    const ZarvelPlatform::FileHandle file = ZarvelPlatform::openForReading(path, &info);
    if (file == ZarvelPlatform::invalidFile)
        return file;
    size = info.size;
    status = statusOf(info);
    return file;
}

} // namespace

std::uint64_t DataLogFile::Status::birthTime() const {
    return known && birthKnown ? FileTools::fileTimeMilliseconds(birthSeconds, birthNanoseconds) : 0;
}

std::uint64_t DataLogFile::Status::writeTime() const {
    return known ? FileTools::fileTimeMilliseconds(writeSeconds, writeNanoseconds) : 0;
}

bool DataLogFile::isRegularFile(const std::string& path) {
    return ZarvelPlatform::pathKind(path) == ZarvelPlatform::FileKind::Regular;
}

bool DataLogFile::openRead() {
    if (isOpen())
        return false;
    status_ = Status();
    if (File::kindFromName(path_) == File::kindGzip) {
        if (!isRegularFile(path_))
            return false;
        file_.reset(new (std::nothrow) File(path_));
        if (file_ && file_->openRead()) {
            // The status of the compressed file that is read, from its own descriptor.
            if (const ZarvelPlatform::FileStatus* opened = file_->gzipStatus())
                status_ = statusOf(*opened);
            return true;
        }
        file_.reset();
        return false;
    }
    std::uint64_t size = 0;
    const ZarvelPlatform::FileHandle file = openForReading(path_, size, status_);
    if (file == ZarvelPlatform::invalidFile)
        return false;
    if (size <= wholeFileLimit) {
        readWhole(file, static_cast<std::size_t>(size));
        if (wholeFile_ != ZarvelPlatform::invalidFile)
            return true;
    }
    // A larger file is read through a stream, which waits for its data like any other.
    reader_ = ZarvelPlatform::streamOver(file, "rb");
    if (reader_ == nullptr) {
        ZarvelPlatform::closeFile(file);
        status_ = Status();
        return false;
    }
    if (size > largeReadBuffer) {
        if (!readBuffer_)
            readBuffer_.reset(new (std::nothrow) char[largeReadBuffer]);
        // Without the buffer the stream keeps its own.
        if (readBuffer_)
            setvbuf(reader_, readBuffer_.get(), _IOFBF, largeReadBuffer);
    }
    return true;
}

void DataLogFile::readWhole(ZarvelPlatform::FileHandle file, std::size_t size) {
    // One byte more than the size lets a file that grew since show it; the size read by a
    // shorter read is the end of the file.
    std::size_t capacity = size + 1;
    std::unique_ptr<char[]> data;
    if (spareBuffer.capacity >= capacity) {
        data.swap(spareBuffer.data);
        capacity = spareBuffer.capacity;
        spareBuffer.capacity = 0;
    } else {
        data.reset(new (std::nothrow) char[capacity]);
    }
    if (!data)
        return;
    std::size_t have = 0;
    bool failed = false;
    for (;;) {
        const std::int64_t got = ZarvelPlatform::readFile(file, data.get() + have, capacity - have);
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
        if (have == size)
            break;
        if (have == capacity) {
            std::unique_ptr<char[]> larger(new (std::nothrow) char[2 * capacity]);
            if (!larger) {
                failed = true;
                break;
            }
            std::memcpy(larger.get(), data.get(), have);
            data.swap(larger);
            capacity *= 2;
        }
    }
    wholeFile_ = file;
    wholeData_.swap(data);
    wholeCapacity_ = capacity;
    wholeSize_ = have;
    wholePosition_ = 0;
    wholeReadFailed_ = failed;
    wholeErrorSeen_ = false;
}

bool DataLogFile::wholeFileExhausted() {
    if (wholePosition_ < wholeSize_)
        return false;
    // Reading on from where a read failed meets the error, as a stream would.
    if (wholeReadFailed_)
        wholeErrorSeen_ = true;
    return true;
}

bool DataLogFile::wholeFile(const char*& data, std::size_t& size) const {
    if (wholeFile_ == ZarvelPlatform::invalidFile || wholeReadFailed_)
        return false;
    data = wholeData_.get();
    size = wholeSize_;
    return true;
}

bool DataLogFile::openCreate() {
    return openWriter(ZarvelPlatform::WriteMode::CreateNew);
}

bool DataLogFile::openWrite() {
    return openWriter(ZarvelPlatform::WriteMode::Truncate);
}

bool DataLogFile::openAppend() {
    return openWriter(ZarvelPlatform::WriteMode::Append);
}

bool DataLogFile::openMemory(std::size_t limit, std::function<void()> beforeCreate) {
    if (isOpen())
        return false;
    memory_.clear();
    memoryLimit_ = limit;
    beforeCreate_ = std::move(beforeCreate);
    inMemory_ = true;
    return true;
}

bool DataLogFile::moveToFile() {
    if (beforeCreate_)
        beforeCreate_();
    inMemory_ = false;
    std::string bytes;
    bytes.swap(memory_);
    return openCreate() && writer_.write(bytes.data(), bytes.size());
}

bool DataLogFile::createWith(const std::string& path, const std::string& bytes) {
    DataLogFile file(path);
    // Closed here, so that a failed close is seen.
    return file.openCreate() && file.write(bytes.data(), bytes.size()) && file.close();
}

bool DataLogFile::openWriter(ZarvelPlatform::WriteMode mode) {
    if (isOpen())
        return false;
    ZarvelPlatform::FileStatus info;
    const ZarvelPlatform::FileHandle file = ZarvelPlatform::openForWriting(path_, mode, &info);
    if (file == ZarvelPlatform::invalidFile)
        return false;
    // Written as a stream over the file writes it, in the stream's own blocks.
    writer_.attach(file, info.blockSize);
    return true;
}

bool DataLogFile::close() {
    bool closed = false;
    if (wholeFile_ != ZarvelPlatform::invalidFile) {
        closed = ZarvelPlatform::closeFile(wholeFile_);
        wholeFile_ = ZarvelPlatform::invalidFile;
        if (wholeCapacity_ > spareBuffer.capacity && wholeCapacity_ <= 2 * (wholeFileLimit + 1)) {
            spareBuffer.data.swap(wholeData_);
            spareBuffer.capacity = wholeCapacity_;
        }
        wholeData_.reset();
        wholeCapacity_ = 0;
        wholeSize_ = 0;
        wholePosition_ = 0;
    }
    if (reader_ != nullptr) {
        closed = std::fclose(reader_) == 0;
        reader_ = nullptr;
    }
    if (writer_.isOpen())
        closed = writer_.close();
    if (inMemory_) {
        inMemory_ = false;
        closed = true;
    }
    if (file_) {
        closed = file_->close();
        file_.reset();
    }
    return closed;
}

bool DataLogFile::isReadable() const {
    return wholeFile_ != ZarvelPlatform::invalidFile || reader_ != nullptr || (file_ && file_->isReadable());
}

bool DataLogFile::isWritable() const {
    return writer_.isOpen() || inMemory_;
}

bool DataLogFile::atEnd() {
    if (wholeFile_ != ZarvelPlatform::invalidFile)
        return wholeFileExhausted() && !wholeReadFailed_;
    if (reader_ != nullptr) {
        int next = getc_unlocked(reader_);
        if (next == EOF)
            return !std::ferror(reader_);
        ungetc(next, reader_);
        return false;
    }
    if (writer_.isOpen())
        return false;
    if (!file_)
        return true;
    return file_->isReadable() && file_->isEof() && !file_->isError();
}

bool DataLogFile::hasError() const {
    if (wholeFile_ != ZarvelPlatform::invalidFile)
        return wholeErrorSeen_;
    if (reader_ != nullptr)
        return std::ferror(reader_) != 0;
    if (writer_.isOpen())
        return writer_.hasError();
    return file_ && file_->isError();
}

bool DataLogFile::readLine(std::string& line) {
    line.clear();
    if (wholeFile_ != ZarvelPlatform::invalidFile) {
        if (wholeFileExhausted())
            return false;
        line.assign(wholeLine());
        return true;
    }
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
    if (wholeFile_ != ZarvelPlatform::invalidFile) {
        if (wholeFileExhausted())
            return 0;
        const std::size_t got = std::min(size, wholeSize_ - static_cast<std::size_t>(wholePosition_));
        std::memcpy(data, wholeData_.get() + wholePosition_, got);
        wholePosition_ += got;
        if (got < size && wholeReadFailed_)
            wholeErrorSeen_ = true;
        return got;
    }
    return reader_ != nullptr ? std::fread(data, 1, size, reader_) : 0;
}

bool DataLogFile::seek(std::int64_t position) {
    if (wholeFile_ != ZarvelPlatform::invalidFile) {
        if (position < 0)
            return false;
        wholePosition_ = static_cast<std::uint64_t>(position);
        return true;
    }
    if (reader_ != nullptr)
        return fseeko(reader_, position, SEEK_SET) == 0;
    return file_ && file_->seek(position);
}

std::int64_t DataLogFile::tell() const {
    if (wholeFile_ != ZarvelPlatform::invalidFile)
        return static_cast<std::int64_t>(wholePosition_);
    if (reader_ != nullptr)
        return static_cast<std::int64_t>(ftello(reader_));
    if (writer_.isOpen())
        return writer_.tell();
    if (inMemory_)
        return static_cast<std::int64_t>(memory_.size());
    return file_ ? file_->tell() : 0;
}

bool DataLogFile::writeString(const std::string& text) {
    return write(text.data(), text.size());
}

bool DataLogFile::writeChar(char ch) {
    return write(&ch, 1);
}

bool DataLogFile::flush() {
    return inMemory_ || (writer_.isOpen() && writer_.flush());
}

std::string_view DataLogFile::wholeLine() {
    const std::string_view line = lineAtPosition();
    const bool last = wholePosition_ + line.size() == wholeSize_;
    passWholeLine(line);
    // A last line cut by a read error ends at the error.
    if (last && wholeReadFailed_)
        wholeErrorSeen_ = true;
    return line;
}

} // namespace ZarvelCorelib
