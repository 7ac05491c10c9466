#include "BasicFile.h"

#include "RegularFile.h"

#include <algorithm>

namespace Zarvel {
namespace {

using ZarvelPlatform::SeekFrom;

constexpr std::int64_t kLinePiece = 4096;

OpenMode openMode(int mode) {
    switch (mode) {
    case BasicFile::MODE_READ:
        return OpenMode::Read;
    case BasicFile::MODE_WRITE:
        return OpenMode::Write;
    case BasicFile::MODE_APPEND:
        return OpenMode::Append;
    case BasicFile::MODE_READ_WRITE:
        return OpenMode::ReadWrite;
    case BasicFile::MODE_READ_WRITE_TRUNCATE:
        return OpenMode::ReadWriteTruncate;
    default:
        return OpenMode::ReadAppend;
    }
}

} // namespace

BasicFile::~BasicFile() {
    close();
}

bool BasicFile::fail(int error) {
    lastError_ = error;
    return false;
}

bool BasicFile::readable() const {
    return mode_ == MODE_READ || mode_ == MODE_READ_WRITE || mode_ == MODE_READ_WRITE_TRUNCATE;
}

bool BasicFile::writable() const {
    return mode_ >= MODE_WRITE && mode_ <= MODE_READ_APPEND;
}

std::int64_t BasicFile::streamPosition() const {
    return ZarvelPlatform::seekFile(file_, 0, SeekFrom::Current);
}

void BasicFile::restorePosition() {
    ZarvelPlatform::seekFile(file_, position_, SeekFrom::Start);
}

bool BasicFile::open(const std::string& path, int mode) {
    lastError_ = ERR_NONE;
    if (mode_ != MODE_NONE)
        return fail(ERR_ALREADY_OPEN);
    if (mode < MODE_NONE || mode > MODE_READ_APPEND)
        return fail(ERR_UNKNOWN_MODE);
    if (mode == MODE_NONE)
        return true;
    // The size comes from the open's own status check; a new descriptor stands at 0.
    std::int64_t size = 0;
    ZarvelPlatform::FileHandle file = openRegularFile(path, openMode(mode), &size);
    if (file == ZarvelPlatform::invalidFile)
        return fail(ERR_OPEN_FAILED);
    file_ = file;
    path_ = path;
    mode_ = mode;
    position_ = 0;
    size_ = size;
    endFlag_ = size_ == position_;
    lastDirection_ = mode == MODE_READ ? SIDE_READ : SIDE_WRITE;
    return true;
}

void BasicFile::close() {
    lastError_ = ERR_NONE;
    if (file_ != ZarvelPlatform::invalidFile)
        ZarvelPlatform::closeFile(file_);
    file_ = ZarvelPlatform::invalidFile;
    mode_ = MODE_NONE;
    lastDirection_ = SIDE_NONE;
    endFlag_ = true;
}

bool BasicFile::read(std::string& text, std::int64_t count) {
    text.clear();
    if (mode_ != MODE_NONE && readable() && count > 0 && !endFlag_)
        text.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, std::min(count, size_ - position_))));
    std::int64_t got = 0;
    const bool read = this->read(text.empty() ? nullptr : &text[0], count, got);
    text.resize(static_cast<std::size_t>(got));
    return read;
}

bool BasicFile::read(char* data, std::int64_t count, std::int64_t& got) {
    lastError_ = ERR_NONE;
    got = 0;
    if (mode_ == MODE_NONE)
        return fail(ERR_NOT_OPEN);
    if (!readable())
        return fail(ERR_NOT_READABLE);
    if (count <= 0)
        return true;
    if (endFlag_)
        return fail(ERR_AT_END);
    count = std::min(count, size_ - position_);
    bool atEof = false;
    while (got < count) {
        std::int64_t piece =
            ZarvelPlatform::readFile(file_, data + got, static_cast<std::size_t>(count - got));
        if (piece <= 0) {
            if (piece < 0) {
                got = 0;
                restorePosition();
                return fail(ERR_READ);
            }
            atEof = true;
            break;
        }
        got += piece;
    }
    // The descriptor stood at the position before the read.
    position_ += got;
    lastDirection_ = SIDE_READ;
    if (atEof) {
        endFlag_ = true;
        position_ = ZarvelPlatform::seekFile(file_, 0, SeekFrom::End);
    }
    if (position_ >= size_)
        endFlag_ = true;
    return true;
}

bool BasicFile::readAt(char* data, std::int64_t count, std::int64_t offset, std::int64_t& got) const {
    got = 0;
    if (mode_ == MODE_NONE || !readable())
        return false;
    while (got < count) {
        std::int64_t piece =
            ZarvelPlatform::readFileAt(file_, data + got, static_cast<std::size_t>(count - got),
                                       static_cast<std::uint64_t>(offset + got));
        if (piece < 0)
            return false;
        if (piece == 0)
            break;
        got += piece;
    }
    return true;
}

std::string BasicFile::readLine() {
    lastError_ = ERR_NONE;
    std::string line;
    if (mode_ == MODE_NONE) {
        fail(ERR_NOT_OPEN);
        return line;
    }
    if (!readable()) {
        fail(ERR_NOT_READABLE);
        return line;
    }
    if (endFlag_) {
        fail(ERR_AT_END);
        return line;
    }
    std::int64_t taken = 0;
    bool done = false;
    char buffer[kLinePiece];
    while (!done && taken < size_) {
        std::int64_t want = std::min<std::int64_t>(kLinePiece, size_ - taken);
        std::int64_t got = ZarvelPlatform::readFile(file_, buffer, static_cast<std::size_t>(want));
        if (got < 0) {
            restorePosition();
            fail(ERR_READ);
            return std::string();
        }
        if (got == 0) {
            endFlag_ = true;
            break;
        }
        std::int64_t used = 0;
        while (used < got) {
            char c = buffer[used++];
            ++taken;
            if (c == '\n') {
                done = true;
                break;
            }
            if (c != '\r')
                line += c;
            if (taken >= size_) {
                done = true;
                break;
            }
        }
        position_ += used;
        if (used < got)
            ZarvelPlatform::seekFile(file_, position_, SeekFrom::Start);
    }
    lastDirection_ = SIDE_READ;
    if (position_ >= size_)
        endFlag_ = true;
    return line;
}

bool BasicFile::write(const std::string& text) {
    lastError_ = ERR_NONE;
    if (mode_ == MODE_NONE)
        return fail(ERR_NOT_OPEN);
    if (!writable())
        return fail(ERR_NOT_WRITABLE);
    if (ZarvelPlatform::writeFile(file_, text.data(), text.size()) != text.size()) {
        restorePosition();
        return fail(ERR_WRITE);
    }
    lastDirection_ = SIDE_WRITE;
    position_ = streamPosition();
    size_ += static_cast<std::int64_t>(text.size());
    return true;
}

bool BasicFile::writeLine(const std::string& text) {
    return write(text + "\n");
}

bool BasicFile::flush() {
    lastError_ = ERR_NONE;
    if (mode_ == MODE_NONE)
        return fail(ERR_NOT_OPEN);
    if (!writable())
        return fail(ERR_NOT_WRITABLE);
    // Writes go straight to the file; there is no buffer of our own to empty.
    return true;
}

bool BasicFile::seek(std::int64_t offset, int origin, int side) {
    lastError_ = ERR_NONE;
    if (mode_ == MODE_NONE)
        return fail(ERR_NOT_OPEN);
    if (origin < ORIGIN_BEGIN || origin > ORIGIN_CURRENT)
        return fail(ERR_UNKNOWN_ORIGIN);
    if (side == SIDE_LAST)
        side = lastDirection_;
    bool moveRead = (side == SIDE_READ || side == SIDE_BOTH) && readable();
    bool moveWrite =
        (side == SIDE_WRITE || side == SIDE_BOTH) && mode_ >= MODE_WRITE && mode_ <= MODE_READ_WRITE_TRUNCATE;
    if (!moveRead && !moveWrite)
        return fail(ERR_NO_DIRECTION);
    SeekFrom from = origin == ORIGIN_END ? SeekFrom::End : SeekFrom::Start;
    if (origin == ORIGIN_CURRENT)
        offset += position_;
    std::int64_t moved = ZarvelPlatform::seekFile(file_, offset, from);
    if (moved < 0) {
        restorePosition();
        return fail(ERR_SEEK);
    }
    position_ = moved;
    lastDirection_ = moveWrite && !moveRead ? SIDE_WRITE : (side == SIDE_BOTH ? SIDE_WRITE : SIDE_READ);
    endFlag_ = position_ >= size_;
    return true;
}

std::int64_t BasicFile::tell(int side) {
    lastError_ = ERR_NONE;
    if (mode_ == MODE_NONE) {
        fail(ERR_NOT_OPEN);
        return -1;
    }
    if (side == SIDE_READ || side == SIDE_WRITE)
        return streamPosition();
    return position_;
}

bool BasicFile::eof(int side) {
    lastError_ = ERR_NONE;
    if (side == SIDE_READ && (readable() || mode_ == MODE_READ_APPEND))
        return streamPosition() >= size_;
    if (side == SIDE_WRITE && writable())
        return streamPosition() >= size_;
    return endFlag_;
}

} // namespace Zarvel
