#pragma once
// Reader and writer of one data log at a time.
//
// Writing: set the log type, the source meta and the columns (DataCommons), the rotation
// mode, then makeReadyToOpenWriteFile and openWriteFile (or let the first write open the
// file); store field values with setField and write each record with write; closeFile
// signs the file and gives it its final name. A file is written under a working name
// ending in ".make" and finished under the same stem with "-NN.data". A writer that holds
// its files (setHoldFiles) writes and finishes each one under a held name instead, the
// stem with "-NN.pending", which only publishHeldFile turns into the final name.
//
// Reading: openFileForReading verifies the signature (a mismatch only sets a flag), reads
// the meta block and, for record logs, the column line; read hands out the lines of a raw
// data log until it throws Read_EndOfData (readNext answers false instead).

#include "ByteScan.h"
#include "DataCommons.h"
#include "DataLogFile.h"
#include "DataLogRunNames.h"
#include "DecimalText.h"
#include "Signature.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ZarvelCorelib {

class DataLog : public DataCommons {
public:
    ZARVEL_ERROR_CLASS(OpenReadFile_HaveFileAlready);
    ZARVEL_ERROR_CLASS(OpenReadFile_FileNotFound);
    ZARVEL_ERROR_CLASS(OpenReadFile_OutOfMemory);
    ZARVEL_ERROR_CLASS(OpenReadFile_CannotOpen);
    ZARVEL_ERROR_CLASS(OpenReadFile_InvalidSignature);
    ZARVEL_ERROR_CLASS(OpenReadFile_FailedToReadMeta);
    ZARVEL_ERROR_CLASS(OpenReadFile_BadColumns);
    ZARVEL_ERROR_CLASS(OpenReadFile_ReadError);
    ZARVEL_ERROR_CLASS(GetSignature_CannotRead);
    ZARVEL_ERROR_CLASS(MakeReady_BadSaveDir);
    ZARVEL_ERROR_CLASS(OpenWriteFile_HaveFileAlready);
    ZARVEL_ERROR_CLASS(OpenWriteFile_OutOfMemory);
    ZARVEL_ERROR_CLASS(OpenWriteFile_FileError);
    ZARVEL_ERROR_CLASS(OpenWriteFile_InvalidSignature);
    ZARVEL_ERROR_CLASS(OpenWriteFile_BackupFailure);
    ZARVEL_ERROR_CLASS(OpenWriteFile_WriteError);
    ZARVEL_ERROR_CLASS(UpdateWriteFile_CloseError);
    ZARVEL_ERROR_CLASS(UpdateWriteFile_OpenError);
    ZARVEL_ERROR_CLASS(Rotate_CloseError);
    ZARVEL_ERROR_CLASS(CloseFile_NoFile);
    ZARVEL_ERROR_CLASS(CloseFile_InvalidFile);
    ZARVEL_ERROR_CLASS(CloseFile_WriteError);
    ZARVEL_ERROR_CLASS(CloseFile_FailedToMakeFinal);
    ZARVEL_ERROR_CLASS(SetField_OutOfMemory);
    ZARVEL_ERROR_CLASS(Write_TypeNotRecord);
    ZARVEL_ERROR_CLASS(Write_FileError);
    ZARVEL_ERROR_CLASS(WriteRaw_TypeNotRaw);
    ZARVEL_ERROR_CLASS(WriteLine_NoFile);
    ZARVEL_ERROR_CLASS(WriteLine_NotOpenForWriting);
    ZARVEL_ERROR_CLASS(WriteLine_WriteError);
    ZARVEL_ERROR_CLASS(WriteLine_AppendSeekError);
    ZARVEL_ERROR_CLASS(ReadLine_NoFile);
    ZARVEL_ERROR_CLASS(ReadLine_NotOpenForReading);
    ZARVEL_ERROR_CLASS(ReadLine_AtEndOfFile);
    ZARVEL_ERROR_CLASS(ReadLine_ReadError);
    ZARVEL_ERROR_CLASS(Read_EndOfData);
    ZARVEL_ERROR_CLASS(Read_TypeNotRaw);
    ZARVEL_ERROR_CLASS(Read_ReadError);

    // Open modes of openWriteFile.
    enum OpenMode { OpenNew = 0, OpenAppend = 1, OpenOverwrite = 2 };
    // Rotation modes; any other value rotates never.
    enum RotationMode { RotateByClock = 0, RotateByRecordTime = 1, RotateByCount = 2 };

    static constexpr std::uint64_t defaultCountLimit = 10000000;

    DataLog();
    // Finishes a file open for writing (signature and final name), errors swallowed.
    ~DataLog() override;
    DataLog(const DataLog&) = delete;
    DataLog& operator=(const DataLog&) = delete;

    // Finishes an open file and empties everything but the rotation settings.
    void reset();
    // Finishes an open file and empties everything, as a new log starts out (for a log
    // that only reads: the held-files setting and the last finished path are kept).
    void restart();

    // The schema operations also give every column an empty value cell.
    bool parseColumns(const std::string& spec) override;
    bool copyColumns(const std::vector<Column>& columns, const std::set<std::int32_t>& keyColumns) override;
    bool parseColumnList(const std::string& list) override;

    // --- writing ------------------------------------------------------------------------

    void setRotationMode(std::int32_t mode) { rotationMode_ = mode; }
    std::int32_t getRotationMode() const { return rotationMode_; }

    // Save directory (created with force), lead, and with finalizeOld the working files
    // that earlier runs left behind are moved to their ".data" names.
    bool makeReadyToOpenWriteFile(const std::string& saveDir, const std::string& lead, bool force,
                                  bool finalizeOld);
    // Opens the working file named by the time t (0: from the meta) in an open mode and
    // writes the meta block.
    bool openWriteFile(std::int32_t mode, const DateTime& time);

    // Stores one value of the current record; false when refused (log type, column number or type).
    // Inline: every value of every record passes here.
    bool setField(unsigned column, std::string_view text) {
        if (!takes(column, Column::TypeString))
            return false;
        // Most texts fit the storage of the cell and hold neither the separator nor the
        // escape character: copied and looked at in one pass, a word at a time.
        Cell& cell = cells_[column];
        if (logVersion_ == 1 || text.size() > cell.textCapacity ||
            copyNotingEitherByte(cell.text.get(), text.data(), text.size(), fieldSeparator(2), escapeChar(2)))
            return setTextField(cell, text);
        textBytes_ += text.size() - (cell.kind == Cell::Text ? cell.textSize : 0);
        cell.textSize = text.size();
        cell.kind = Cell::Text;
        return true;
    }
    bool setField(unsigned column, const std::string& text);
    bool setField(unsigned column, std::int32_t value) {
        if (!takes(column, Column::TypeInt32))
            return false;
        cells_[column].kind = Cell::Int32;
        cells_[column].int32 = value;
        return true;
    }
    bool setField(unsigned column, const DateTime& time) {
        return setTimeField(column, time.getMilliseconds());
    }
    // As setField with a DateTime of these milliseconds, for a caller that has only them.
    bool setTimeField(unsigned column, std::uint64_t milliseconds) {
        if (!takes(column, Column::TypeTime))
            return false;
        cells_[column].kind = Cell::Milliseconds;
        cells_[column].milliseconds = milliseconds;
        return true;
    }
    // Writes the current record (opening or rotating the file first) and empties the cells.
    bool write(bool useRecordTime);

    // Writes one captured line of a raw data log ("log.type" "raw") as it is, opening or
    // rotating the file first. The line must not hold a line feed.
    bool writeRaw(const std::string& line);
    // Writes the empty line and "@DATA:" unless a line was written since the file was
    // opened; a raw data log without captured lines still gets its data header so.
    bool writeDataHeader();

    // Closes the file: a file open for writing gets two empty lines and its signature line
    // and, unless conditional holds it back, its final name.
    bool closeFile(bool conditional);

    // --- held files ---------------------------------------------------------------------

    // For a writer whose files are published later and all together (or not at all): each
    // file is written, signed and closed under a held name, the stem, "-", the first
    // number free among final and held names, and ".pending". Neither this log nor the
    // finishing of leftovers (which takes only ".make" files) ever gives it a final name.
    // Kept by reset. With a notice, each held path is given to it before the file is
    // created, so that the caller can record the name first (what it throws ends the open,
    // with nothing created).
    using HeldFileNotice = std::function<void(const std::string& path)>;
    void setHoldFiles(bool hold, HeldFileNotice notice = HeldFileNotice()) {
        holdFiles_ = hold;
        heldFileNotice_ = std::move(notice);
    }
    // Held files made in memory (with setHoldFiles, for a file opened new or overwritten):
    // each one is written, signed and finished in memory, nothing is created, and the keeper
    // is given its held path and bytes, to create it later with writeHeldFile once its name
    // is recorded. A file of more than limit bytes is created when it grows beyond them,
    // the notice of setHoldFiles given its path first, and written on as any held file. The
    // run names (setRunNames) must be set: a held name given out counts as taken from then
    // on, before anything is at it. Kept by reset.
    using HeldFileKeeper = std::function<void(const std::string& path, std::string&& bytes)>;
    void keepHeldFiles(HeldFileKeeper keeper, std::size_t limit) {
        heldFileKeeper_ = std::move(keeper);
        heldMemoryLimit_ = limit;
    }
    // Creates a held file that a keeper was given (never over anything, never through a
    // link) with its bytes; WriteLine_WriteError, naming the file and why, when that fails.
    static void writeHeldFile(const std::string& path, const std::string& bytes);
    // The held files in a directory whose names begin with the lead and an application
    // (the first part of the base), as paths, in name order; regular files only.
    static std::vector<std::string> listHeldFiles(const std::string& directory, const std::string& lead,
                                                  const std::string& application);
    // Moves a held file to its final name: its own number, or the first free one when that
    // is taken; never replacing a file. The final path, "" when the move failed.
    static std::string publishHeldFile(const std::string& path);
    // Whether a file name is a working name (ending in ".make"): a data log that its writer
    // has not finished yet.
    static bool isWorkingName(const std::string& name);

    // --- names of a run -----------------------------------------------------------------

    // What the writer of a run knows of the names of its data logs, used and kept up to date
    // by this log (not owned; null: every number is probed from 0 and the leftovers are
    // listed for each log). Kept by reset and restart.
    void setRunNames(DataLogRunNames* names) { runNames_ = names; }
    // The name work done in this process, for tests of what many data logs cost: numbered
    // names probed, and save directories listed for leftover working files.
    struct NameWork {
        std::uint64_t numbersProbed = 0;
        std::uint64_t directoriesListed = 0;
    };
    static NameWork nameWork();

    // --- reading ------------------------------------------------------------------------

    // False when the file is not a data log (its first non-blank line is not "@META:").
    bool openFileForReading(const std::string& path);
    // The next line of a raw data log into the last line; throws Read_EndOfData at the end.
    bool read();
    // As read, but the end of the data where a line would begin answers false instead of the
    // throw (read throws Read_EndOfData still for an end met after a "@DATA:" line or inside
    // a meta block): for readers that only stop at the end.
    bool readNext();
    // After readNext answered false: the Read_EndOfData that read throws there, to be logged.
    Read_EndOfData endOfData();
    const std::string& getLine() const { return lastLine_; }
    // Verifies the signature of the attached file from its start to its first signature
    // line; a mismatch only sets the flag. The file position is kept.
    bool getSignature();
    bool isSignatureInvalid() const { return signatureInvalid_; }
    // The status of the file attached for reading as it was opened; not known without a
    // file, for a gzip file, or where the system gives no times.
    const DataLogFile::Status& getReadFileStatus() const;

    // --- state --------------------------------------------------------------------------

    const MetaMap& getExistingMeta() const { return existingMeta_; }
    const std::string& getCurrentPath() const { return currentPath_; }
    // The final path of the file finished last; "" before the first.
    const std::string& getFinishedPath() const { return finishedPath_; }
    const std::string& getSaveDir() const { return saveDir_; }
    bool isOpenForWriting() const { return openForWriting_; }
    bool isOpenForReading() const { return openForReading_; }
    bool hasFile() const { return file_ != nullptr; }

    // --- names and lines ----------------------------------------------------------------

    // Application, then module and data type where they differ from the part before.
    std::string fileNameBase() const;
    // Lead, "-", base, "-", the time digits (t, else the record's time in rotation mode 1,
    // else "source.time"; floored to the rotation period when the collection interval is
    // shorter). Without directory and ending.
    std::string dataFileName(const DateTime& time) const;
    std::string columnLine() const;
    // The value texts joined by the field separator; "" when the cells do not fit the columns.
    std::string recordLine() const;

    // Wildcard pattern of the last line read that rotation mode 2 needs to rotate.
    std::string rotationPattern;

private:
    // One value of the current record: none, a text (escaped), an int32 or milliseconds.
    // Emptying a cell keeps the storage of its text for the next record's value.
    struct Cell {
        enum Kind : std::uint8_t { None, Text, Int32, Milliseconds };
        Kind kind = None;
        std::int32_t int32 = 0;
        std::uint64_t milliseconds = 0;
        std::unique_ptr<char[]> text;
        std::size_t textSize = 0;
        std::size_t textCapacity = 0;

        // Storage for a text of size bytes (its earlier bytes are not kept).
        char* reserve(std::size_t size) { return size <= textCapacity ? text.get() : grow(size); }
        char* grow(std::size_t size);
        // Stores the value with the separator and the escape character escaped.
        void storeEscaped(std::string_view value, char separator, char substitute, char escape);
    };

    // Whether setField stores a value of the type in the column: a record log, and a cell
    // and a column of that type at the position.
    bool takes(unsigned column, std::int32_t type) const {
        return getLogType() == LogTypeRecords && column < columns_.size() && column < cells_.size() &&
               columns_[column].type == type;
    }
    // setField of a text in any case: the cell's storage grown, the special characters of
    // any version escaped. The column was checked.
    bool setTextField(Cell& cell, std::string_view text);
    void clearCells();
    void makeCells();
    // Copies a field's text to target; whether it holds the separator or the escape
    // character of the log version.
    static bool copyNotingSpecial(char* target, std::string_view text, std::uint32_t version);
    // Closes and drops the attached file, if any; the result of closing.
    bool releaseFile();

    // The name (without directory) under which a file of time t is written: the working
    // name, or for a log that holds its files the first free held name.
    std::string writeFileName(const DateTime& time) const;
    void prepareSaveDir();
    void finalizeOldFiles();
    void finalizeOldFile(const std::string& name);
    // Moves a leftover working file to its ".data" name (or, when that is taken, to the
    // first free final name), never replacing a file; false when that fails.
    bool moveLeftover(const std::string& name, std::string& target);
    // A final or leftover name (without ".data") is taken when a file of that stem exists
    // as data, queued or set aside by the sending client.
    static bool isNameTaken(const std::string& stem);
    // Whether stem-NN is taken: as a final name, or with held as a held name too.
    static bool isNumberTaken(const std::string& stem, unsigned long long number, bool held);
    static std::string firstFreeFinalName(const std::string& stem);
    // The first free number of the stem (a path without "-NN" and ending) among final names,
    // or with held among final and held names; probed from where the run found the last one.
    unsigned long long firstFreeNumber(const std::string& stem, bool held) const;
    // The first free final name of the stem, as firstFreeNumber finds it.
    std::string freeFinalName(const std::string& stem) const;

    void checkWriteFile();
    void createWriteFile(const std::string& path, std::int32_t mode, bool existed, bool inMemory);
    // Opens the new file in memory (keepHeldFiles), to be named and created at the path
    // when it grows beyond the limit.
    bool openInMemory(const std::string& path);
    // True to go on with the open; restarted when the file was moved aside and the open
    // started over (its result is then the open's result).
    bool checkAppendFile(const std::string& path, std::int32_t mode, bool& restarted);
    bool writeMetaHeader();
    bool writeChangedMeta();
    bool writeMetaLines(bool onlyChanged);
    // Writes the line and its line feed in one piece, for the file and (with digest) for
    // the signature, which takes the records not yet digested first.
    bool writeLine(const std::string& text, bool digest);
    // Writes the length bytes of the line buffer from `from` (a line with its line feed,
    // after the records not yet digested) and with digest digests all of them.
    bool writeLineBuffer(std::size_t from, std::size_t length, bool digest);
    // Digests the first end bytes of the line buffer: no record is left to digest.
    void digestLines(std::size_t end);
    // Where the next record line (of at most bound bytes) is built in the line buffer.
    std::size_t roomForRecord(std::size_t bound) {
        if (recordBytes_ + bound > recordDigestBlock)
            digestLines(recordBytes_);
        if (lineBuffer_.size() < recordBytes_ + bound)
            lineBuffer_.resize(recordBytes_ + bound);
        return recordBytes_;
    }
    // A new signature: nothing digested, no record waiting.
    void restartSignature();
    bool writeRecordLine(const std::string& line);
    // Writes the current record's line, built in the line buffer.
    bool writeRecord();
    // The most bytes that putRecordLine can write: a separator and the widest number for
    // each cell, and the bytes of the texts counted as they were set; never less than the
    // line, without a look at each cell.
    std::size_t recordLineBound() const {
        constexpr std::size_t widestNumber = DecimalText::maximumDigits > DecimalText::maximumInt32Digits
                                                 ? DecimalText::maximumDigits
                                                 : DecimalText::maximumInt32Digits;
        return cells_.size() != columns_.size() ? 0 : cells_.size() * (1 + widestNumber) + textBytes_;
    }
    // Writes what recordLine gives at out; the end of what was written.
    char* putRecordLine(char* out) const;
    bool updateWriteFile();
    void rotate();
    bool rotationDue();
    std::int64_t rotationPeriodMilliseconds() const;
    // The instant truncated to period milliseconds on the wall clock of the system zone.
    std::uint64_t truncated(std::uint64_t milliseconds, std::int64_t period);
    // As truncated, answered from the window of the time truncated before where the time
    // lies in it and the zone and the period are the same.
    std::uint64_t windowStart(std::uint64_t milliseconds, std::int64_t period);
    // The record's "time" value when the log has a time column "time" with a value set.
    bool recordTime(std::uint64_t& milliseconds) const {
        const std::int32_t position = timeColumn_;
        if (position < 0 || static_cast<std::size_t>(position) >= cells_.size() ||
            columns_[static_cast<std::size_t>(position)].type != Column::TypeTime)
            return false;
        const Cell& cell = cells_[static_cast<std::size_t>(position)];
        if (cell.kind != Cell::Milliseconds)
            return false;
        milliseconds = cell.milliseconds;
        return true;
    }
    // Whether the record goes to the file open for writing, which has its data header and
    // column line, as the rotation by record time answers for a record in the window of the
    // one before (what that keeps is kept as it would be); false leaves everything to
    // updateWriteFile, which answers every case.
    bool staysInFile();
    void checkCloseFile();
    bool finishFile(bool conditional);
    [[noreturn]] void failFinish(const Exception& cause);

    void checkReadFile(const std::string& path);
    void createReadFile(const std::string& path);
    // Attaches the file opened for reading; checkReadFile and createReadFile throw what
    // keeps it from being opened.
    void openReadFile(const std::string& path);
    // Digests the file from its start up to its first signature line and gives that line's
    // signature text ("" when there is none); collects the existing meta when appending.
    std::string digestToSignature(Crypto::Signature& signature);
    // The same over a plain file as it is stored, whole from memory or in blocks.
    std::string digestStoredBytes(Crypto::Signature& signature);
    // The block's entries replace the ones there, in place where they are the same keys.
    bool readMeta(const std::string& firstLine);
    // As readLine(buffer, true), with the line as a view (into a file held whole or buffer).
    bool readMetaLine(std::string& buffer, std::string_view& line);
    // The entries of a meta block in a file held whole, in one pass over its lines, as
    // readMeta takes them from readMetaLine: true at the "@DATA:" line, false at the end of
    // the data, and without reading a line for any other file.
    bool readWholeMetaEntries();
    bool readColumns();
    void checkReadLine();
    bool readLine(std::string& line, bool skipEmpty);
    bool readDataLine(std::string& line, bool skipEmpty);
    // As readDataLine(line, false) for a plain data line of a file held whole; false, with
    // nothing read, for any other line or file.
    bool takeDataLine(std::string& line);

    Logger logger_;
    MetaMap existingMeta_;
    std::vector<Cell> cells_;
    // The bytes of the texts that the cells hold (at least; exactly once they were emptied).
    std::size_t textBytes_ = 0;
    std::uint32_t linesSinceData_ = 0;
    std::uint32_t linesWritten_ = 0;
    std::string lastLine_;
    // The line being read; its buffer and the last line's are used in turn.
    std::string readBuffer_;
    bool signatureInvalid_ = true;
    std::string saveDir_;
    std::string lead_;
    std::string currentPath_;
    std::string finishedPath_;
    std::unique_ptr<DataLogFile> file_;
    DateTime openTime_;
    Crypto::Signature signature_;
    bool openForWriting_ = false;
    bool openForReading_ = false;
    bool appending_ = false;
    bool useRecordTime_ = false;
    std::int32_t rotationMode_ = RotateByClock;
    // The time of the record written last (rotation mode 1); 0 before the first.
    std::uint64_t lastRecordTime_ = 0;
    // Where the system zone is read for each truncation, and the stamp of its last reading
    // for a record's window.
    TimeZone systemZone_;
    TimeZone::SystemStamp zoneStamp_;
    // The record times [from, to) that truncate to start in the zone and for the period
    // kept with them; empty when not known.
    struct Window {
        std::uint64_t from = 0;
        std::uint64_t to = 0;
        std::int64_t period = 0;
        std::int64_t standardOffset = 0;
        std::int64_t daylightShift = 0;
        TimeZone::Rule startRule;
        TimeZone::Rule endRule;
        std::uint64_t start = 0;
    };
    Window window_;
    std::uint64_t countLimit_ = defaultCountLimit;
    // Records written since the file was opened (rotation mode 2).
    std::uint64_t count_ = 0;
    // The record lines written but not yet digested (recordBytes_ of them; digested once
    // they fill a block, or with the next other line), then the line being written; only
    // ever grows.
    std::string lineBuffer_;
    std::size_t recordBytes_ = 0;
    static constexpr std::size_t recordDigestBlock = 4096;
    // A line, the flush or the close of the file open for writing failed: it must never
    // get a final name.
    bool writeFailed_ = false;
    // Files are held for a later publication (setHoldFiles).
    bool holdFiles_ = false;
    HeldFileNotice heldFileNotice_;
    HeldFileKeeper heldFileKeeper_;
    std::size_t heldMemoryLimit_ = 0;
    DataLogRunNames* runNames_ = nullptr;
};

// The string form is the view form; a std::string argument picks it over the conversion.
inline bool DataLog::setField(unsigned column, const std::string& text) {
    return setField(column, std::string_view(text));
}

} // namespace ZarvelCorelib
