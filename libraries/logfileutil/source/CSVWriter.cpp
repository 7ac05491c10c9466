#include "CSVWriter.h"

#include "CsvOutputNames.h"
#include "FileError.h"
#include "FileTools.h"
#include "StatusFileWrite.h"
#include "TargetDirectory.h"

#include <charconv>

namespace Zarvel {

using ZarvelCorelib::File;
using ZarvelCorelib::ParamStream;
namespace FileTools = ZarvelCorelib::FileTools;

namespace {

const char* const openStatusToWrite =
    "@csv-writer.createstatusfile.failed-to-open-out-file{Could not open status file in \"%\": %};";
const char* const writeStatus =
    "@csv-writer.createstatusfile.failed-to-write-status-file{Could not write status file in \"%\": %};";
const char* const closeStatus =
    "@csv-writer.createstatusfile.failed-to-close-status-file{Could not close status file in \"%\": %};";

} // namespace

CSVWriter::CSVWriter(const std::string& applicationName, const ZarvelCorelib::CmdParser& parser)
    : applicationName_(applicationName), parser_(parser) {
    logger_.setModule("CSVWriter");
}

CSVWriter::~CSVWriter() = default;

template <class E> void CSVWriter::fail(const char* messageTemplate, const std::string& source) const {
    // Every failure here is a file step's: the system's reason says why.
    throw E(messageTemplate, source, ParamStream::of(targetDir_, ZarvelPlatform::lastFileErrorText()));
}

template <class E> void CSVWriter::failCsv(const char* messageTemplate, const std::string& source) const {
    // The file's own name, then the directory it is in, then why.
    const std::size_t separator = csvPath_.find_last_of("/\\");
    const std::string name = separator == std::string::npos ? csvPath_ : csvPath_.substr(separator + 1);
    throw E(messageTemplate, source,
            ParamStream::of(name, targetDir_,
                            FileTools::fileFailureReason(
                                csvPath_, "it is a symbolic link, which is never written through")));
}

void CSVWriter::getTargetDir(const std::string& name) {
    named_ = false; // the next file's path is made in the directory chosen now
    chooseTargetDirectory(parser_, name, "CSVWriter::getTargetDir", logger_, targetDir_);
}

bool CSVWriter::setCSVFileName(const std::string& deviceName, const ZarvelCorelib::DateTimeDetails& when) {
    // Consecutive rows name the same file: its path and normalised form are made once; once
    // the path in use is the normalised one, a row only looks whether the file exists.
    if (named_ && when.month == nameMonth_ && when.year == nameYear_ && deviceName == nameDevice_) {
        if (pathSettled_)
            return !csvFileExists();
    } else {
        named_ = true;
        nameDevice_ = deviceName;
        nameMonth_ = when.month;
        nameYear_ = when.year;
        name_ = joinTargetPath(targetDir_, csvFileName(deviceName, when.month, when.year));
        normalisedName_ = name_;
        FileTools::normalisePath(normalisedName_);
    }
    // The same file is stored normalised from the second call on; a name that normalises
    // to the stored one is that file too, so a target directory such as "./out" does not
    // make every second row look like a new file. Another file is new.
    pathSettled_ = name_ == csvPath_ || normalisedName_ == csvPath_;
    csvPath_ = pathSettled_ ? normalisedName_ : name_;
    return !pathSettled_ || !csvFileExists();
}

bool CSVWriter::csvFileExists() {
    // Looked up once a run: after that only the run itself makes the file (createCSV).
    const auto known = csvFilesExisting_.find(normalisedName_);
    if (known != csvFilesExisting_.end())
        return known->second;
    const bool exists = FileTools::fileExists(csvPath_);
    csvFilesExisting_.emplace(normalisedName_, exists);
    return exists;
}

void CSVWriter::createCSV(const std::string& header) {
    const EntryLook entry = lookAtEntry(csvPath_);
    if (entry.exists && !entry.regular)
        failToAppend();
    if (journal_)
        journal_->noteCsvFile(csvPath_);
    useCsvFile();
    // From here on the file is there (the open below makes it, or the run fails).
    csvFilesExisting_[normalisedName_] = true;
    // The open itself refuses a link or another non-regular file put at the name since the
    // look above: nothing is ever written through it.
    if (entry.exists) {
        if (!csvFile_->openAppend())
            failToAppend();
        return;
    }
    logger_.debug("CSVWriter::createCSV: New CSV File: %", ParamStream::of(csvPath_));
    if (!csvFile_->openWrite())
        failCsv<CSV_FailedToOpenOutCSVFile>(
            "@csv-writer.createcsv.failed-to-open-out-file{Could not open csv file \"%\" in \"%\": %};",
            ZARVEL_LOGSRC);
    if (csvFile_->writeString(header))
        csvFile_->writeString("\n");
}

void CSVWriter::failToAppend() const {
    failCsv<CSV_FailedToOpenAppendCSVFile>(
        "@csv-writer.createcsv.failed-to-open-append-file{Could not append csv file \"%\" in \"%\": %};",
        ZARVEL_LOGSRC);
}

void CSVWriter::writeLines(std::list<std::string>& lines) {
    if (lines.empty())
        return;
    startWriting();
    for (const std::string& line : lines)
        if (!csvFile_->writeString(line) || !csvFile_->writeString("\n"))
            failToWrite();
    lines.clear();
}

void CSVWriter::writeText(std::string& text) {
    if (text.empty())
        return;
    startWriting();
    if (!csvFile_->writeString(text))
        failToWrite();
    text.clear();
}

void CSVWriter::startWriting() {
    if (logger_.isDebugEnabled()) // the entry's text is made only when it is wanted
        logger_.debug("CSVWriter::CSVWriter: Writing to CSV File. ");
    if (!csvFileInUse_)
        failToWrite();
}

void CSVWriter::failToWrite() const {
    failCsv<CSV_FailedToWriteCSVFile>(
        "@csv-writer.createcsv.failed-to-write-csv-file{Could not write csv file \"%\" in \"%\": %};",
        ZARVEL_LOGSRC);
}

void CSVWriter::closeCSV() {
    if (!csvFileInUse_)
        return;
    const bool closed = csvFile_->close();
    csvFileInUse_ = false;
    if (!closed)
        failCsv<CSV_FailedToCloseCSVFile>(
            "@csv-writer.closecsv.failed-to-close-file{Could not close csv file \"%\" in \"%\": %};",
            ZARVEL_LOGSRC);
}

std::string CSVWriter::readStatusFile(const std::string& name) {
    statusPath_ = joinTargetPath(targetDir_, name);
    logger_.debug("CSVWriter::readStatusFile: Reading status file: \"%\"", ParamStream::of(statusPath_));
    statusFile_ = std::make_unique<File>(statusPath_);
    if (!FileTools::fileExists(statusPath_)) {
        logger_.debug("CSVWriter::readStatusFile: No status file. ");
        return std::string();
    }
    // The open itself refuses a link or another non-regular file, also one put at the name
    // since the look above.
    if (!statusFile_->openReadRegular())
        fail<CSV_FailedToOpenStatusFile>(
            "@csv-writer.readstatusfile.failed-to-open-in-file{Could not open status file in \"%\": %};",
            ZARVEL_LOGSRC);
    std::string line;
    statusFile_->readLine(line, '\n');
    if (!statusFile_->close())
        fail<CSV_FailedToCloseStatusFile>(closeStatus, ZARVEL_LOGSRC);
    // Under a journal the status file stays until the run commits.
    if (journal_)
        journal_->setStatusStep(statusPath_, OutputJournal::StatusRemoved);
    else if (!FileTools::deleteFile(statusPath_, false))
        fail<CSV_FailedToRemoveStatusFile>(
            "@csv-writer.readstatusfile.failed-to-remove-file{Could not remove status file in \"%\": %};",
            ZARVEL_LOGSRC);
    logger_.debug("CSVWriter::readStatusFile: Old Status: \"%\"", ParamStream::of(line));
    return line;
}

void CSVWriter::createStatusFile(const std::string& text) {
    logger_.debug("CSVWriter::createStatusFile: Creating status file: \"%\"", ParamStream::of(statusPath_));
    if (statusPath_.empty())
        fail<CSV_FailedToOpenStatusFile>(openStatusToWrite, ZARVEL_LOGSRC);
    // Written whole under a temporary name and renamed over the status file; under a
    // journal the rename waits for the run's commit.
    const auto write = [this, &text](const std::string& temporary) {
        statusFile_ = std::make_unique<File>(temporary);
        if (!statusFile_->openWrite())
            return StatusWriteResult::OpenFailed;
        const bool written = statusFile_->writeString(text) && statusFile_->writeString("\n");
        const bool closed = statusFile_->close();
        if (!written)
            return StatusWriteResult::WriteFailed;
        return closed ? StatusWriteResult::Written : StatusWriteResult::CloseFailed;
    };
    switch (writeStatusFile(statusPath_, write)) {
    case StatusWriteResult::Written:
        return;
    case StatusWriteResult::OpenFailed:
        fail<CSV_FailedToOpenStatusFile>(openStatusToWrite, ZARVEL_LOGSRC);
    case StatusWriteResult::CloseFailed:
        fail<CSV_FailedToCloseStatusFile>(closeStatus, ZARVEL_LOGSRC);
    case StatusWriteResult::WriteFailed:
        break;
    }
    fail<CSV_FailedToWriteStatusFile>(writeStatus, ZARVEL_LOGSRC);
}

StatusWriteResult
CSVWriter::writeStatusFile(const std::string& path,
                           const std::function<StatusWriteResult(const std::string&)>& write) {
    if (!journal_)
        return writeStatusFileSafely(path, write);
    journal_->noteStatusTemporary(path);
    const StatusWriteResult result = writeStatusTemporary(path, write);
    if (result == StatusWriteResult::Written)
        journal_->setStatusStep(path, OutputJournal::StatusReplaced);
    return result;
}

std::string CSVWriter::field(const std::string& value) {
    std::string text;
    appendField(text, value);
    return text;
}

void CSVWriter::appendQuoted(std::string& text, std::string_view value) {
    text += '"';
    for (char character : value) {
        if (character == '"')
            text += '"';
        text += character;
    }
    text += '"';
}

void CSVWriter::appendNumber(std::string& text, long long value) {
    char digits[24];
    const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, static_cast<std::size_t>(end - digits));
}

void CSVWriter::useCsvFile() {
    // The file object of the last CSV file, closed, serves again for the same path.
    if (!csvFile_ || csvFileInUse_ || csvFilePath_ != csvPath_) {
        csvFile_ = std::make_unique<File>(csvPath_);
        csvFilePath_ = csvPath_;
    }
    csvFileInUse_ = true;
}

} // namespace Zarvel
