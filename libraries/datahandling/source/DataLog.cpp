// The data log as a whole: construction, reset and destruction, the schema with its value
// cells, the field setters and the column and record lines.

#include "DataLog.h"

#include "StringTools.h"

#include <charconv>

namespace ZarvelCorelib {

DataLog::DataLog() : signature_(2, true) {
    logger_.setModule("datalog");
    // A new log starts out as restart leaves one: no file, the meta, the schema and the
    // cells empty, the rotation settings and the versions at their first values. Restart
    // gives a log used for one file after another that state again, so that each file is
    // read as by a log of its own.
    restart();
}

DataLog::~DataLog() {
    clearCells();
    if (file_) {
        try {
            closeFile(false);
        } catch (const Exception&) {
        }
        releaseFile();
    }
}

void DataLog::reset() {
    logger_.debug("DataLog::reset: Resetting");
    if (file_) {
        try {
            closeFile(false);
        } catch (const Exception&) {
            releaseFile();
        }
    }
    cells_.clear();
    clearCommons();
    existingMeta_.clear();
    signature_.reset();
    linesSinceData_ = 0;
    linesWritten_ = 0;
    lastLine_.clear();
    saveDir_.clear();
    lead_.clear();
    currentPath_.clear();
    openTime_.setMilliseconds(0);
    lastRecordTime_.setMilliseconds(0);
    count_ = 0;
    openForWriting_ = false;
    openForReading_ = false;
    appending_ = false;
    writeFailed_ = false;
    signatureInvalid_ = true;
}

bool DataLog::releaseFile() {
    if (!file_)
        return false;
    bool closed = file_->close();
    file_.reset();
    return closed;
}

void DataLog::clearCells() {
    for (Cell& cell : cells_)
        cell = std::monostate();
}

void DataLog::makeCells() {
    cells_.assign(columns_.size(), std::monostate());
}

bool DataLog::parseColumns(const std::string& spec) {
    bool parsed = DataCommons::parseColumns(spec);
    if (parsed)
        makeCells();
    return parsed;
}

bool DataLog::copyColumns(const std::vector<Column>& columns, const std::set<std::int32_t>& keyColumns) {
    bool copied = DataCommons::copyColumns(columns, keyColumns);
    if (copied)
        makeCells();
    return copied;
}

bool DataLog::parseColumnList(const std::string& list) {
    try {
        return DataCommons::parseColumnList(list);
    } catch (const Exception& error) {
        Exception passed(error);
        passed.addSource(ZARVEL_LOGSRC);
        throw passed;
    }
}

bool DataLog::setField(unsigned column, const std::string& text) {
    if (getLogType() != LogTypeRecords || column >= columns_.size() || column >= cells_.size() ||
        columns_[column].type != Column::TypeString)
        return false;
    cells_[column] = std::monostate();
    try {
        std::string stored = text;
        const char separator = fieldSeparator(logVersion_);
        const char escape = escapeChar(logVersion_);
        if (stored.find(separator) != std::string::npos || stored.find(escape) != std::string::npos)
            StringTools::escapeCharInPlace(stored, separator, escapeSubstitute(logVersion_), escape);
        cells_[column] = std::move(stored);
    } catch (const std::bad_alloc&) {
        ZARVEL_THROW(SetField_OutOfMemory, outOfMemoryTemplate);
    }
    return true;
}

bool DataLog::setField(unsigned column, std::int32_t value) {
    if (getLogType() != LogTypeRecords || column >= columns_.size() || column >= cells_.size() ||
        columns_[column].type != Column::TypeInt32)
        return false;
    cells_[column] = value;
    return true;
}

bool DataLog::setField(unsigned column, const DateTime& time) {
    if (getLogType() != LogTypeRecords || column >= columns_.size() || column >= cells_.size() ||
        columns_[column].type != Column::TypeTime)
        return false;
    cells_[column] = time.getMilliseconds();
    return true;
}

std::string DataLog::columnLine() const {
    const char separator = fieldSeparator(logVersion_);
    std::string line;
    for (std::size_t position = 0; position < columns_.size(); ++position) {
        if (position > 0)
            line += separator;
        line += columnEntry(columns_[position], keyColumns_.count(static_cast<std::int32_t>(position)) != 0);
    }
    return line;
}

std::string DataLog::recordLine() const {
    if (cells_.size() != columns_.size())
        return std::string();
    const char separator = fieldSeparator(logVersion_);
    std::string line;
    char digits[24];
    for (const Cell& cell : cells_) {
        // As StringTools::join: no separator while the line is still empty.
        if (!line.empty())
            line += separator;
        // Numbers in decimal, as StringTools::toString writes them.
        if (const std::string* text = std::get_if<std::string>(&cell))
            line += *text;
        else if (const std::int32_t* number = std::get_if<std::int32_t>(&cell))
            line.append(digits, std::to_chars(digits, digits + sizeof digits, *number).ptr);
        else if (const std::uint64_t* milliseconds = std::get_if<std::uint64_t>(&cell))
            line.append(digits, std::to_chars(digits, digits + sizeof digits, *milliseconds).ptr);
    }
    return line;
}

bool DataLog::recordTime(std::uint64_t& milliseconds) const {
    std::int32_t position = columnIndex("time");
    if (position < 0 || static_cast<std::size_t>(position) >= cells_.size() ||
        columns_[static_cast<std::size_t>(position)].type != Column::TypeTime)
        return false;
    const std::uint64_t* value = std::get_if<std::uint64_t>(&cells_[static_cast<std::size_t>(position)]);
    if (value == nullptr)
        return false;
    milliseconds = *value;
    return true;
}

void DataLog::restart() {
    reset();
    rotationMode_ = RotateByClock;
    useRecordTime_ = false;
    countLimit_ = defaultCountLimit;
    rotationPattern.clear();
    // The versions that reading a meta block set.
    logVersion_ = firstLogVersion;
    sourceVersion_ = firstSourceVersion;
}

} // namespace ZarvelCorelib
