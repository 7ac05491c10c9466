/*
 * Moves uncompressed bytes to and from a gzip file, with zlib working on a descriptor that the
 * platform file layer has opened. One of the opens must succeed before data can flow; reads then
 * pass through nextByte, which keeps position, line number and error flag in step, while the write
 * methods advance the position themselves. close returns the object to its unopened state, after
 * which it can be opened again.
 */
#include "ZFile.h"

#include "BasicFile.h"
#include "FileError.h"
#include "FileSystem.h"
#include "FileTools.h"
#include "StringTools.h"

#include <cerrno>

namespace ZarvelCorelib {

ZFile::ZFile(const std::string& path) : path_(path), widePath_(StringTools::toWide(path)) {}

// The result of close is lost here, so a writer that must know whether the last data reached the
// file calls close itself.
ZFile::~ZFile() {
    if (stream_ != nullptr)
        close();
}

bool ZFile::open(bool writing) {
    if (stream_ != nullptr || path_.empty())
        return false;
    // A backslash is a separator here, as in every path of the library.
    std::string path = path_;
    FileTools::toSlashes(path);
    // The regular file is opened by the file layer, never through a link at its name and
    // never a pipe or device; zlib reads or writes what was opened. Writing empties it.
    openedStatus_ = ZarvelPlatform::FileStatus();
    const ZarvelPlatform::FileHandle file =
        writing ? ZarvelPlatform::openForWriting(path, ZarvelPlatform::WriteMode::Truncate)
                : ZarvelPlatform::openForReading(path, &openedStatus_);
    if (file == ZarvelPlatform::invalidFile)
        return false;
    // The handle is the descriptor that zlib takes; the stream owns it from here on.
    stream_ = gzdopen(static_cast<int>(file), writing ? "wb" : "rb");
    // A failed gzdopen does not take over the descriptor, so it is closed here.
    if (stream_ == nullptr) {
        openedStatus_ = ZarvelPlatform::FileStatus();
        ZarvelPlatform::setLastFileError(ENOMEM);
        ZarvelPlatform::closeFile(file);
        return false;
    }
    // Lines count from 1 while a stream is open; 0 stands for a closed one.
    lineNumber_ = 1;
    position_ = 0;
    mode_ = writing ? BasicFile::modeWrite : BasicFile::modeRead;
    error_ = false;
    return true;
}

bool ZFile::openRead() {
    return open(false);
}

bool ZFile::openWrite() {
    return open(true);
}

bool ZFile::openAppend() {
    return false;
}

bool ZFile::close() {
    if (stream_ == nullptr)
        return false;
    // gzclose frees the stream whatever it reports.
    const bool closed = gzclose(stream_) == Z_OK;
    stream_ = nullptr;
    openedStatus_ = ZarvelPlatform::FileStatus();
    lineNumber_ = 0;
    position_ = 0;
    mode_ = 0;
    error_ = false;
    return closed;
}

int ZFile::nextByte() {
    const int c = gzgetc(stream_);
    // gzgetc gives -1 both at the end and on failure. Only gzerror tells them apart: a cut-off
    // file leaves a code other than Z_OK there.
    if (c == -1) {
        int code = Z_OK;
        gzerror(stream_, &code);
        if (code != Z_OK)
            error_ = true;
        return -1;
    }
    ++position_;
    if (c == '\n')
        ++lineNumber_;
    return c;
}

bool ZFile::readChar(char& ch) {
    if (isEofOrError())
        return false;
    const int c = nextByte();
    if (c == -1)
        return false;
    ch = static_cast<char>(c);
    return true;
}

bool ZFile::readLine(std::string& text, char delimiter) {
    if (isEofOrError())
        return false;
    text.clear();
    // gzeof turns true only after a read has tried to pass the end. The data "a", newline, "b"
    // thus gives "a", then "b", then false; with a newline after "b", an empty line comes before
    // the false.
    while (!gzeof(stream_)) {
        const int c = nextByte();
        if (c == -1)
            break;
        // The delimiter is dropped from the text but counted in the position. The line number
        // follows newlines, whatever the delimiter is.
        if (static_cast<char>(c) == delimiter)
            break;
        text += static_cast<char>(c);
    }
    // After an error the text still holds the bytes read before it.
    return !error_;
}

bool ZFile::isEofOrError() const {
    return stream_ == nullptr || error_ || gzeof(stream_);
}

bool ZFile::writeChar(char ch) {
    if (stream_ == nullptr || gzputc(stream_, static_cast<unsigned char>(ch)) == -1)
        return false;
    ++position_;
    return true;
}

bool ZFile::writeString(const std::string& text) {
    if (stream_ == nullptr)
        return false;
    // gzwrite returns 0 for no bytes as well as for an error, so empty text is answered before the
    // call.
    if (text.empty())
        return true;
    const int written = gzwrite(stream_, text.data(), static_cast<unsigned>(text.size()));
    if (written <= 0 || static_cast<size_t>(written) != text.size())
        return false;
    position_ += text.size();
    return true;
}

bool ZFile::flush() {
    return stream_ != nullptr && gzflush(stream_, Z_FINISH) == Z_OK;
}

bool ZFile::seek(int64_t position) {
    if (stream_ == nullptr)
        return false;
    // Only the low 32 bits count: 4294967301 seeks to 5.
    const z_off_t result = gzseek(stream_, static_cast<z_off_t>(static_cast<uint32_t>(position)), SEEK_SET);
    if (result == -1)
        return false;
    position_ = static_cast<uint64_t>(result);
    return true;
}

bool ZFile::seekBackFromEnd(int64_t) {
    return false;
}

int64_t ZFile::tell() const {
    return static_cast<int64_t>(position_);
}

} // namespace ZarvelCorelib
