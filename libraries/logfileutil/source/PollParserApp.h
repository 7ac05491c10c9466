#pragma once
// The application base of the poll parsers (moltrap, vennick, caddow): the flow they share.
//
// A run has three steps, each a hook with a shared default:
//   1. getConfiguration: creates the per-run objects (CSV writer, data-log writer and the
//      program's converter from createConverter), logs "Running application", resolves
//      the CSV target directory and reads "format" and "srcfilehandling". With
//      SettingsOptional a missing or invalid value is logged and the run goes on (CSV
//      output, source files left); with SettingsRequired it ends the run with exit code 2.
//   2. parse: lists the source files and converts each, in sorted order, into the
//      converter's tree (processSourceFiles). A file that cannot be converted (no raw
//      dump of the program's kind) is reported, naming it and why, left as it is and
//      skipped: nothing of it reaches the output, and the run publishes the others and
//      ends with 2. When no file could be converted the run ends with 2 and publishes
//      nothing.
//   3. produceOutput (the program's own): walks the tree and writes every output; false
//      ends the run with 2. The data logs that the writer still holds in memory are
//      written after it (StandardLogWriter::writeHeldDataLogs).
// Before anything is converted, the run checks that each source file can be handled as
// asked (checkSourceHandling); when one cannot, the run ends with exit code 2 and touches
// nothing. Only when all three steps went through are the converted source files left,
// deleted or renamed to ".parsed" (handleParsedSourceFile): a failure before leaves
// every source file as it was. A rename replaces a regular file at the ".parsed" name
// (a source that an earlier run converted), never anything else. A source that is no
// longer the file that was converted (replaced or appended to since it was opened) is
// left where it is, with a warning, for the next run. A handling that still
// fails after the output is published puts the file on the list of pending handlings
// (PendingHandlings): no run converts it again, and every run tries its handling again.
// A source is the file, not its name: a listed file that a journal or the list records as
// converted (renamed by hand since, or moved from another source directory) is handled as
// its entry says, not converted again. Sources whose directory cannot be seen (unmounted,
// moved aside, rotated, renamed during the run) stay on the list, never forgotten, and
// each run says so once per directory on standard error.
// The per-run objects are released on every way out of the run, the file-node handles
// before the converter that frees them.
//
// All or nothing: one instance of a program runs at a time (a second one says so on
// standard error and ends with exit code 2), and a run's output goes through its journal
// (OutputJournal, "<program>.journal" in the target directory), which the CSV and the
// data-log writer use by themselves. The output is published and the source files are
// handled only after the journal has committed; a run that fails or dies before leaves
// every output as it was. Before it converts anything, a run completes (committed) or
// undoes (not committed) the journal of an earlier run that did not end. A write beyond
// the file-size limit fails like one on a full disk (SIGXFSZ is ignored).
//
// Using it for a poll parser `Foo`:
//   - derive `Foo : public PollParserApp`; its constructor passes title and application
//     name (and the settings policy) and then calls startApplication(argc, argv); main is
//     frameworkMain<Foo>. initialise, finalise and run are the shared ones.
//   - override createConverter (its IDataConverter) and produceOutput; in produceOutput
//     walk sortedFileNodes() (the converter root's file nodes by host, then time) and
//     write rows by format (isDataLogFormat()):
//       * data logs: a DataLogBatch per host group (startGroup when the host changes,
//         finish at the end); a false answer means the run must fail (produceOutput false);
//       * CSV with a host-key status file: CsvRunOutput (status read before the rows,
//         monthly files, status written at the end); other CSV layouts: a MonthlyCsvOutput
//         over *csvWriter_ and, for a status file of another form, csvWriter_->writeStatusFile;
//         each value of a line goes through CSVWriter::field;
//       * Unix seconds of a meta time for the CSV Time column: unixSecondsOf (UnixSeconds.h).
//   - write every output file through csvWriter_ and logWriter_ (CSV files, status file,
//     data logs): the run's journal covers only what goes through them;
//   - override getConfiguration to add program steps after the shared one (call it first;
//     by then an unfinished earlier run has been completed or undone).
// A program's converter uses the file-node and reader helpers of IDataConverter.

#include "AppFrame.h"
#include "CSVWriter.h"
#include "CsvOutputNames.h"
#include "Exception.h"
#include "IDataConverter.h"
#include "LogLevels.h"
#include "Node.h"
#include "OutputJournal.h"
#include "PendingHandlings.h"
#include "SourceFileHandling.h"
#include "StandardLogWriter.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Zarvel {

class PollParserApp : public ZarvelCorelib::AppFrame {
public:
    ZARVEL_ERROR_CLASS(Parse_FailedToDeleteSource);
    ZARVEL_ERROR_CLASS(Parse_FailedToRenameSource);
    ZARVEL_ERROR_CLASS(Parse_HandlingNotPossible);
    ZARVEL_ERROR_CLASS(Parse_SourceNotConverted);

    // What a missing "format" or an invalid "srcfilehandling" does to a run.
    enum SettingsPolicy { SettingsOptional, SettingsRequired };

    // Calls finalise.
    ~PollParserApp() override;

protected:
    // Version "1", standard options on, company "Zarvel, Inc.".
    PollParserApp(const std::string& title, const std::string& applicationName, SettingsPolicy policy);

    // Logger module "main", "Constructing application", the source and output options.
    bool initialise() override;
    // "Ending run".
    bool finalise() override;
    // The three steps, then the source files; the exit code.
    int run() override;

    // The run's steps; false ends the run with exit code 2 before the source files are touched.
    virtual bool getConfiguration();
    virtual bool parse();
    virtual bool produceOutput() = 0;
    // The program's converter, made once per run.
    virtual std::unique_ptr<IDataConverter> createConverter() = 0;
    // The names of the program's CSV output: the device its monthly CSV files are named
    // after and its status file. These files are never a source when the run writes into
    // its source directory, and the only CSV and status files its journal may name.
    virtual CsvOutputNames csvOutputNames() const = 0;

    // Lists the source files and converts them; false when none was listed or none could
    // be converted.
    bool processSourceFiles();
    // The file nodes of the converter's root sorted by IDataConverter::compareFileNodes,
    // without those of source files that could not be converted; the handles stay valid
    // until the run objects are released.
    const std::vector<Node>& sortedFileNodes();
    // Asked per row: compared as a view, without a call.
    bool isDataLogFormat() const { return std::string_view(format_) == "zarvel"; }
    // Log entries of a fixed text, whose text is made only when the entry can be written:
    // walks log a few of them per file at levels that default runs do not write.
    void logInfo(const char* text) { logFixed(ZarvelCorelib::LogLevelInfo, text); }
    void logDebug(const char* text) { logFixed(ZarvelCorelib::LogLevelDebug, text); }

    // Per-run objects.
    std::unique_ptr<CSVWriter> csvWriter_;
    std::unique_ptr<StandardLogWriter> logWriter_;
    std::unique_ptr<IDataConverter> converter_;

    // Settings of the run.
    std::string format_;
    SourceFileHandling sourceFileHandling_;

private:
    // The single-instance lock; false (reported on standard error) when another instance
    // holds it.
    bool takeSingleInstanceLock();
    // Reads the signature key file (once for the process); false, said in the log and on
    // standard error with the file and the reason, when it cannot be read.
    bool readSignatureKeys();
    // Writes the held data logs that the output left in memory; false, logged, when that
    // fails.
    bool writeHeldDataLogs();
    // Completes or undoes the journal that an earlier run left in the target directory.
    void recoverUnfinishedRun();
    // Makes the run's journal and gives it to the writers.
    void beginOutput();
    // A committed journal: publishes its output, handles its source files and removes it;
    // the source files that could not be handled go on the list of pending handlings and
    // are answered.
    std::vector<std::string> completeOutput(OutputJournal& journal);
    // Tries the handling of the pending source files again.
    void retryPendingHandlings();
    // Says once per directory, in the log and on standard error, which directories the
    // list of pending handlings keeps converted source files of that the run cannot see,
    // how many, and why.
    void reportAwayDirectories();
    // A listed source file that the open found to be the file of an entry converted before
    // (convertedElsewhere_ or an entry of the list kept for another directory): handled
    // as the entry says, under its present name, instead of converted; the entry leaves
    // the list, or names the file under its present name when the handling fails.
    void handleConvertedSource(const std::string& path, const PendingHandlings::Entry& entry);
    // The journal's file name without its ending: the program's file base name in lower case.
    static std::string journalName();
    void logFixed(int level, const char* text);
    // A debug entry of a source step, "<Program>::" and the text with the values put in.
    void logStep(const char* text, const std::string& first = std::string(),
                 const std::string& second = std::string());

    // Whether the target directory is the source directory itself.
    bool writesIntoSourceDirectory() const;
    // Whether a name in the target directory is the program's own output: its journal, its
    // list of pending handlings, its data logs (held or published) and its CSV output
    // (csvOutputNames).
    bool isOwnOutput(const std::string& name) const;
    // Parse_HandlingNotPossible, naming the first source file that cannot be handled as
    // asked and why, before anything is converted.
    void checkSourceHandling(const std::vector<std::string>& paths) const;
    // Leaves, deletes or renames the file; false, reported with the reason, when it fails.
    bool handleParsedSourceFile(const std::string& path, SourceFileHandling handling);
    bool renameSourceFile(const ZarvelPlatform::DirectoryAnchor& directory, const std::string& path,
                          const std::string& name);
    // An error entry, and the same line on standard error.
    void reportError(const ZarvelCorelib::Exception& error);
    // The failure of the program's own log (opening, writing or turning over its file)
    // that the error is or wraps; null when it is none. The log failing is a failure of
    // the run, never of the source being converted.
    static const ZarvelCorelib::Exception* findLogFailure(const ZarvelCorelib::Exception& error);
    // A converted source file with a link or other entry at its name: not handled, an error.
    void reportNotRegularSource(const std::string& path, SourceFileHandling handling);
    // Reports the source files that are no longer the files the journal's run converted:
    // they are left for the next run.
    void reportChangedSources(const OutputJournal& journal);
    // Deletes the per-run objects, the node handles and the converter (which frees the
    // trees) first; then undoes the output of a run that did not commit, once the writers
    // have closed their files.
    void releaseRunObjects();

    SettingsPolicy settingsPolicy_;
    // The source files converted, in conversion order, each with its identity as it was
    // opened, and their directory as the paths begin ("" without "srcdir").
    std::vector<ConvertedSource> convertedSources_;
    // The source files that could not be converted, in byte order: their nodes are left
    // out of the output, and the run ends with 2.
    std::vector<std::string> skippedSources_;
    std::string sourceDirectory_;
    // The source directory's identity as the run lists it.
    std::string sourceDirectoryIdentity_;
    std::unique_ptr<PendingHandlings> pending_;
    // Source files of the run's directory that a journal or the list recorded as converted
    // but that are not at their names as they were: a listed file of the same identity is
    // one of them (renamed by hand), and is not converted again.
    std::vector<PendingHandlings::Entry> convertedElsewhere_;
    // The directories that the run said it cannot see.
    std::set<std::string> reportedAway_;
    // A source file of an earlier run that still cannot be handled: the run ends with 2.
    bool handlingFailed_ = false;
    std::vector<Node> fileNodes_;
    std::unique_ptr<OutputJournal> journal_;
};

} // namespace Zarvel
