/*
 * Runs a file's reads and writes through one BasicFile stream, while the base class holds the
 * path, the access flags and the working copy. open() turns the access flags into a stream mode
 * and, for writing, opens the path that prepareWrite() returns. From then on the calls work on the
 * stream, and failures surface as FileException. close() publishes what was written and abort()
 * discards it, so the caller's choice between them decides the outcome.
 */
#include "FilePlain.h"

#include "FileException.h"
#include "FileUtils.h"

namespace Zarvel {

FilePlain::FilePlain(const std::string& path) : FileBase(path) {}

// Destroying an open file goes through close() and so publishes the working copy. A caller that
// wants to drop its changes has to call abort() first.
FilePlain::~FilePlain() {
    try {
        close();
    } catch (const Exception&) {
        // A destructor must not throw; the error has nobody left to tell.
    }
}

// The line number comes from the caller so that the exception points at the write that failed and
// not at this helper.
void FilePlain::throwWriteError(int line) const {
    throw FileException(FileException::FL_WRITE,
                        path_ + " - BFile error: " + std::to_string(stream_.lastError()) +
                            " - Access: " + std::to_string(stream_.mode()),
                        __FILE__, line);
}

void FilePlain::open(int flags) {
    if (!closed_)
        ZARVEL_THROW(FileException, FileException::FL_IS_OPEN, path_);
    const bool reading = flags & ACCESS_READ;
    const bool writing = flags & ACCESS_WRITE;
    // Truncate, create and append make sense only with write access, and truncate and append
    // exclude each other. Flags with neither read nor write pass this test and are refused by the
    // last branch below.
    if ((reading && !writing && (flags & (ACCESS_TRUNCATE | ACCESS_CREATE | ACCESS_APPEND))) ||
        ((flags & ACCESS_TRUNCATE) && (flags & ACCESS_APPEND)))
        ZARVEL_THROW(FileException, FileException::FL_ACCESS_COMB, path_);
    int mode;
    // Read, write and truncate together give MODE_READ_WRITE_TRUNCATE. For writing alone,
    // MODE_WRITE is chosen with or without ACCESS_TRUNCATE.
    if (reading && writing)
        mode = (flags & ACCESS_APPEND)     ? BasicFile::MODE_READ_APPEND
               : (flags & ACCESS_TRUNCATE) ? BasicFile::MODE_READ_WRITE_TRUNCATE
                                           : BasicFile::MODE_READ_WRITE;
    else if (reading)
        mode = BasicFile::MODE_READ;
    else if (writing)
        mode = (flags & ACCESS_APPEND) ? BasicFile::MODE_APPEND : BasicFile::MODE_WRITE;
    else
        ZARVEL_THROW(FileException, FileException::FL_ACCESS_COMB, path_);

    // The stream may get another path than path_ when writing, which is why failOpen() below is
    // given this one.
    std::string working = writing ? prepareWrite(flags, false, false) : path_;
    if (!stream_.open(working, mode)) {
        // A file to read that is not there is told apart from one that cannot be opened
        // only once the open has failed: a file that opens needs no check of its own.
        if (reading && !writing && !FileUtils::exists(path_))
            ZARVEL_THROW(FileException, FileException::FL_EXISTS_NOT, path_ + "-->File does not exist.");
        failOpen(working);
    }
    // Set only after the stream is open, so that an exception from the checks above leaves the
    // object closed.
    closed_ = false;
    access_ = static_cast<std::uint16_t>(flags);
    position_ = 0;
    if (flags & ACCESS_APPEND) {
        // Appended writes land at the end in any case; a mode whose position cannot
        // be moved keeps it at 0.
        stream_.seek(0, BasicFile::ORIGIN_END, BasicFile::SIDE_LAST);
        position_ = stream_.tell(BasicFile::SIDE_LAST);
    }
}

// The stream is closed before the working copy is published, so publishing starts only after the
// stream has finished with the file. markClosed() also comes first, so a failed publish throws
// with that step already done. A second call on a closed file does nothing.
void FilePlain::close() {
    if (closed_)
        return;
    stream_.close();
    releaseLock();
    markClosed();
    if (!publishWorkingCopy())
        ZARVEL_THROW(FileException, FileException::FL_RENAME, "Failed to update the file \"" + path_ + "\"");
}

// Takes the same steps as close() up to publishing, then removes the working copy instead, along
// with a file that only the lock had created.
void FilePlain::abort() {
    if (closed_)
        return;
    stream_.close();
    releaseLock();
    removeFileMadeByLock();
    markClosed();
    removeWorkingCopy();
}

// The end of the file is an FL_EOF exception, not a count of 0, so loops should ask atEnd() first.
// The result may be less than `count`, and position_ moves by what was really read.
std::int64_t FilePlain::read(char* buffer, std::int64_t count) {
    throwIfClosed();
    if (!(access_ & ACCESS_READ))
        ZARVEL_THROW(FileException, FileException::FL_READ, path_);
    if (atEnd())
        ZARVEL_THROW(FileException, FileException::FL_EOF, path_);
    std::int64_t got = 0;
    if (!stream_.read(buffer, count, got))
        ZARVEL_THROW(FileException, FileException::FL_READ, path_);
    position_ += got;
    return got;
}

// A closed file, missing read access and a failed read all give the same FL_READ here, whereas the
// reading call above tells them apart.
std::int64_t FilePlain::readAt(char* buffer, std::int64_t count, std::int64_t offset) const {
    std::int64_t got = 0;
    if (closed_ || !(access_ & ACCESS_READ) || !stream_.readAt(buffer, count, offset, got))
        ZARVEL_THROW(FileException, FileException::FL_READ, path_);
    return got;
}

// A short read is no error: the text holds what was there and the result is false.
bool FilePlain::read(std::string& text, std::int64_t count) {
    if (!stream_.read(text, count))
        ZARVEL_THROW(FileException, FileException::FL_READ, path_);
    return static_cast<std::int64_t>(text.size()) == count;
}

// `count` must not be negative, since the cast would turn it into a huge size. The bytes are
// copied with their length, so zero bytes are written too.
std::int64_t FilePlain::write(const char* buffer, std::int64_t count) {
    throwIfClosed();
    if (!(access_ & ACCESS_WRITE))
        ZARVEL_THROW(FileException, FileException::FL_CANNOT_WRITE, path_);
    if (!stream_.write(std::string(buffer, static_cast<std::size_t>(count))))
        throwWriteError(__LINE__);
    position_ += count;
    return count;
}

bool FilePlain::write(const std::string& text) {
    if (!stream_.write(text))
        throwWriteError(__LINE__);
    return true;
}

std::string FilePlain::readLine() {
    throwIfClosed();
    if (!(access_ & ACCESS_READ))
        ZARVEL_THROW(FileException, FileException::FL_CANNOT_READ, path_);
    if (atEnd())
        ZARVEL_THROW(FileException, FileException::FL_EOF, path_);
    // An empty line is a valid result, so failure is recognised by the stream's error and not by
    // the returned text.
    std::string line = stream_.readLine();
    if (stream_.lastError() != BasicFile::ERR_NONE)
        ZARVEL_THROW(FileException, FileException::FL_READ, path_);
    return line;
}

void FilePlain::writeLine(const std::string& text) {
    if (!stream_.writeLine(text))
        throwWriteError(__LINE__);
}

void FilePlain::flush() {
    throwIfClosed();
    if (!(access_ & ACCESS_WRITE))
        ZARVEL_THROW(FileException, FileException::FL_CANNOT_WRITE, path_);
    if (!stream_.flush())
        ZARVEL_THROW(FileException, FileException::FL_FLUSH, path_);
}

std::int64_t FilePlain::seek(std::int64_t offset, int whence) {
    throwIfClosed();
    static const int origins[] = {BasicFile::ORIGIN_BEGIN, BasicFile::ORIGIN_CURRENT, BasicFile::ORIGIN_END};
    // The range test must stand before the array access, because `whence` is the index: 0 begin, 1
    // current, 2 end.
    if (whence < 0 || whence > 2 || !stream_.seek(offset, origins[whence], BasicFile::SIDE_LAST))
        ZARVEL_THROW(FileException, FileException::FL_POSITION, path_);
    position_ = stream_.tell(BasicFile::SIDE_LAST);
    return position_;
}

// Asks the stream instead of returning position_, which the text and line calls do not advance.
std::int64_t FilePlain::position() {
    return stream_.tell(BasicFile::SIDE_LAST);
}

bool FilePlain::atEnd() {
    return stream_.eof(BasicFile::SIDE_LAST);
}

} // namespace Zarvel
