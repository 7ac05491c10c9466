#include "StandardLogWriter.h"

#include "DateTime.h"
#include "SourceFileHandling.h"
#include "StringTools.h"
#include "TargetDirectory.h"

namespace Zarvel {

using ZarvelCorelib::DataLog;
using ZarvelCorelib::DateTime;
namespace StringTools = ZarvelCorelib::StringTools;

namespace {

// The instant of a row or of a data log from its text, a signed millisecond count. The
// instants of a data log start at 0 and a DateTime counts no further than the largest
// signed value (which toInt64 gives for any larger count): a negative count is taken as 0,
// so that the rows, the file name and the meta block hold the same instant, and the rows of
// one instant stay in one file.
std::uint64_t dataLogMilliseconds(std::string_view text) {
    const std::int64_t milliseconds = StringTools::toInt64(text);
    return milliseconds < 0 ? 0 : static_cast<std::uint64_t>(milliseconds);
}

} // namespace

StandardLogWriter::StandardLogWriter(const std::string& applicationName,
                                     const ZarvelCorelib::CmdParser& parser)
    : sourceFileHandling_(SourceFileHandling::Leave), applicationName_(applicationName), parser_(parser) {
    logger_.setModule("StandardLogWriter");
}

StandardLogWriter::~StandardLogWriter() = default;

void StandardLogWriter::declareOptions(ZarvelCorelib::CmdParser& parser) {
    parser.addValueOption("Target dir", 0, "trgdir");
    parser.addChoiceOption("Output format", 0, "format", {"csv", "zarvel"});
}

std::string StandardLogWriter::getFormat() {
    std::string format;
    if (!parser_.getValue("format", format))
        ZARVEL_THROW(No_Format_Specified,
                     "@standard-log-writer.no.format-specified{No format specified in the command line.");
    return format;
}

SourceFileHandling StandardLogWriter::getSourceFileHandling() {
    SourceFileHandling handling = SourceFileHandling::Leave;
    if (!requestedSourceFileHandling(parser_, handling))
        ZARVEL_THROW(
            Invalid_Source_File_Handling,
            "@standard-log-writer.invalid.souce.file-handling{Invalid source file handling in the command "
            "line.");
    sourceFileHandling_ = handling;
    return handling;
}

void StandardLogWriter::setTargetDir(const std::string& name) {
    chooseTargetDirectory(parser_, name, "StandardLogWriter::setTargetDir", logger_, target_.directory);
}

bool StandardLogWriter::storeTrimmed(std::string& member, const std::string& text) {
    member = text;
    StringTools::trim(member, true);
    return !member.empty();
}

void StandardLogWriter::setTargetAppName(const std::string& text) {
    if (!storeTrimmed(target_.applicationName, text))
        ZARVEL_THROW(Target_VoidAppName,
                     "StandardLogWriter::setTargetAppName: Application name cannot be empty");
}

void StandardLogWriter::setTargetModule(const std::string& text) {
    if (!storeTrimmed(target_.module, text))
        ZARVEL_THROW(Target_VoidModule, "StandardLogWriter::setTargetModule: Module cannot be empty");
}

void StandardLogWriter::setTargetDataType(const std::string& text) {
    if (!storeTrimmed(target_.dataType, text))
        ZARVEL_THROW(Target_VoidDataType, "StandardLogWriter::setTargetDataType: Data type cannot be empty");
}

void StandardLogWriter::setTargetInterval(const std::string& text) {
    target_.interval.setMilliseconds(StringTools::toUInt(text));
    if (StringTools::toInt(text) < 1)
        ZARVEL_THROW(Target_TooShortInterval,
                     "StandardLogWriter::setTargetInterval: Interval cannot be less than PT1S");
}

void StandardLogWriter::setColumns(const std::string& text) {
    columns_ = text;
    if (columns_.empty())
        ZARVEL_THROW(Target_VoidColumns, "StandardLogWriter::setColumns: Columns cannot be empty");
}

const char* const StandardLogWriter::dataLogLead = "Zarvel";

void StandardLogWriter::prepareDataLog(DataLog& log) {
    const std::string lead = dataLogLead;
    log.setLogType(DataLog::LogTypeRecords);
    const ZarvelCorelib::TimeSpan oneHour(3600000);
    log.setSource(target_.applicationName, target_.module, target_.dataType, target_.interval, oneHour, 1);
    log.rotationPattern = "*";
    log.parseColumns(columns_);
    for (const auto& entry : headerMap_)
        log.setSourceMeta(entry.first, entry.second);
    log.setRotationMode(DataLog::RotateByRecordTime);
    // The logs of the run share what they know of their names: each probes and lists only
    // what the ones before it did not.
    log.setRunNames(&runNames_);
    if (!log.makeReadyToOpenWriteFile(target_.directory, lead, true, true))
        logger_.error("StandardLogWriter::prepareDataLog: Failed to prepare for log file in target dir \"" +
                      target_.directory + "\"");
    // Each held file is made in memory and named in the journal before it is created
    // (writeHeldDataLogs): publication gives final names to these files and to nothing else.
    if (journal_) {
        // A data log larger than a batch is named (with the batch) and created as it grows
        // beyond it, and written on in its file.
        log.setHoldFiles(true, [this](const std::string& path) { writeHeldBatch(&path); });
        // Also the files of one data log's rows that the rotation splits count at once: a
        // full batch is written as soon as it is full.
        log.keepHeldFiles(
            [this](const std::string& path, std::string&& bytes) {
                heldSize_ += bytes.size();
                heldPaths_.push_back(path);
                heldBytes_.push_back(std::move(bytes));
                if (heldSize_ >= heldBatchBytes)
                    writeHeldDataLogs();
            },
            heldBatchBytes);
    }
    if (!log.openWriteFile(DataLog::OpenNew, DateTime(0)))
        logger_.error("StandardLogWriter::logWriter: Failed to open data log file for target dir \"" +
                      target_.directory + "\"");
}

void StandardLogWriter::failToWrite() const {
    ZARVEL_THROW(
        LogWriter_WriteFailed,
        "@standard-log-writer.log-writer.write-failed{Could not write data log in target dir \"%\"};",
        target_.directory);
}

void StandardLogWriter::logWriter(Headers& headers, Rows& rows, bool numericTail) {
    DataLogRows table;
    for (const auto& row : rows)
        table.add(row.second);
    const bool writes = !headers.empty() && !rows.empty();
    logWriter(headers, table, numericTail);
    if (writes)
        rows.clear();
}

void StandardLogWriter::logWriter(Headers& headers, DataLogRows& rows, bool numericTail) {
    logger_.debug("StandardLogWriter::logWriter: Now logging collected data...");
    if (headers.empty() || rows.empty())
        return;
    headerMap_ = headers;
    // The data log's time (its name and "source.time") is that of the rows, read alike.
    const auto time = headerMap_.find("time");
    if (time != headerMap_.end())
        time->second =
            StringTools::toString(static_cast<unsigned long long>(dataLogMilliseconds(time->second)));
    DataLog log;
    prepareDataLog(log);
    // The values go to the log as views of the rows, the numbers read from them: no copy,
    // and the time as its milliseconds.
    const std::size_t rowCount = rows.size();
    for (std::size_t row = 0; row < rowCount; ++row) {
        const DataLogRows::Row values = rows.row(row);
        const std::size_t count = values.size();
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned column = static_cast<unsigned>(i);
            const std::string_view value = values[i];
            if (i == 0)
                log.setTimeField(column, dataLogMilliseconds(value));
            else if (numericTail && (i + 1 == count || i + 2 == count))
                log.setField(column, static_cast<std::int32_t>(StringTools::toInt(value)));
            else
                log.setField(column, value);
        }
        if (!log.write(true))
            failToWrite();
    }
    // A data log that could not be finished is not written: the run must fail.
    if (!log.closeFile(false))
        failToWrite();
    logger_.debug("StandardLogWriter::logWriter: Done logging data to disk.");
    headers.clear();
    rows.clear();
}

const std::size_t StandardLogWriter::heldBatchBytes = std::size_t(4) << 20;

void StandardLogWriter::writeHeldDataLogs() {
    writeHeldBatch(nullptr);
}

void StandardLogWriter::writeHeldBatch(const std::string* growing) {
    // Taken out first: a batch that fails is not tried again (the run fails, and its journal
    // undoes what the batch made).
    std::vector<std::string> paths;
    std::vector<std::string> bytes;
    paths.swap(heldPaths_);
    bytes.swap(heldBytes_);
    heldSize_ = 0;
    if (growing)
        paths.push_back(*growing);
    if (paths.empty())
        return;
    journal_->noteHeldDataLogs(paths);
    for (std::size_t held = 0; held < bytes.size(); ++held) {
        DataLog::writeHeldFile(paths[held], bytes[held]);
        // Written: its memory goes at once.
        std::string().swap(bytes[held]);
    }
}

} // namespace Zarvel
