// The write side of a data log: opening a working file (new, appended or overwritten),
// the meta block, records and raw lines, rotation, and finishing a file under its final
// name.

#include "DataLog.h"

#include "FileError.h"
#include "FileTools.h"
#include "ProcessIds.h"
#include "SignatureKeys.h"
#include "StringTools.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace ZarvelCorelib {

namespace {

const char* const writeErrorTemplate = "@data-log.write-line.write-error{Failed to write to file \"%\": %};";
const char* const fileErrorTemplate =
    "@data-log.open-write-file.file-error{Failed to open file \"%\" for writing: %};";

} // namespace

std::uint64_t DataLog::truncated(std::uint64_t milliseconds, std::int64_t period) {
    // The system zone as it is now, read into the zone kept for it (asked for every record).
    systemZone_.setToSystem();
    DateTime instant(milliseconds, systemZone_);
    instant.truncate(static_cast<std::uint64_t>(period), systemZone_);
    return instant.getMilliseconds();
}

bool DataLog::openWriteFile(std::int32_t mode, const DateTime& time) {
    logger_.debug("DataLog::openWriteFile: Opening");
    checkWriteFile();
    // A file that could never be signed is not begun: a missing or malformed key file is
    // reported before anything is created.
    Crypto::SignatureKeys::current();
    const std::string name = writeFileName(time);
    const std::string path = saveDir_ + name;
    // A held name made in memory was free when it was given out: nothing is created now.
    const bool inMemory = holdFiles_ && heldFileKeeper_ && mode != OpenAppend;
    bool existed = !inMemory && FileTools::fileExists(path);
    if (mode == OpenNew && existed) {
        // A working file of this name is a leftover of an earlier run (this log has no file
        // attached). Finished as such, it no longer blocks every open of the same period.
        std::string target;
        if (moveLeftover(name, target)) {
            logger_.warning("@data-log.open-write-file.leftover{Moved leftover file \"%\" to \"%\"};",
                            ParamStream::of(path, target));
            existed = false;
        }
    }
    // A held file made in memory is named when it is created, if ever (openMemory).
    if (holdFiles_ && heldFileNotice_ && !inMemory)
        heldFileNotice_(path);
    createWriteFile(path, mode, existed, inMemory);
    if (runNames_ && !holdFiles_)
        runNames_->noteWorkingFile(saveDir_, name);
    existingMeta_.clear();
    restartSignature();
    if (appending_ && existed) {
        bool restarted = false;
        bool checked = checkAppendFile(path, mode, restarted);
        if (!checked || restarted)
            return checked;
    }
    if (!(existingMeta_.empty() ? writeMetaHeader() : writeChangedMeta()))
        return false;
    if (!file_->flush()) {
        writeFailed_ = true;
        WriteLine_WriteError cause(writeErrorTemplate, ZARVEL_LOGSRC,
                                   ParamStream::of(path, ZarvelPlatform::lastFileErrorText()));
        releaseFile();
        openForWriting_ = appending_ = false;
        throw OpenWriteFile_WriteError(ZARVEL_LOGSRC, cause);
    }
    linesWritten_ = 0;
    count_ = 0;
    currentPath_ = path;
    logger_.debug("DataLog::openWriteFile: Opened \"%\"",
                  ParamStream::of(path, ZarvelPlatform::lastFileErrorText()));
    return true;
}

void DataLog::checkWriteFile() {
    if (file_)
        ZARVEL_THROW(
            OpenWriteFile_HaveFileAlready,
            "@data-log.open-write-file.have-file-already{Attempting to open file when file is already "
            "open};");
}

void DataLog::createWriteFile(const std::string& path, std::int32_t mode, bool existed, bool inMemory) {
    file_.reset(new (std::nothrow) DataLogFile(path));
    if (!file_)
        ZARVEL_THROW(OpenWriteFile_OutOfMemory, outOfMemoryTemplate);
    appending_ = false;
    openForReading_ = false;
    bool opened = false;
    switch (mode) {
    case OpenNew:
        opened = !existed && (inMemory ? openInMemory(path) : file_->openCreate());
        break;
    case OpenAppend:
        // An existing file is opened for reading first: its signature is checked before
        // anything is appended. A gzip file cannot be appended to.
        appending_ = true;
        opened =
            File::kindFromName(path) != File::kindGzip && (existed ? file_->openRead() : file_->openAppend());
        break;
    case OpenOverwrite:
        opened = inMemory ? openInMemory(path) : file_->openWrite();
        break;
    default:
        // No such mode: nothing was tried.
        ZarvelPlatform::setLastFileError(EINVAL);
        break;
    }
    if (!opened) {
        file_.reset();
        appending_ = false;
        ZARVEL_THROW(OpenWriteFile_FileError, fileErrorTemplate, path, ZarvelPlatform::lastFileErrorText());
    }
    openTime_ = DateTime::now();
    openForWriting_ = true;
    writeFailed_ = false;
}

bool DataLog::checkAppendFile(const std::string& path, std::int32_t mode, bool& restarted) {
    try {
        getSignature();
    } catch (const Exception& error) {
        releaseFile();
        openForWriting_ = appending_ = false;
        throw OpenWriteFile_InvalidSignature(ZARVEL_LOGSRC, error);
    }
    if (!signatureInvalid_) {
        // Verified while open for reading; from now on every line goes to the end.
        file_->close();
        if (!file_->openAppend()) {
            file_.reset();
            openForWriting_ = appending_ = false;
            ZARVEL_THROW(OpenWriteFile_FileError, fileErrorTemplate, path,
                         ZarvelPlatform::lastFileErrorText());
        }
        return true;
    }
    logger_.error(
        "@data-log.append.invalid-signature{Invalid signature on file \"%\" - cannot append new data to "
        "this file - will rename it};",
        ParamStream::of(path, ZarvelPlatform::lastFileErrorText()));
    releaseFile();
    openForWriting_ = appending_ = false;
    const std::string backup =
        path + "-" + StringTools::toString(static_cast<unsigned>(ZarvelPlatform::currentProcessId())) +
        "-tampered.make";
    if (!FileTools::moveFile(path, backup, false))
        ZARVEL_THROW(OpenWriteFile_BackupFailure,
                     "@data-log.open-write-file.backup-failure{Failed to back up existing file \"%\" (with "
                     "incorrect signature) to \"%\"};",
                     path, backup);
    restarted = true;
    return openWriteFile(mode, DateTime(0));
}

bool DataLog::writeMetaHeader() {
    return writeMetaLines(false);
}

bool DataLog::writeChangedMeta() {
    return writeMetaLines(true);
}

bool DataLog::writeMetaLines(bool onlyChanged) {
    bool written = true;
    try {
        bool headerWritten = false;
        auto writeHeader = [&] {
            headerWritten = true;
            return writeLine("@META:", true);
        };
        written = onlyChanged || writeHeader();
        for (auto entry = meta_.begin(); written && entry != meta_.end(); ++entry) {
            auto existing = existingMeta_.find(entry->first);
            if (onlyChanged && existing != existingMeta_.end() && existing->second == entry->second)
                continue;
            written = (headerWritten || writeHeader()) && writeLine(entry->first + "=" + entry->second, true);
        }
    } catch (const Exception& error) {
        releaseFile();
        openForWriting_ = appending_ = false;
        throw OpenWriteFile_WriteError(ZARVEL_LOGSRC, error);
    }
    if (!written) {
        releaseFile();
        openForWriting_ = appending_ = false;
    }
    return written;
}

bool DataLog::writeLine(const std::string& text, bool digest) {
    const std::size_t from = recordBytes_, end = from + text.size() + 1;
    if (lineBuffer_.size() < end)
        lineBuffer_.resize(end);
    std::memcpy(&lineBuffer_[from], text.data(), text.size());
    lineBuffer_[end - 1] = '\n';
    return writeLineBuffer(from, text.size() + 1, digest);
}

bool DataLog::writeLineBuffer(std::size_t from, std::size_t length, bool digest) {
    if (!file_)
        ZARVEL_THROW(WriteLine_NoFile, "@data-log.write-line.no-file{Attemting to write, but have no file};");
    if (!openForWriting_ || !file_->isWritable())
        ZARVEL_THROW(
            WriteLine_NotOpenForWriting,
            "@data-log.write-line.not-open-for-reading{Attempting to write to file \"%s\", but it is not "
            "open for writing};",
            currentPath_);
    if (!file_->write(lineBuffer_.data() + from, length)) {
        writeFailed_ = true;
        // The current path, as in every message of a line: empty while the meta block of
        // an opening is written.
        ZARVEL_THROW(WriteLine_WriteError, writeErrorTemplate, currentPath_,
                     ZarvelPlatform::lastFileErrorText());
    }
    if (digest)
        digestLines(from + length);
    ++linesWritten_;
    return true;
}

bool DataLog::writeDataHeader() {
    if (linesWritten_ != 0)
        return true;
    try {
        return writeLine("\n@DATA:", true);
    } catch (const Exception& error) {
        throw Write_FileError(ZARVEL_LOGSRC, error);
    }
}

bool DataLog::writeRecordLine(const std::string& line) {
    try {
        return writeLine(line, true);
    } catch (const Exception& error) {
        throw Write_FileError(ZARVEL_LOGSRC, error);
    }
}

bool DataLog::writeRecord() {
    // Built after the records not yet digested: those are digested in blocks (a file of
    // which a line could not be written is never signed).
    const std::size_t from = roomForRecord(recordLineBound() + 1);
    char* end = putRecordLine(&lineBuffer_[from]);
    *end++ = '\n';
    recordBytes_ = static_cast<std::size_t>(end - lineBuffer_.data());
    try {
        return writeLineBuffer(from, recordBytes_ - from, false);
    } catch (const Exception& error) {
        throw Write_FileError(ZARVEL_LOGSRC, error);
    }
}

bool DataLog::write(bool useRecordTime) {
    if (getLogType() != LogTypeRecords)
        ZARVEL_THROW(Write_TypeNotRecord,
                     "@data-log.write.type-not-zarvel{Trying to write record for non-record "
                     "data};");
    useRecordTime_ = useRecordTime;
    const bool ready = staysInFile() || (updateWriteFile() && writeDataHeader() &&
                                         (linesWritten_ != 1 || writeLine(columnLine(), true)));
    if (!ready)
        return false;
    if (!writeRecord())
        return false;
    ++count_;
    clearCells();
    return true;
}

bool DataLog::writeRaw(const std::string& line) {
    if (getLogType() != LogTypeRaw)
        ZARVEL_THROW(WriteRaw_TypeNotRaw,
                     "@data-log.write-raw.type-not-raw{Trying to write raw line for non-raw "
                     "data};");
    useRecordTime_ = false;
    if (!updateWriteFile() || !writeDataHeader() || !writeRecordLine(line))
        return false;
    ++count_;
    return true;
}

std::int64_t DataLog::rotationPeriodMilliseconds() const {
    // Asked for every record written: kept worked out with the meta entries.
    return meta_.rotationPeriod();
}

bool DataLog::updateWriteFile() {
    if (file_ && openForWriting_) {
        try {
            rotate();
        } catch (const Exception& error) {
            throw UpdateWriteFile_CloseError(ZARVEL_LOGSRC, error);
        }
        if (file_)
            return true;
    }
    const std::int64_t period = rotationPeriodMilliseconds();
    DateTime time = DateTime::now();
    if (period > 0)
        time.setMilliseconds(truncated(time.getMilliseconds(), period));
    try {
        return openWriteFile(OpenOverwrite, time);
    } catch (const Exception& error) {
        throw UpdateWriteFile_OpenError(ZARVEL_LOGSRC, error);
    }
}

bool DataLog::rotationDue() {
    const std::int64_t period = rotationPeriodMilliseconds();
    switch (rotationMode_) {
    case RotateByClock:
        return period > 0 &&
               DateTime::now().getMilliseconds() >
                   truncated(openTime_.getMilliseconds(), period) + static_cast<std::uint64_t>(period);
    case RotateByRecordTime: {
        std::uint64_t record = 0;
        if (!recordTime(record) || period <= 0)
            return false;
        if (lastRecordTime_ == 0) {
            lastRecordTime_ = record;
            return false;
        }
        const std::uint64_t boundary =
            windowStart(lastRecordTime_, period) + static_cast<std::uint64_t>(period);
        lastRecordTime_ = record;
        return record > boundary;
    }
    case RotateByCount:
        return count_ >= countLimit_ && StringTools::wildcardMatch(lastLine_, rotationPattern);
    default:
        return false;
    }
}

void DataLog::rotate() {
    if (openTime_.getMilliseconds() == 0 || currentPath_.empty() || !file_)
        return;
    if (!rotationDue())
        return;
    try {
        closeFile(false);
    } catch (const Exception& error) {
        throw Rotate_CloseError(ZARVEL_LOGSRC, error);
    }
    std::uint64_t sourceTime = 0;
    if (useRecordTime_)
        recordTime(sourceTime);
    else
        sourceTime = truncated(DateTime::now().getMilliseconds(), rotationPeriodMilliseconds());
    meta_.set("source.time", StringTools::toString(static_cast<unsigned long long>(sourceTime)));
}

bool DataLog::closeFile(bool conditional) {
    checkCloseFile();
    if (openForWriting_ && !finishFile(conditional))
        return false;
    releaseFile();
    openForReading_ = openForWriting_ = appending_ = false;
    currentPath_.clear();
    return true;
}

void DataLog::checkCloseFile() {
    if (!file_)
        ZARVEL_THROW(CloseFile_NoFile,
                     "@data-log.close-file.no-file{Attempting to close file when there is no "
                     "file};");
    if (!openForReading_ && !openForWriting_) {
        const std::string path = file_->getPath();
        releaseFile();
        ZARVEL_THROW(CloseFile_InvalidFile,
                     "@data-log.close-file.invalid-file{Attempting to close file that is not valid (%)};",
                     path);
    }
}

void DataLog::failFinish(const Exception& cause) {
    releaseFile();
    openForReading_ = openForWriting_ = appending_ = false;
    currentPath_.clear();
    throw CloseFile_WriteError(ZARVEL_LOGSRC, cause);
}

bool DataLog::finishFile(bool conditional) {
    const std::string workingPath = file_->getPath();
    // A file of which a line could not be written is incomplete: it keeps its working
    // name, unsigned, and the failure is reported.
    if (writeFailed_)
        failFinish(WriteLine_WriteError(writeErrorTemplate, ZARVEL_LOGSRC,
                                        ParamStream::of(workingPath, ZarvelPlatform::lastFileErrorText())));
    try {
        if (!writeLine("\n", true) || !writeLine("@SIGNATURE: " + signature_.signature(2, true), false))
            return false;
    } catch (const Exception& error) {
        failFinish(error);
    }
    const bool finalize = !conditional || getCollectionInterval().compare(getRotationPeriod()) == 0;
    // A held file made in memory goes to its keeper whole, to be created later.
    const bool inMemory = file_->isInMemory();
    std::string bytes = inMemory ? file_->takeBytes() : std::string();
    // Closing writes what is still buffered: only a file that closed cleanly is complete.
    if (!releaseFile()) {
        writeFailed_ = true;
        failFinish(WriteLine_WriteError(writeErrorTemplate, ZARVEL_LOGSRC,
                                        ParamStream::of(workingPath, ZarvelPlatform::lastFileErrorText())));
    }
    if (inMemory) {
        heldFileKeeper_(workingPath, std::move(bytes));
        return true;
    }
    // A held file keeps its name until it is published with the other files of its run.
    if (!finalize || holdFiles_)
        return true;
    const std::string finalPath = freeFinalName(workingPath.substr(0, workingPath.size() - 5));
    // Only the file written here is published: a link that took its name meanwhile is not.
    const bool regular = DataLogFile::isRegularFile(workingPath);
    if (!regular || !FileTools::moveFile(workingPath, finalPath, false)) {
        openForReading_ = openForWriting_ = appending_ = false;
        currentPath_.clear();
        const std::string reason =
            regular ? ZarvelPlatform::lastFileErrorText() : "it is no longer a regular file at its name";
        ZARVEL_THROW(
            CloseFile_FailedToMakeFinal,
            "@data-log.close-file.failed-to-make-final{Failed to finalize file from \"%\" to \"%\": %};",
            workingPath, finalPath, reason);
    }
    finishedPath_ = finalPath;
    if (runNames_ && workingPath.compare(0, saveDir_.size(), saveDir_) == 0)
        runNames_->forgetWorkingFile(saveDir_, workingPath.substr(saveDir_.size()));
    return true;
}

bool DataLog::openInMemory(const std::string& path) {
    HeldFileNotice notice = heldFileNotice_;
    return file_->openMemory(heldMemoryLimit_, [notice, path] {
        if (notice)
            notice(path);
    });
}

void DataLog::writeHeldFile(const std::string& path, const std::string& bytes) {
    if (!DataLogFile::createWith(path, bytes))
        ZARVEL_THROW(WriteLine_WriteError, writeErrorTemplate, path, ZarvelPlatform::lastFileErrorText());
}

void DataLog::restartSignature() {
    signature_.reset();
    recordBytes_ = 0;
}

void DataLog::digestLines(std::size_t end) {
    if (end != 0)
        signature_.digest(lineBuffer_.data(), end);
    recordBytes_ = 0;
}

} // namespace ZarvelCorelib
