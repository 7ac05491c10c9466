/*
 * Reads and writes gzip data through zlib on top of the lock and working copy steps of FileBase.
 * open() checks the flags, prepares the path and gets the zlib handle; close() publishes what was
 * written and abort() discards the working copy. position_ and uncompressedSize_ count
 * uncompressed bytes, and with lineBuffer_ they decide when the data has ended. Appending moves
 * the old file aside and writes its content again through a second FileGZ.
 */
#include "FileGZ.h"

#include "BasicFile.h"
#include "FileException.h"
#include "FileUtils.h"
#include "RegularFile.h"

#include <climits>
#include <vector>

namespace Zarvel {
namespace {

constexpr std::int64_t kPiece = 1024;
constexpr int kEmptyReadsBeforeGivingUp = 5;

} // namespace

FileGZ::FileGZ(const std::string& path) : FileBase(path) {}

FileGZ::~FileGZ() {
    try {
        // Destroying a file still open for writing therefore publishes its working copy; call
        // abort() first to discard the content.
        close();
    } catch (const Exception&) {
        // A destructor must not throw; the error has nobody left to tell.
    }
}

// zlib takes over the file that this library opened, so a link or FIFO is refused here
// as for every other file. Its handle is the system's file descriptor, which zlib takes.
gzFile FileGZ::openHandle(const std::string& path, bool writing) {
    ZarvelPlatform::FileHandle file = openRegularFile(path, writing ? OpenMode::Write : OpenMode::Read);
    if (file == ZarvelPlatform::invalidFile)
        return nullptr;
    // On success the descriptor belongs to the zlib handle and gzclose() closes it. When gzdopen()
    // fails it leaves the descriptor open, so it is closed here.
    gzFile handle = gzdopen(static_cast<int>(file), writing ? "wb" : "rb");
    if (handle == nullptr)
        ZarvelPlatform::closeFile(file);
    return handle;
}

std::int64_t FileGZ::readUncompressedSize(const std::string& path) {
    // -1 means not read yet. Any other value is returned without looking at path, which is why
    // open() sets -1 before reading.
    if (uncompressedSize_ != -1)
        return uncompressedSize_;
    BasicFile file;
    if (!file.open(path, BasicFile::MODE_READ))
        ZARVEL_THROW(FileException, FileException::FL_CANNOT_OPEN, path);
    if (!file.seek(-4, BasicFile::ORIGIN_END, BasicFile::SIDE_READ))
        ZARVEL_THROW(FileException, FileException::FL_POSITION, path);
    std::string trailer;
    if (!file.read(trailer, 4) || trailer.size() != 4)
        ZARVEL_THROW(FileException, FileException::FL_READ, path);
    std::uint32_t size = 0;
    // The trailer stores the size with its lowest byte first, so the loop starts at the last byte:
    // 0x10 0x27 0x00 0x00 gives 0x2710, which is 10000.
    for (int i = 3; i >= 0; --i)
        size = (size << 8) | static_cast<unsigned char>(trailer[static_cast<std::size_t>(i)]);
    uncompressedSize_ = static_cast<std::int32_t>(size);
    return uncompressedSize_;
}

void FileGZ::open(int flags) {
    if (!closed_)
        ZARVEL_THROW(FileException, FileException::FL_IS_OPEN, path_);
    lineBuffer_.clear();
    lineMode_ = false;
    const bool reading = flags & ACCESS_READ;
    if (reading && (flags & ACCESS_WRITE))
        ZARVEL_THROW(FileException, FileException::FL_ACCESS_COMB,
                     "Cannot open gzip file: " + path_ + "\tfor both reading and writing.");
    // ACCESS_UNSAFE alone counts as writing, while ACCESS_CREATE or ACCESS_APPEND alone is
    // refused.
    if (!reading && !(flags & (ACCESS_WRITE | ACCESS_UNSAFE)))
        ZARVEL_THROW(
            FileException, FileException::FL_ACCESS_COMB,
            "Only ACCESS_READ or ACCESS_WRITE or ACCESS_WRITE + ACCESS_UNSAFE allowed for gzip file: " +
                path_);
    if (reading && !FileUtils::exists(path_))
        ZARVEL_THROW(FileException, FileException::FL_EXISTS_NOT, path_);

    // For a write this is the ".tmp" path, even for a new file, unless ACCESS_UNSAFE or
    // ACCESS_NOLOCK makes it path_ itself.
    std::string working = reading ? path_ : prepareWrite(flags, true, true);
    std::string original;
    try {
        if (reading) {
            uncompressedSize_ = -1;
            if (FileUtils::exists(working))
                readUncompressedSize(working);
        } else {
            uncompressedSize_ = 0;
            // Taken before the create step, so an empty file made there is not moved aside as old
            // content to append.
            const bool workingExists = FileUtils::exists(working);
            if ((flags & ACCESS_CREATE) && !workingExists) {
                gzFile empty = openHandle(working, true);
                if (empty != nullptr)
                    gzclose(empty);
            }
            if ((flags & ACCESS_APPEND) && workingExists) {
                // The old content must leave the working path before that path is opened for
                // writing; appendOriginal() brings it back through write().
                original = working + ".orig.copy";
                if (!FileUtils::rename(working, original, true))
                    ZARVEL_THROW(FileException, FileException::FL_CANNOT_OPEN, working);
            }
        }
    } catch (Exception& e) {
        e.addTrace(__FILE__, __LINE__);
        cleanupFailedOpen();
        throw;
    }
    handle_ = openHandle(working, !reading);
    if (handle_ == nullptr)
        failOpen(working);
    // The open state must be complete before appendOriginal(), because write() throws while
    // closed_ is set and checks access_.
    closed_ = false;
    access_ = static_cast<std::uint16_t>(flags);
    position_ = 0;
    if (!original.empty())
        appendOriginal(original);
}

// Unpacks the old content piece by piece and packs it again into the open handle, so the result is
// one gzip stream holding old and new data. If that fails, the old file is moved back and the
// error goes on to the caller of open().
void FileGZ::appendOriginal(const std::string& original) {
    FileGZ reader(original);
    try {
        reader.open(ACCESS_READ);
        if (reader.diskSize() != 0) {
            std::vector<char> piece(kPiece);
            while (!reader.atEnd()) {
                std::int64_t got = reader.read(piece.data(), kPiece);
                if (got > 0)
                    write(piece.data(), got);
            }
        }
        reader.close();
    } catch (Exception& e) {
        e.addTrace(__FILE__, __LINE__);
        gzclose(handle_);
        handle_ = nullptr;
        markClosed();
        try {
            reader.close();
        } catch (const Exception&) {
        }
        // workingCopy_ is still set if a working copy was in use, so the file returns to the path
        // it was taken from.
        FileUtils::rename(original, workingCopy_ ? workingCopyPath() : path_, true);
        throw;
    }
    // Only the position restarts. After 500 old bytes, uncompressedSize_ stays 500, and writing 20
    // more gives position 20 and size 520.
    position_ = 0;
    if (!FileUtils::remove(original, true))
        ZARVEL_THROW(FileException, FileException::FL_REMOVE, original);
}

void FileGZ::closeHandleAndLock() {
    // gzclose() writes out the data still held by zlib and the trailer, so it has to come before
    // the working copy is published. The handle is gone even when it reports an error, hence the
    // reset before the check.
    int result = gzclose(handle_);
    handle_ = nullptr;
    if (result != Z_OK) {
        markClosed();
        ZARVEL_THROW(FileException, FileException::FL_CANNOT_CLOSE, path_);
    }
    releaseLock();
}

void FileGZ::close() {
    if (closed_)
        return;
    closeHandleAndLock();
    // Marking the file closed before publishing means that a failed rename leaves a closed object,
    // and a second close() does nothing.
    markClosed();
    if (!publishWorkingCopy())
        ZARVEL_THROW(FileException, FileException::FL_RENAME, "Failed to update the file: " + path_);
}

// Without a working copy, what was already written to path_ stays there, unless the lock made that
// file and it is removed.
void FileGZ::abort() {
    if (closed_)
        return;
    closeHandleAndLock();
    removeFileMadeByLock();
    markClosed();
    removeWorkingCopy();
}

std::int64_t FileGZ::read(char* buffer, std::int64_t count) {
    throwIfClosed();
    if (!(access_ & ACCESS_READ))
        ZARVEL_THROW(FileException, FileException::FL_READ, path_);
    // Reading at the end is an error and not a result of 0, so callers loop on atEnd() as
    // appendOriginal() does.
    if (atEnd())
        ZARVEL_THROW(FileException, FileException::FL_EOF, path_);
    std::int64_t total = 0;
    while (total < count) {
        // gzread() returns an int, so larger requests are split: 3000000000 bytes become pieces of
        // 2147483647 and 852516353.
        unsigned piece = static_cast<unsigned>(std::min<std::int64_t>(count - total, INT_MAX));
        int got = gzread(handle_, buffer + total, piece);
        if (got < 0)
            ZARVEL_THROW(FileException, FileException::FL_READ, path_);
        total += got;
        if (static_cast<unsigned>(got) < piece)
            break;
    }
    position_ += total;
    return total;
}

bool FileGZ::read(std::string& text, std::int64_t count) {
    // The extra byte keeps the buffer from being empty when count is 0.
    std::vector<char> buffer(static_cast<std::size_t>(count) + 1);
    std::int64_t got = 0;
    try {
        got = read(buffer.data(), count);
    } catch (Exception& e) {
        e.addTrace(__FILE__, __LINE__);
        throw;
    }
    text.assign(buffer.data(), static_cast<std::size_t>(got));
    // False means a short read, not a failure: with 4 bytes left and a count of 10, text holds
    // those 4 bytes.
    return got == count;
}

std::int64_t FileGZ::write(const char* buffer, std::int64_t count) {
    throwIfClosed();
    // Tests for reading instead of for ACCESS_WRITE, because a file opened with ACCESS_UNSAFE
    // alone may be written too.
    if (access_ & ACCESS_READ)
        ZARVEL_THROW(FileException, FileException::FL_CANNOT_WRITE, path_);
    std::int64_t total = 0;
    while (total < count) {
        unsigned piece = static_cast<unsigned>(std::min<std::int64_t>(count - total, INT_MAX));
        int put = gzwrite(handle_, buffer + total, piece);
        // The piece is at least 1 byte here, so 0 can only mean that zlib failed.
        if (put <= 0)
            ZARVEL_THROW(FileException, FileException::FL_WRITE, path_);
        total += put;
    }
    position_ += total;
    uncompressedSize_ += total;
    return total;
}

bool FileGZ::write(const std::string& text) {
    try {
        return write(text.data(), static_cast<std::int64_t>(text.size())) ==
               static_cast<std::int64_t>(text.size());
    } catch (Exception& e) {
        e.addTrace(__FILE__, __LINE__);
        throw;
    }
}

void FileGZ::writeLine(const std::string& text) {
    std::string line = text + "\n";
    write(line.data(), static_cast<std::int64_t>(line.size()));
}

// Fetches pieces until lineBuffer_ holds a line feed, then returns the text before it; a carriage
// return stays in the line. position_ counts the bytes fetched, not those returned. For "ab\ncd"
// the first call fetches all 5 bytes and returns "ab", the second returns "cd" from the buffer,
// and the third throws FL_EOF.
std::string FileGZ::readLine() {
    throwIfClosed();
    if (!(access_ & ACCESS_READ))
        ZARVEL_THROW(FileException, FileException::FL_CANNOT_READ, path_);
    lineMode_ = true;
    int emptyReads = 0;
    char piece[kPiece];
    while (lineBuffer_.find('\n') == std::string::npos && position_ < uncompressedSize_ &&
           emptyReads < kEmptyReadsBeforeGivingUp) {
        int got = gzread(handle_, piece, kPiece);
        if (got < 0)
            ZARVEL_THROW(FileException, FileException::FL_CANNOT_READ, path_);
        if (got == 0)
            ++emptyReads;
        lineBuffer_.append(piece, static_cast<std::size_t>(got));
        position_ += got;
    }
    std::string::size_type lineFeed = lineBuffer_.find('\n');
    std::string line;
    if (lineFeed != std::string::npos) {
        line = lineBuffer_.substr(0, lineFeed);
        lineBuffer_.erase(0, lineFeed + 1);
    } else if (!lineBuffer_.empty()) {
        // The last line may lack a line feed. The swap also empties the buffer, which lets atEnd()
        // become true.
        line.swap(lineBuffer_);
    } else {
        ZARVEL_THROW(FileException, FileException::FL_EOF, path_);
    }
    return line;
}

bool FileGZ::atEnd() {
    // Once everything is fetched, lines may still wait in lineBuffer_, so the end is reached only
    // when that is empty too.
    return position_ > uncompressedSize_ || (position_ == uncompressedSize_ && lineBuffer_.empty());
}

std::int64_t FileGZ::gzSeekTo(std::int64_t offset, int whence) {
    z_off_t moved = gzseek(handle_, static_cast<z_off_t>(offset), whence);
    if (moved < 0)
        ZARVEL_THROW(FileException, FileException::FL_POSITION, path_);
    // The buffered text was fetched from the old position and would otherwise be returned as the
    // next line.
    lineBuffer_.clear();
    position_ = gztell(handle_);
    return position_;
}

std::int64_t FileGZ::seek(std::int64_t offset, int whence) {
    throwIfClosed();
    const bool writing = !(access_ & ACCESS_READ);
    std::int64_t target = 0;
    switch (whence) {
    case 1:
        // Asking for the current position this way keeps the buffered lines, which a real seek
        // would drop.
        if (offset == 0)
            return position_;
        if (offset > 0)
            return gzSeekTo(offset, SEEK_CUR);
        // A step back becomes an absolute target: from position 100, an offset of -30 gives 70,
        // while -130 is refused.
        target = position_ + offset;
        if (target < 0)
            ZARVEL_THROW(FileException, FileException::FL_ERROR, "FileGZ seek underflow.");
        break;
    case 0:
        target = offset;
        break;
    case 2:
        if (offset > uncompressedSize_)
            ZARVEL_THROW(FileException, FileException::FL_ERROR, "FileGZ seek overflow.");
        // With 1000 uncompressed bytes, an offset of 100 leads to position 900.
        target = uncompressedSize_ - offset;
        break;
    default:
        ZARVEL_THROW(FileException, FileException::FL_POSITION, path_);
    }
    // zlib can only move forward in a file being written, filling the gap with zeros, so a target
    // behind the position is refused first.
    if (writing && target < position_)
        ZARVEL_THROW(FileException, FileException::FL_ERROR, "FileGZ negative seek for FILE_WRITE.");
    return gzSeekTo(target, SEEK_SET);
}

} // namespace Zarvel
