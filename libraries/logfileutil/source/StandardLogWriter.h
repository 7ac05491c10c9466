#pragma once
// The data-log output of the poll parsers: writes each batch of rows into one signed data
// log in the target directory. It also declares the options "trgdir" and "format" and
// answers the output format and the source-file handling from the command line.
//
// With a run journal (setJournal) the data logs are held: each one is written, signed and
// closed under a held name (DataLog::setHoldFiles) that the journal names before the file
// is created, and gets its final name only when the run's journal is completed. The held
// data logs are made in memory first (DataLog::keepHeldFiles) and created in batches: the
// journal names a whole batch with one sync, then its files are written. A batch is
// written once it holds heldBatchBytes, and what is left by writeHeldDataLogs at the end of
// the output; a data log that grows beyond heldBatchBytes is named with the batch and then
// written straight to its file. The memory they take is so bounded.

#include "CmdParser.h"
#include "DataLog.h"
#include "DataLogRows.h"
#include "Exception.h"
#include "Logger.h"
#include "OutputJournal.h"
#include "SourceFileHandling.h"
#include "TimeSpan.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Zarvel {

class StandardLogWriter {
public:
    ZARVEL_ERROR_CLASS(No_Format_Specified);
    ZARVEL_ERROR_CLASS(Invalid_Source_File_Handling);
    ZARVEL_ERROR_CLASS(Target_VoidAppName);
    ZARVEL_ERROR_CLASS(Target_VoidModule);
    ZARVEL_ERROR_CLASS(Target_VoidDataType);
    ZARVEL_ERROR_CLASS(Target_TooShortInterval);
    ZARVEL_ERROR_CLASS(Target_VoidColumns);
    ZARVEL_ERROR_CLASS(LogWriter_WriteFailed);

    using Headers = std::map<std::string, std::string>;
    using Rows = std::map<std::int32_t, std::vector<std::string>>;

    struct Target {
        std::string directory;
        std::string applicationName;
        std::string module;
        std::string dataType;
        ZarvelCorelib::TimeSpan interval;
    };

    // The first word of every data log's name: "<lead>-<application>.<module>.<type>-<time>-NN.data".
    static const char* const dataLogLead;

    StandardLogWriter(const std::string& applicationName, const ZarvelCorelib::CmdParser& parser);
    virtual ~StandardLogWriter();

    // The journal of the run, which must outlive the writer's use; null: none.
    void setJournal(OutputJournal* journal) { journal_ = journal; }

    // "trgdir" and "format"; before the command line is parsed.
    static void declareOptions(ZarvelCorelib::CmdParser& parser);
    // The value of "format"; No_Format_Specified when absent.
    std::string getFormat();
    // The handling of "srcfilehandling"; Invalid_Source_File_Handling when absent or unknown.
    SourceFileHandling getSourceFileHandling();

    // "trgdir", else "temp/<name>" in the start-up log directory (made when a log is
    // prepared).
    void setTargetDir(const std::string& name);
    std::string targetDir() const { return target_.directory; }
    // Stored trimmed; an empty result throws (and stays stored).
    void setTargetAppName(const std::string& text);
    void setTargetModule(const std::string& text);
    void setTargetDataType(const std::string& text);
    // Decimal milliseconds; below 1 throws Target_TooShortInterval (the span stays set).
    void setTargetInterval(const std::string& text);
    // The column line; empty throws Target_VoidColumns.
    void setColumns(const std::string& text);

    // Sets up the data log for writing and opens its file.
    void prepareDataLog(ZarvelCorelib::DataLog& log);
    // Writes the rows (in row-number order) with the headers as source meta into one new
    // data log and finishes it; then empties both maps. Column 0 of a row is the time in
    // milliseconds, a negative one taken as 0; the header "time" is read alike and written
    // as its digits. With numericTail the last two columns are 32-bit numbers. Empty
    // headers or rows write nothing. A record or the data log's end that cannot be written
    // throws (LogWriter_WriteFailed or the data log's own error).
    void logWriter(Headers& headers, Rows& rows, bool numericTail);
    // The same for rows kept compactly, in their order.
    void logWriter(Headers& headers, DataLogRows& rows, bool numericTail);
    // Names the held data logs made in memory in the journal (one sync) and creates them;
    // the run's output is whole only after it. What fails throws (the journal's or the
    // data log's error, naming the file and why).
    void writeHeldDataLogs();

    // The bytes of held data logs kept in memory at most before they are written, and of
    // one data log.
    static const std::size_t heldBatchBytes;

private:
    // Stores the trimmed text; true when it is not empty.
    static bool storeTrimmed(std::string& member, const std::string& text);
    [[noreturn]] void failToWrite() const;
    // writeHeldDataLogs, with the path of a held data log that grows too large to be kept
    // in memory (null: none) named in the same sync, for its writer to create.
    void writeHeldBatch(const std::string* growing);

    Headers headerMap_;
    std::string columns_;
    SourceFileHandling sourceFileHandling_;
    std::string applicationName_;
    ZarvelCorelib::Logger logger_;
    ZarvelCorelib::CmdParser parser_;
    Target target_;
    OutputJournal* journal_ = nullptr;
    // What the run's data logs know of their names (one writer per run).
    ZarvelCorelib::DataLogRunNames runNames_;
    // Held data logs made in memory and not yet written: their paths and bytes.
    std::vector<std::string> heldPaths_;
    std::vector<std::string> heldBytes_;
    std::size_t heldSize_ = 0;
};

} // namespace Zarvel
