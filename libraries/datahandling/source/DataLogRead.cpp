// The read side of a data log: opening, verifying the signature, the meta block, the
// column line and the lines of a raw data log.

#include "DataLog.h"

#include "FileTools.h"
#include "StringTools.h"

#include <new>

namespace ZarvelCorelib {

namespace {

const std::string signaturePrefix = "@SIGNATURE: ";
const std::string signatureMarker = "@SIGNATURE:";

bool beginsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A meta line split at its first "=": the key trimmed at its end, the value at its start.
void splitMetaLine(std::string line, std::string& key, std::string& value) {
    key = StringTools::popToken(line, '=');
    StringTools::trimRight(key, true);
    value = StringTools::trimLeft(line, true);
}

} // namespace

bool DataLog::openFileForReading(const std::string& path) {
    if (logger_.isDebugEnabled())
        logger_.debug("DataLog::openFileForReading: Opening \"%\"", ParamStream::of(path));
    checkReadFile(path);
    createReadFile(path);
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
    file_->seek(0);
    Crypto::Signature own(2, true);
    Crypto::Signature standard(2, false);
    std::string stored;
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
        if (beginsWith(line, signaturePrefix)) {
            stored = line.substr(signaturePrefix.size());
            break;
        }
        own.digest(line);
        own.digest("\n");
        standard.digest(line);
        standard.digest("\n");
        if (!appending_)
            continue;
        if (!inMeta) {
            inMeta = line == "@META:";
        } else if (line == "@DATA:") {
            inMeta = false;
        } else {
            std::string key, value;
            splitMetaLine(StringTools::trimmed(line, true), key, value);
            existingMeta_[key] = value;
        }
    }
    std::string expected;
    if (StringTools::wildcardMatch(stored, "*(*)*")) {
        expected = own.signature(2, true);
    } else {
        expected = standard.signature(3, false);
        StringTools::toLower(expected);
    }
    signatureInvalid_ = expected != stored;
    file_->seek(position);
    return true;
}

bool DataLog::readMeta(const std::string& firstLine) {
    meta_.clear();
    std::string line = firstLine;
    if (line != "@META:") {
        if (!readLine(line, true) || line != "@META:")
            return false;
    }
    while (true) {
        readLine(line, true);
        if (line == "@DATA:")
            return true;
        std::string key, value;
        splitMetaLine(line, key, value);
        setMetaEntry(key, value);
    }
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
    std::string line;
    try {
        if (!readDataLine(line, false))
            return false;
    } catch (const Read_EndOfData&) {
        throw;
    } catch (const Exception& error) {
        throw Read_ReadError(ZARVEL_LOGSRC, error);
    }
    lastLine_ = line;
    return true;
}

} // namespace ZarvelCorelib
