#pragma once
// The CSV output of the poll parsers: one CSV file per device name and month in the
// target directory, appended to across runs, and a one-line status file that a run reads
// (and removes) at its start and writes again at its end.
//
// Lines are written exactly as the application composed them, each ended by "\n"; the
// application builds each value of a line with CSVWriter::field so that a value holding a
// comma, a quote or a line end cannot shift or break the columns. A CSV or status file
// that is a symbolic link (or anything but a regular file) is never written or read
// through; the status file is written whole under a temporary name and then renamed.
//
// With a run journal (setJournal) every CSV file is noted in the journal before it is
// opened for writing, and the status file is left as it is until the run commits: reading
// it marks it for removal, and a new one is written under its temporary name and put in
// place when the journal is completed.

#include "CmdParser.h"
#include "DateTimeDetails.h"
#include "Exception.h"
#include "File.h"
#include "Logger.h"
#include "OutputJournal.h"
#include "StatusFileWrite.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Zarvel {

class CSVWriter {
public:
    ZARVEL_ERROR_CLASS(CSV_FailedToOpenOutCSVFile);
    ZARVEL_ERROR_CLASS(CSV_FailedToOpenAppendCSVFile);
    ZARVEL_ERROR_CLASS(CSV_FailedToWriteCSVFile);
    ZARVEL_ERROR_CLASS(CSV_FailedToCloseCSVFile);
    ZARVEL_ERROR_CLASS(CSV_FailedToOpenStatusFile);
    ZARVEL_ERROR_CLASS(CSV_FailedToWriteStatusFile);
    ZARVEL_ERROR_CLASS(CSV_FailedToCloseStatusFile);
    ZARVEL_ERROR_CLASS(CSV_FailedToRemoveStatusFile);

    CSVWriter(const std::string& applicationName, const ZarvelCorelib::CmdParser& parser);
    CSVWriter(const CSVWriter&) = delete;
    CSVWriter& operator=(const CSVWriter&) = delete;
    // Closes a file still open.
    virtual ~CSVWriter();

    // The journal of the run, which must outlive the writer's use; null: none.
    void setJournal(OutputJournal* journal) { journal_ = journal; }

    // "trgdir", else "temp/<name>" in the start-up log directory (not created here).
    void getTargetDir(const std::string& name);
    std::string targetDir() const { return targetDir_; }

    // The CSV file of the device and the month of `when`: "<device>-<month>-<year>.csv"
    // in the target directory. True when the application must start a new CSV file
    // (another file than before, or the file does not exist). Whether a file exists is
    // looked up once a run; after that it is what the run itself made (createCSV).
    bool setCSVFileName(const std::string& deviceName, const ZarvelCorelib::DateTimeDetails& when);
    // Opens the current CSV file: an existing one for appending, a new one for writing
    // with the header line first.
    void createCSV(const std::string& header);
    // Writes each text as one line and empties the list; on failure the list stays.
    void writeLines(std::list<std::string>& lines);
    // Writes whole lines, each already ended by "\n", and empties the text; on failure the
    // text stays.
    void writeText(std::string& text);
    void closeCSV();

    // The first line of the status file `name` in the target directory, which is then
    // removed; "" when there is none.
    std::string readStatusFile(const std::string& name);
    // Writes the text as the one line of the status file named by readStatusFile.
    void createStatusFile(const std::string& text);
    // Writes a status file of a program's own form at `path`: `write` writes the whole
    // content to the temporary name it is given (see writeStatusFileSafely), which is
    // renamed over `path` at once, or under a journal when the run commits.
    StatusWriteResult writeStatusFile(const std::string& path,
                                      const std::function<StatusWriteResult(const std::string&)>& write);

    // A value as a CSV field: unchanged unless it holds a comma, a double quote, a line
    // feed or a carriage return; then enclosed in double quotes with each double quote
    // doubled (RFC 4180).
    static std::string field(const std::string& value);
    // Appends the value as a CSV field to the text. Inline: rows append every value
    // through it, and most values need no quotes.
    static void appendField(std::string& text, std::string_view value) {
        if (isPlainField(value))
            text += value;
        else
            appendQuoted(text, value);
    }
    // Appends a number as a CSV field, in decimal digits with a leading '-' when negative
    // (as "%lld" prints it); it never needs quotes.
    static void appendNumber(std::string& text, long long value);

private:
    // True when the value holds none of the characters that need quotes: comma, double
    // quote, line feed, carriage return (all at or below ',', one bit each in a mask).
    static bool isPlainField(std::string_view value) {
        constexpr std::uint64_t special = (1ULL << ',') | (1ULL << '"') | (1ULL << '\n') | (1ULL << '\r');
        for (const char character : value) {
            const unsigned char code = static_cast<unsigned char>(character);
            if (code <= ',' && ((special >> code) & 1) != 0)
                return false;
        }
        return true;
    }
    // Appends the value enclosed in double quotes, each double quote doubled.
    static void appendQuoted(std::string& text, std::string_view value);
    // Throws E with the template and the target directory.
    template <class E> [[noreturn]] void fail(const char* messageTemplate, const std::string& source) const;
    // Throws E about the CSV file: its name, the target directory and why (a link or another
    // non-regular file at its name, else the system's reason).
    template <class E>
    [[noreturn]] void failCsv(const char* messageTemplate, const std::string& source) const;
    [[noreturn]] void failToAppend() const;
    [[noreturn]] void failToWrite() const;
    // Logs the write and checks that a CSV file is open.
    void startWriting();
    // Makes the file object of the current CSV file the one in use.
    void useCsvFile();
    // Whether the CSV file last named exists: looked up once a run, then as the run made it.
    bool csvFileExists();

    // The CSV file object, kept after its file is closed for the next file of its path, and
    // that path; whether it is in use (from createCSV to closeCSV).
    std::unique_ptr<ZarvelCorelib::File> csvFile_;
    std::string csvFilePath_;
    bool csvFileInUse_ = false;
    std::string csvPath_;
    // The path of the last file named (device, month and year in the target directory),
    // as joined and normalised; whether the path in use is that normalised path.
    bool named_ = false;
    std::string nameDevice_;
    std::int64_t nameMonth_ = 0;
    std::int64_t nameYear_ = 0;
    std::string name_;
    std::string normalisedName_;
    bool pathSettled_ = false;
    // The CSV files of the run (by normalised path) and whether each exists.
    std::map<std::string, bool> csvFilesExisting_;
    std::unique_ptr<ZarvelCorelib::File> statusFile_;
    std::string statusPath_;
    std::string applicationName_;
    ZarvelCorelib::Logger logger_;
    ZarvelCorelib::CmdParser parser_;
    std::string targetDir_;
    OutputJournal* journal_ = nullptr;
};

} // namespace Zarvel
