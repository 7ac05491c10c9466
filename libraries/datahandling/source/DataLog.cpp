// The data log as a whole: construction, reset and destruction, the schema with its value
// cells, the field setters and the column and record lines.

#include "DataLog.h"

#include "ByteScan.h"
#include "DecimalText.h"
#include "StringTools.h"

#include <cstring>

namespace ZarvelCorelib {

DataLog::DataLog() : signature_(2, true) {
    logger_.setModule("datalog");
    // A new log starts out as restart leaves one: no file, the meta, the schema and the cells
    // empty, the rotation settings and the versions at their first values. Restart gives a log
    // used for one file after another that state again, so that each file is read as by its own.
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
    restartSignature();
    linesSinceData_ = 0;
    linesWritten_ = 0;
    lastLine_.clear();
    saveDir_.clear();
    lead_.clear();
    currentPath_.clear();
    openTime_.setMilliseconds(0);
    lastRecordTime_ = 0;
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
        cell.kind = Cell::None;
    textBytes_ = 0;
}

void DataLog::makeCells() {
    cells_ = std::vector<Cell>(columns_.size());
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

bool DataLog::setTextField(Cell& cell, std::string_view text) {
    // Also the cases that setField leaves to this: a version-1 log, a text larger than the
    // storage of the cell, a text that holds the separator or the escape character (its
    // copy is made again here, escaped).

    textBytes_ -= cell.kind == Cell::Text ? cell.textSize : 0;
    cell.kind = Cell::None;
    try {
        // Copied and looked at in one pass, a word at a time: most texts hold neither the
        // separator nor the escape character.
        cell.textSize = text.size();
        if (copyNotingSpecial(cell.reserve(text.size()), text, logVersion_))
            cell.storeEscaped(text, fieldSeparator(logVersion_), escapeSubstitute(logVersion_),
                              escapeChar(logVersion_));
        textBytes_ += cell.textSize;
        cell.kind = Cell::Text;
    } catch (const std::bad_alloc&) {
        ZARVEL_THROW(SetField_OutOfMemory, outOfMemoryTemplate);
    }
    return true;
}

bool DataLog::copyNotingSpecial(char* target, std::string_view text, std::uint32_t version) {
    // The two characters as constants of each kind of version.
    return version == 1
               ? copyNotingEitherByte(target, text.data(), text.size(), fieldSeparator(1), escapeChar(1))
               : copyNotingEitherByte(target, text.data(), text.size(), fieldSeparator(2), escapeChar(2));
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
    std::string line(recordLineBound(), '\0');
    line.resize(static_cast<std::size_t>(putRecordLine(&line[0]) - line.data()));
    return line;
}

char* DataLog::putRecordLine(char* out) const {
    if (cells_.size() != columns_.size())
        return out;
    const char separator = fieldSeparator(logVersion_);
    char* const start = out;
    for (const Cell& cell : cells_) {
        // As StringTools::join: no separator while the line is still empty.
        if (out != start)
            *out++ = separator;
        // Numbers in decimal, as StringTools::toString writes them.
        switch (cell.kind) {
        case Cell::Text:
            copyBytes(out, cell.text.get(), cell.textSize);
            out += cell.textSize;
            break;
        case Cell::Int32:
            out = DecimalText::put(out, cell.int32);
            break;
        case Cell::Milliseconds:
            out = DecimalText::put(out, cell.milliseconds);
            break;
        case Cell::None:
            break;
        }
    }
    return out;
}

char* DataLog::Cell::grow(std::size_t size) {
    // At least twice the storage before, so that growing texts seldom move.
    std::size_t capacity = size > 2 * textCapacity ? size : 2 * textCapacity;
    if (capacity < 16)
        capacity = 16;
    text.reset(new char[capacity]);
    textCapacity = capacity;
    return text.get();
}

void DataLog::Cell::storeEscaped(std::string_view value, char separator, char substitute, char escape) {
    std::string escaped(value);
    StringTools::escapeCharInPlace(escaped, separator, substitute, escape);
    std::memcpy(reserve(escaped.size()), escaped.data(), escaped.size());
    textSize = escaped.size();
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
