/*
 * Keeps one C stream together with its path, line counter and mode, and takes a null stream_ as
 * the closed state, tested before the stream is touched. The public open methods get a stream from
 * FileTools and pass it to the private open, which takes it over; close gives it up and resets
 * counter and mode, and the destructor calls it for a stream still open. Lines are read through
 * readChar, so both ways of reading share one counter.
 */
#include "BasicFile.h"

#include "FileError.h"
#include "FileSystem.h"
#include "FileTools.h"
#include "FileToolsEntries.h"
#include "StringTools.h"

namespace ZarvelCorelib {

BasicFile::BasicFile() = default;

BasicFile::BasicFile(const std::string& path) : path_(path) {}

BasicFile::~BasicFile() {
    if (stream_ != nullptr)
        close();
}

bool BasicFile::setPath(const std::string& path) {
    // The path stays fixed while a stream is open, so getPath and size keep naming the file that
    // was opened.
    if (stream_ != nullptr)
        return false;
    path_ = path;
    return true;
}

bool BasicFile::open(std::FILE* stream, int mode) {
    if (stream == nullptr)
        return false;
    stream_ = stream;
    lineNumber_ = 1;
    mode_ = mode;
    return true;
}

bool BasicFile::openRead() {
    // The null test comes first, so an open object never asks FileTools for a second stream that
    // would replace, and leak, the one it holds.
    return stream_ == nullptr && open(FileTools::openRead(path_), modeRead);
}

bool BasicFile::openReadRegular() {
    return stream_ == nullptr && open(FileTools::openRegularForReading(path_), modeRead);
}

bool BasicFile::openWrite() {
    return stream_ == nullptr && open(FileTools::openWrite(path_), modeWrite);
}

bool BasicFile::openAppend() {
    return stream_ == nullptr && open(FileTools::openAppend(path_), modeWrite);
}

bool BasicFile::openAppend(const std::string& path) {
    return setPath(path) && openAppend();
}

bool BasicFile::close() {
    if (stream_ == nullptr)
        return false;
    // Whatever fclose reports, the stream is gone afterwards. A write that failed before
    // (its error indicator set) fails the close too: the file lacks what it failed to take.
    const bool failedBefore = std::ferror(stream_) != 0;
    const bool closed = std::fclose(stream_) == 0 && !failedBefore;
    // The error is recorded only when fclose itself is what failed; after an earlier failure this
    // call adds no reason of its own.
    if (!closed && !failedBefore)
        ZarvelPlatform::setLastFileError();
    stream_ = nullptr;
    lineNumber_ = 0;
    mode_ = modeClosed;
    return closed;
}

bool BasicFile::readChar(char& ch) {
    if (stream_ == nullptr || !FileTools::readChar(stream_, ch))
        return false;
    // Newlines count whatever delimiter readLine was given.
    if (ch == '\n')
        ++lineNumber_;
    return true;
}

bool BasicFile::readLine(std::string& text, char delimiter) {
    if (isEofOrError())
        return false;
    text.clear();
    char ch;
    while (readChar(ch)) {
        if (ch == delimiter)
            return true;
        text += ch;
    }
    // After the only line of "a\n" the end-of-file flag is not set yet, so a second call gets here
    // with empty text and returns false.
    return !text.empty();
}

bool BasicFile::isEofOrError() const {
    return stream_ == nullptr || std::feof(stream_) != 0 || std::ferror(stream_) != 0;
}

bool BasicFile::isError() const {
    return stream_ != nullptr && std::ferror(stream_) != 0;
}

bool BasicFile::writeChar(char ch) {
    return stream_ != nullptr && FileTools::writeChar(stream_, ch);
}

bool BasicFile::writeString(const std::string& text) {
    return stream_ != nullptr && FileTools::writeString(stream_, text);
}

bool BasicFile::flush() {
    if (stream_ == nullptr)
        return false;
    if (std::fflush(stream_) == 0)
        return true;
    // Writes that only filled the buffer fail here (a full disk, a file-size limit): the
    // reason is this call's.
    ZarvelPlatform::setLastFileError();
    return false;
}

bool BasicFile::seek(int64_t position) {
    return stream_ != nullptr && fseeko(stream_, position, SEEK_SET) == 0;
}

bool BasicFile::seekBackFromEnd(int64_t offset) {
    // A failed ftello gives -1, which is refused here too for an offset of zero or more.
    if (stream_ == nullptr || tell() < offset)
        return false;
    return fseeko(stream_, -offset, SEEK_END) == 0;
}

int64_t BasicFile::tell() const {
    return stream_ == nullptr ? 0 : static_cast<int64_t>(ftello(stream_));
}

std::u16string BasicFile::getWidePath() const {
    return StringTools::toWide(path_);
}

int64_t BasicFile::size() const {
    ZarvelPlatform::FileStatus info;
    std::string path = path_;
    if (path.empty() || !ZarvelPlatform::targetStatus(FileTools::toSlashes(path), info))
        return 0;
    return static_cast<int64_t>(info.size);
}

} // namespace ZarvelCorelib
