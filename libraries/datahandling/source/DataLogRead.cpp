// The read side of a data log: opening, verifying the signature, the meta block, the
// column line and the lines of a raw data log.

#include "DataLog.h"

#include "FileTools.h"
#include "StringTools.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace ZarvelCorelib {

namespace {

constexpr std::string_view signaturePrefix = "@SIGNATURE: ";
constexpr std::string_view signatureMarker = "@SIGNATURE:";

inline bool beginsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// A meta line split at its first "=": the key trimmed at its end, the value at its start,
// as views into the line.
void splitMetaLine(std::string_view line, std::string_view& key, std::string_view& value);
// The text without the characters of the whitespace set at its start (with start) and at
// its end (with end), as StringTools trims a text.
std::string_view trimmedView(std::string_view text, bool start = true, bool end = true);

} // namespace

bool DataLog::openFileForReading(const std::string& path) {
    if (logger_.isDebugEnabled())
        logger_.debug("DataLog::openFileForReading: Opening \"%\"", ParamStream::of(path));
    // The file is checked for its existence only when it cannot be opened straight away.
    openReadFile(path);
    try {
        getSignature();
    } catch (const Exception& error) {
        releaseFile();
        openForReading_ = false;
        throw OpenReadFile_InvalidSignature(ZARVEL_LOGSRC, error);
    }
    try {
        if (!readMeta(std::string())) {
            releaseFile();
            openForReading_ = false;
            return false;
        }
    } catch (const Exception& error) {
        releaseFile();
        openForReading_ = false;
        throw OpenReadFile_FailedToReadMeta(ZARVEL_LOGSRC, error);
    }
    if (getLogType() == LogTypeRecords) {
        try {
            if (!readColumns())
                return false;
        } catch (const Exception& error) {
            releaseFile();
            openForReading_ = false;
            throw OpenReadFile_ReadError(ZARVEL_LOGSRC, error);
        }
    }
    currentPath_ = path;
    if (logger_.isDebugEnabled())
        logger_.debug("DataLog::openFileForReading: Opened \"%\"", ParamStream::of(path));
    return true;
}

void DataLog::checkReadFile(const std::string& path) {
    if (file_)
        ZARVEL_THROW(
            OpenReadFile_HaveFileAlready,
            "@data-log.open-read-file.have-file-already {Was given file to read from (%), but we already "
            "have an open file (%)};",
            path, file_->getPath());
    if (!FileTools::fileExists(path))
        ZARVEL_THROW(OpenReadFile_FileNotFound,
                     "@data-log.open-read-file.file-not-found{Attempting to open non-existing file \"%\"};",
                     path);
}

void DataLog::createReadFile(const std::string& path) {
    file_.reset(new (std::nothrow) DataLogFile(path));
    if (!file_)
        ZARVEL_THROW(OpenReadFile_OutOfMemory, outOfMemoryTemplate);
    if (!file_->openRead()) {
        file_.reset();
        ZARVEL_THROW(OpenReadFile_CannotOpen,
                     "@data-log.open-read-file.cannot-open{Failed to open file for reading: \"%\"};", path);
    }
    openForReading_ = true;
    openForWriting_ = false;
}

bool DataLog::getSignature() {
    signatureInvalid_ = true;
    if (!file_)
        ZARVEL_THROW(GetSignature_CannotRead,
                     "@data-log.get-signature.cannot-read{Current file is not open for reading};");
    const std::int64_t position = file_->tell();
    // The files of this system carry the own form, a "(" with a ")" after it; the standard
    // form is computed only for a stored signature without them.
    Crypto::Signature own(2, true);
    std::string stored = digestToSignature(own);
    std::string expected;
    if (stored.find(')', stored.find('(')) != std::string::npos) {
        expected = own.signature(2, true, own.startKeys());
    } else {
        Crypto::Signature standard(2, false);
        stored = digestToSignature(standard);
        expected = standard.signature(3, false);
        StringTools::toLower(expected);
    }
    signatureInvalid_ = expected != stored;
    file_->seek(position);
    return true;
}

namespace {

// The signature pass over a plain file in blocks: the same bytes as the line by line pass
// (every line with its line feed up to the first line that begins with the signature
// prefix, a line feed added to a last line without one), found by searching the blocks for
// a line feed followed by the prefix.
class BlockDigest {
public:
    BlockDigest(DataLogFile& file, Crypto::Signature& signature) : file_(file), signature_(signature) {}

    // The stored signature text, "" when there is none.
    std::string run() {
        static const std::string lineStart = "\n" + std::string(signaturePrefix);
        // A line feed before the first byte lets the first line be found like any other;
        // it is not digested.
        buffer_[0] = '\n';
        std::size_t have = 1;
        std::size_t digestFrom = 1;
        char last = '\n';
        for (;;) {
            const std::size_t got = read(buffer_.get() + have, blockSize);
            if (got > 0)
                last = buffer_[have + got - 1];
            have += got;
            const std::size_t found = std::string_view(buffer_.get(), have).find(lineStart);
            if (found != std::string_view::npos) {
                digest(digestFrom, found + 1);
                return signatureText(found + lineStart.size(), have);
            }
            if (got == 0)
                break;
            // A line feed and prefix may begin in the last bytes: they wait for the next block.
            const std::size_t moved = have - std::min(have, signaturePrefix.size());
            digest(digestFrom, moved);
            std::memmove(buffer_.get(), buffer_.get() + moved, have - moved);
            digestFrom = digestFrom > moved ? digestFrom - moved : 0;
            have -= moved;
        }
        digest(digestFrom, have);
        if (last != '\n')
            signature_.digest("\n", 1);
        return std::string();
    }

private:
    static const std::size_t blockSize = std::size_t(1) << 16;

    std::size_t read(char* data, std::size_t size) {
        const std::size_t got = file_.readBlock(data, size);
        if (got < size && file_.hasError())
            ZARVEL_THROW(DataLog::ReadLine_ReadError,
                         "@data-log.read-line.file-error{Failed to read from file \"%\"};", file_.getPath());
        return got;
    }
    void digest(std::size_t from, std::size_t to) {
        if (to > from)
            signature_.digest(buffer_.get() + from, to - from);
    }
    // The rest of the signature line, read on up to its line feed or the end of the file.
    std::string signatureText(std::size_t from, std::size_t have) {
        std::string text(buffer_.get() + from, have - from);
        for (std::size_t end; (end = text.find('\n')) == std::string::npos;) {
            const std::size_t got = read(buffer_.get(), blockSize);
            if (got == 0)
                return text;
            text.append(buffer_.get(), got);
        }
        return text.substr(0, text.find('\n'));
    }

    DataLogFile& file_;
    Crypto::Signature& signature_;
    // A block and the bytes kept from the one before.
    std::unique_ptr<char[]> buffer_{new char[blockSize + 64]};
};

} // namespace

std::string DataLog::digestToSignature(Crypto::Signature& signature) {
    file_->seek(0);
    // The meta lines that appending needs come from the line by line pass.
    if (file_->readsStoredBytes() && !appending_)
        return digestStoredBytes(signature);
    bool inMeta = false;
    std::string line;
    while (!file_->atEnd()) {
        if (!file_->readLine(line)) {
            if (file_->hasError())
                ZARVEL_THROW(ReadLine_ReadError,
                             "@data-log.read-line.file-error{Failed to read from file \"%\"};",
                             file_->getPath());
            break;
        }
        if (beginsWith(line, signaturePrefix))
            return line.substr(signaturePrefix.size());
        if (appending_) {
            if (!inMeta) {
                inMeta = line == "@META:";
            } else if (line == "@DATA:") {
                inMeta = false;
            } else {
                std::string_view key, value;
                splitMetaLine(trimmedView(line), key, value);
                existingMeta_[std::string(key)] = value;
            }
        }
        // Each line is digested with its line feed.
        line.push_back('\n');
        signature.digest(line);
    }
    return std::string();
}

bool DataLog::readMeta(const std::string& firstLine) {
    MetaEntries::Replacement replacement(meta_);
    std::string buffer;
    std::string_view line = firstLine;
    if (line != "@META:" && (!readMetaLine(buffer, line) || line != "@META:"))
        return false;
    for (bool dataReached = readWholeMetaEntries(); !dataReached;) {
        readMetaLine(buffer, line);
        if (line == "@DATA:")
            return true;
        std::string_view key, value;
        splitMetaLine(line, key, value);
        setMetaEntry(key, value);
    }
    return true;
}

bool DataLog::readColumns() {
    std::string line;
    try {
        if (readLine(line, true) && linesSinceData_ < 3 && !parseColumnList(line)) {
            releaseFile();
            openForReading_ = false;
            ZARVEL_THROW(
                OpenReadFile_BadColumns,
                "@data-log.open-read-file.bad-columns{Could not get (proper) columns from file \"%\"};",
                currentPath_);
        }
    } catch (const OpenReadFile_BadColumns&) {
        throw;
    } catch (const Exception& error) {
        releaseFile();
        openForReading_ = false;
        throw OpenReadFile_BadColumns(ZARVEL_LOGSRC, error);
    }
    return true;
}

void DataLog::checkReadLine() {
    if (!file_)
        ZARVEL_THROW(ReadLine_NoFile, "@data-log.read-line.no-file{Attempting to write, but have no file};");
    if (!openForReading_ || !file_->isReadable())
        ZARVEL_THROW(
            ReadLine_NotOpenForReading,
            "@data-log.read-line.not-open-for-reading{Attempting to read from file \"%s\", but it is not "
            "open for reading};",
            currentPath_);
    if (file_->atEnd())
        ZARVEL_THROW(ReadLine_AtEndOfFile,
                     "@data-log.read-line.at-end-of-file{Attempting to read beyond the end of file \"%\"};",
                     currentPath_);
}

bool DataLog::readLine(std::string& line, bool skipEmpty) {
    while (true) {
        checkReadLine();
        if (!file_->readLine(line)) {
            if (file_->hasError())
                ZARVEL_THROW(ReadLine_ReadError,
                             "@data-log.read-line.file-error{Failed to read from file \"%\"};", currentPath_);
            ZARVEL_THROW(
                ReadLine_AtEndOfFile,
                "@data-log.read-line.at-end-of-file{Attempting to read beyond the end of file \"%\"};",
                currentPath_);
        }
        if (beginsWith(line, signatureMarker)) {
            line.clear();
            return true;
        }
        if (skipEmpty && StringTools::trim(line, true).empty())
            continue;
        if (line == "@DATA:")
            linesSinceData_ = 1;
        else if (linesSinceData_ > 0)
            ++linesSinceData_;
        return true;
    }
}

bool DataLog::readDataLine(std::string& line, bool skipEmpty) {
    while (true) {
        if (file_ && file_->atEnd())
            ZARVEL_THROW(Read_EndOfData, "@data-log.read.end-of-data{Reached end of file \"%\"};",
                         file_->getPath());
        try {
            if (!readLine(line, skipEmpty))
                return false;
        } catch (const ReadLine_AtEndOfFile&) {
            ZARVEL_THROW(Read_EndOfData, "@data-log.read.end-of-data{Reached end of file \"%\"};",
                         file_->getPath());
        }
        if (skipEmpty && line.empty())
            return false;
        if (line == "@DATA:")
            continue;
        if (line == "@META:") {
            if (!readMeta(line))
                return false;
            continue;
        }
        return true;
    }
}

bool DataLog::read() {
    if (getLogType() != LogTypeRaw)
        ZARVEL_THROW(Read_TypeNotRaw,
                     "@data-log.read.not-record{Trying to read raw line when non-raw data};");
    // A plain data line of a file held whole goes straight from the file to the last line.
    try {
        if (const bool taken = takeDataLine(lastLine_); taken || !readDataLine(readBuffer_, false))
            return taken;
    } catch (const Read_EndOfData&) {
        throw;
    } catch (const Exception& error) {
        throw Read_ReadError(ZARVEL_LOGSRC, error);
    }
    lastLine_.swap(readBuffer_);
    return true;
}

namespace {

// Where the bytes first hold a line feed followed by the signature prefix (the position of
// the line feed), npos when nowhere. Only the few '@' of a file are looked at closer.
std::size_t findSignatureLine(std::string_view bytes) {
    for (std::size_t at = bytes.find('@', 1); at != std::string_view::npos; at = bytes.find('@', at + 1))
        if (bytes[at - 1] == '\n' && bytes.compare(at, signaturePrefix.size(), signaturePrefix) == 0)
            return at - 1;
    return std::string_view::npos;
}

// The bytes that BlockDigest digests, over a file held whole in memory.
std::string digestWholeFile(const char* data, std::size_t size, Crypto::Signature& signature) {
    const std::string_view bytes(data, size);
    std::size_t digested = size;
    std::size_t textStart = std::string_view::npos;
    if (bytes.compare(0, signaturePrefix.size(), signaturePrefix) == 0) {
        digested = 0;
        textStart = signaturePrefix.size();
    } else {
        const std::size_t found = findSignatureLine(bytes);
        if (found != std::string_view::npos) {
            digested = found + 1;
            textStart = digested + signaturePrefix.size();
        }
    }
    if (digested > 0)
        signature.digest(data, digested);
    if (textStart == std::string_view::npos) {
        if (size > 0 && data[size - 1] != '\n')
            signature.digest("\n", 1);
        return std::string();
    }
    const std::size_t textEnd = bytes.find('\n', textStart);
    return std::string(
        bytes.substr(textStart, textEnd == std::string_view::npos ? textEnd : textEnd - textStart));
}

} // namespace

bool DataLog::readNext() {
    // Where read would throw Read_EndOfData straight away.
    if (file_ && file_->atEnd() && getLogType() == LogTypeRaw)
        return false;
    // A plain data line of a file held whole, as read takes it, goes straight to the last line.
    return (getLogType() == LogTypeRaw && takeDataLine(lastLine_)) || read();
}

DataLog::Read_EndOfData DataLog::endOfData() {
    // Read throws it from where it always did, with its source record.
    try {
        read();
    } catch (const Read_EndOfData& end) {
        return end;
    }
    return Read_EndOfData();
}

void DataLog::openReadFile(const std::string& path) {
    // A file that opens exists: the checks run only to name what keeps a file from opening.
    // The existence check looks for the name with backslashes turned into slashes, so a
    // name with a backslash is checked first, as it always was.
    if (!file_ && path.find('\\') == std::string::npos) {
        file_.reset(new (std::nothrow) DataLogFile(path));
        if (file_ && file_->openRead()) {
            openForReading_ = true;
            openForWriting_ = false;
            return;
        }
        file_.reset();
    }
    checkReadFile(path);
    createReadFile(path);
}

const DataLogFile::Status& DataLog::getReadFileStatus() const {
    static const DataLogFile::Status unknown;
    return file_ && openForReading_ ? file_->status() : unknown;
}

std::string DataLog::digestStoredBytes(Crypto::Signature& signature) {
    const char* data = nullptr;
    std::size_t size = 0;
    if (file_->wholeFile(data, size))
        return digestWholeFile(data, size, signature);
    return BlockDigest(*file_, signature).run();
}

namespace {

// The characters of the whitespace set, looked up by their byte value.
struct WhitespaceTable {
    bool contains[256] = {};
    constexpr WhitespaceTable() {
        for (const char* ch = StringTools::whitespace; *ch != '\0'; ++ch)
            contains[static_cast<unsigned char>(*ch)] = true;
    }
};
constexpr WhitespaceTable whitespaceTable;

inline bool isWhitespace(char ch) {
    return whitespaceTable.contains[static_cast<unsigned char>(ch)];
}

inline std::string_view trimmedView(std::string_view text, bool start, bool end) {
    std::size_t first = 0;
    std::size_t last = text.size();
    if (end)
        while (last > 0 && isWhitespace(text[last - 1]))
            --last;
    if (start)
        while (first < last && isWhitespace(text[first]))
            ++first;
    return text.substr(first, last - first);
}

inline void splitMetaLine(std::string_view line, std::string_view& key, std::string_view& value) {
    // As trimmedView of the parts before and after the "=", in one pass over the line.
    const char* const text = line.data();
    const std::size_t size = line.size();
    const void* found = size != 0 ? std::memchr(text, '=', size) : nullptr;
    const std::size_t equals =
        found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - text) : size;
    std::size_t keyEnd = equals;
    while (keyEnd > 0 && isWhitespace(text[keyEnd - 1]))
        --keyEnd;
    std::size_t valueStart = std::min(equals + 1, size);
    while (valueStart < size && isWhitespace(text[valueStart]))
        ++valueStart;
    key = std::string_view(text, keyEnd);
    value = std::string_view(text + valueStart, size - valueStart);
}

} // namespace

bool DataLog::readMetaLine(std::string& buffer, std::string_view& line) {
    // What readLine checks before each line holds for all lines of a file held whole.
    if (file_ && openForReading_ && file_->isReadable()) {
        std::string_view next;
        while (file_->takeWholeLine(next)) {
            if (beginsWith(next, signatureMarker)) {
                line = std::string_view();
                return true;
            }
            next = trimmedView(next);
            if (next.empty())
                continue;
            if (next == "@DATA:")
                linesSinceData_ = 1;
            else if (linesSinceData_ > 0)
                ++linesSinceData_;
            line = next;
            return true;
        }
    }
    // Any other file, the end of the data and errors: readLine reads on or throws.
    const bool read = readLine(buffer, true);
    line = buffer;
    return read;
}

bool DataLog::readWholeMetaEntries() {
    // What readMetaLine checks before each line holds for all lines of a file held whole.
    if (!file_ || !openForReading_ || !file_->isReadable())
        return false;
    std::string_view next;
    while (file_->takeWholeLine(next)) {
        std::string_view key, value;
        if (!beginsWith(next, signatureMarker)) {
            next = trimmedView(next);
            if (next.empty())
                continue;
            if (next == "@DATA:") {
                linesSinceData_ = 1;
                return true;
            }
            if (linesSinceData_ > 0)
                ++linesSinceData_;
            splitMetaLine(next, key, value);
        }
        // A signature line reads as an empty line: an entry without key and value.
        setMetaEntry(key, value);
    }
    // At the end of the data readMetaLine goes on (and readLine throws there).
    return false;
}

bool DataLog::takeDataLine(std::string& line) {
    // What readDataLine and readLine do with a line that is no signature, "@DATA:" or
    // "@META:" line, without their steps and checks (a file held whole has its data).
    std::string_view next;
    if (!file_ || !openForReading_ || !file_->peekWholeLine(next) || beginsWith(next, signatureMarker) ||
        next == "@DATA:" || next == "@META:")
        return false;
    file_->passWholeLine(next);
    if (linesSinceData_ > 0)
        ++linesSinceData_;
    line.assign(next);
    return true;
}

} // namespace ZarvelCorelib
