// Thin functions over C FILE* streams, and string lists kept in files.

#include "FileTools.h"
#include "FileToolsEntries.h"

#include "FileError.h"
#include "FileSteps.h"
#include "FileSystem.h"
#include "StringTools.h"

#include <atomic>

namespace ZarvelCorelib {
namespace FileTools {

namespace {

// Carriage returns are dropped from plain-file reading for the life of the process.
std::atomic<bool> skipCarriageReturnFlag{true};

// Both branches record the file error only after a failed fopen; an empty path returns null
// without recording one.
std::FILE* openNamed(const std::string& path, const char* mode) {
    if (path.empty())
        return nullptr;
    // Most paths hold no backslash: they are opened as they stand, without a converted copy.
    std::FILE* stream = path.find('\\') == std::string::npos ? std::fopen(path.c_str(), mode)
                                                             : std::fopen(systemPath(path).c_str(), mode);
    if (stream == nullptr)
        ZarvelPlatform::setLastFileError();
    return stream;
}

// A C stream over a file just opened by the file layer; null (the file closed again) when
// it was not opened or no stream can be made.
std::FILE* streamOverOpened(ZarvelPlatform::FileHandle file, const char* mode) {
    if (file == ZarvelPlatform::invalidFile)
        return nullptr;
    std::FILE* stream = ZarvelPlatform::streamOver(file, mode);
    // With no stream to own it, the handle would stay open, so it is closed here. After success
    // the handle belongs to the stream, and the caller ends both with fclose.
    if (stream == nullptr)
        ZarvelPlatform::closeFile(file);
    return stream;
}

// A stream that switches from reading to writing (or back) must be positioned first.
void settleBeforeRead(std::FILE* stream) {
    // C demands a positioning call between writing and reading on one stream. Seeking by 0 from
    // the current place meets that without moving.
    if (ZarvelPlatform::streamIsWriting(stream))
        std::fseek(stream, 0, SEEK_CUR);
}

void settleBeforeWrite(std::FILE* stream) {
    if (ZarvelPlatform::streamIsReading(stream))
        std::fseek(stream, 0, SEEK_CUR);
}

} // namespace

// The two modes must agree: one tells the file layer how to open the file, the other tells C how
// to use the stream. openWrite pairs Truncate with "wb", openAppend pairs Append with "ab".
std::FILE* openRegularForWriting(const std::string& path, ZarvelPlatform::WriteMode mode,
                                 const char* streamMode) {
    if (path.empty())
        return nullptr;
    return streamOverOpened(ZarvelPlatform::openForWriting(systemPath(path), mode), streamMode);
}

std::FILE* openRegularForReading(const std::string& path) {
    if (path.empty())
        return nullptr;
    return streamOverOpened(ZarvelPlatform::openForReading(systemPath(path)), "rb");
}

bool skipCarriageReturn() {
    return skipCarriageReturnFlag;
}

std::FILE* openRead(const std::string& path) {
    return openNamed(path, "rb");
}

std::FILE* openWrite(const std::string& path) {
    return openRegularForWriting(path, ZarvelPlatform::WriteMode::Truncate, "wb");
}

std::FILE* openAppend(const std::string& path) {
    return openRegularForWriting(path, ZarvelPlatform::WriteMode::Append, "ab");
}

std::FILE* openReadWide(const std::u16string& path) {
    return openNamed(StringTools::toNarrow(path), "rb");
}

std::FILE* openWriteWide(const std::u16string& path) {
    return openWrite(StringTools::toNarrow(path));
}

std::FILE* openAppendWide(const std::u16string& path) {
    return openAppend(StringTools::toNarrow(path));
}

// On false, ch is left as it was. The end of the stream, a read error and a null stream all give
// false, so a caller that must tell them apart has to ask the stream.
bool readChar(std::FILE* stream, char& ch) {
    if (stream == nullptr)
        return false;
    while (!std::feof(stream) && !std::ferror(stream)) {
        settleBeforeRead(stream);
        // The result stays an int until EOF has been ruled out; as a char, the byte 0xFF could not
        // be told from EOF.
        const int c = std::fgetc(stream);
        if (c == EOF)
            return false;
        // Every carriage return is dropped, not just one before a line feed: "a\rb" reads as "ab".
        if (c == '\r' && skipCarriageReturnFlag)
            continue;
        ch = static_cast<char>(c);
        return true;
    }
    return false;
}

// n counts the characters kept, so dropped carriage returns do not use it up: "a\r\nb" with n = 3
// gives "a\nb" while dropping is on. A stream that ends early still gives true if it yielded
// anything, so callers that need exactly n must check the size.
bool readChars(std::FILE* stream, std::string& text, size_t n) {
    text.clear();
    char ch;
    while (text.size() < n) {
        if (!readChar(stream, ch))
            return !text.empty();
        text += ch;
    }
    return true;
}

bool writeChar(std::FILE* stream, char ch) {
    if (stream == nullptr)
        return false;
    // When the step is refused nothing is written, and the stream is marked so that the failure
    // stays with it as well as in the return value.
    if (!ZarvelPlatform::passFileStep()) {
        ZarvelPlatform::markStreamFailed(stream);
        return false;
    }
    settleBeforeWrite(stream);
    // True means that the stream took the character. It may still sit in the buffer, so a full
    // disk can show up as late as fclose.
    if (std::fputc(static_cast<unsigned char>(ch), stream) != EOF)
        return true;
    ZarvelPlatform::setLastFileError();
    return false;
}

bool writeString(std::FILE* stream, const std::string& text) {
    if (stream == nullptr)
        return false;
    if (!ZarvelPlatform::passFileStep()) {
        ZarvelPlatform::markStreamFailed(stream);
        return false;
    }
    settleBeforeWrite(stream);
    // With an element size of 1 the result counts bytes, so a partial write is seen as a failure.
    // An empty text compares 0 with 0 and succeeds.
    if (std::fwrite(text.data(), 1, text.size(), stream) == text.size())
        return true;
    ZarvelPlatform::setLastFileError();
    return false;
}

// The separator goes between items, not after the last: "a" and "b" with ';' give "a;b". Items are
// not escaped, and an empty list produces the same empty file as a list of one empty string.
bool writeList(const std::list<std::string>& items, const std::string& path, char separator) {
    std::FILE* stream = openWrite(path);
    if (stream == nullptr)
        return false;
    bool written = true;
    bool first = true;
    for (const std::string& item : items) {
        if (!first && !writeChar(stream, separator)) {
            written = false;
            break;
        }
        first = false;
        if (!writeString(stream, item)) {
            written = false;
            break;
        }
    }
    // The stream is closed on the failure path too. The result of fclose counts because it flushes
    // the buffer, which is where a late write error appears.
    const bool closed = std::fclose(stream) == 0;
    return written && closed;
}

// The delimiter is consumed but not stored. The flag tells an empty field from the end of the
// stream: "a;;b" gives "a", "" and "b", while "a;" gives only "a", because nothing follows its
// delimiter.
bool readField(std::FILE* stream, std::string& text, char delimiter) {
    text.clear();
    bool any = false;
    char ch;
    while (readChar(stream, ch)) {
        any = true;
        if (ch == delimiter)
            return true;
        text += ch;
    }
    return any;
}

namespace {

// The fields of the stream, which is closed.
bool readListFrom(std::FILE* stream, std::list<std::string>& items, char delimiter, bool trim,
                  bool skipEmpty) {
    // A file that cannot be opened leaves the caller's list untouched; it is cleared only once
    // there is a stream to read.
    if (stream == nullptr)
        return false;
    items.clear();
    std::string field;
    while (readField(stream, field, delimiter)) {
        // Trimming comes before the test for empty fields, so a field that trimming empties is
        // skipped as well.
        if (trim)
            StringTools::trim(field, true);
        if (!(skipEmpty && field.empty()))
            items.push_back(field);
    }
    // readField ends the loop alike for end of file and for an error, so the error flag decides.
    // It must be read before fclose, after which the stream may not be used.
    const bool failed = std::ferror(stream) != 0;
    std::fclose(stream);
    return !failed;
}

} // namespace

bool readList(const std::string& path, std::list<std::string>& items, char delimiter, bool trim,
              bool skipEmpty) {
    return readListFrom(openRead(path), items, delimiter, trim, skipEmpty);
}

bool readRegularList(const std::string& path, std::list<std::string>& items, char delimiter, bool trim,
                     bool skipEmpty) {
    return readListFrom(openRegularForReading(path), items, delimiter, trim, skipEmpty);
}

} // namespace FileTools
} // namespace ZarvelCorelib
