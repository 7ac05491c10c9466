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
//      converter's tree (processSourceFiles); a failed conversion ends the run with 2.
//   3. produceOutput (the program's own): walks the tree and writes every output; false
//      ends the run with 2.
// Only when all three went through are the converted source files left, deleted or
// renamed to ".parsed" (handleParsedSourceFiles): a failure before leaves every source
// file as it was, and a rename never replaces a file. The per-run objects are released on
// every way out of the run, the file-node handles before the converter that frees them.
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
//         over *csvWriter_ and, for a status file of another form, writeStatusFileSafely;
//         each value of a line goes through CSVWriter::field;
//       * Unix seconds of a meta time for the CSV Time column: unixSecondsOf (UnixSeconds.h).
//   - override getConfiguration to add program steps after the shared one (call it first).
// A program's converter uses the file-node and reader helpers of IDataConverter.

#include "AppFrame.h"
#include "CSVWriter.h"
#include "Exception.h"
#include "IDataConverter.h"
#include "Node.h"
#include "StandardLogWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace Zarvel {

class PollParserApp : public ZarvelCorelib::AppFrame {
public:
    ZARVEL_ERROR_CLASS(Parse_FailedToDeleteSource);
    ZARVEL_ERROR_CLASS(Parse_FailedToRenameSource);

    // Source-file handling codes.
    enum SourceFileHandling { LeaveSource = 0, DeleteSource = 1, RenameSource = 2 };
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

    // Lists the source files and converts them; false when none was listed or one failed.
    bool processSourceFiles();
    // The file nodes of the converter's root sorted by IDataConverter::compareFileNodes;
    // the handles stay valid until the run objects are released.
    const std::vector<Node>& sortedFileNodes();
    bool isDataLogFormat() const { return format_ == "zarvel"; }

    // Per-run objects.
    std::unique_ptr<CSVWriter> csvWriter_;
    std::unique_ptr<StandardLogWriter> logWriter_;
    std::unique_ptr<IDataConverter> converter_;

    // Settings of the run.
    std::string format_;
    int sourceFileHandling_;

private:
    // Leaves, deletes or renames every converted file; those that fail are named together
    // in one Parse_FailedToDeleteSource or Parse_FailedToRenameSource.
    void handleParsedSourceFiles();
    void handleParsedSourceFile(const std::string& path);
    void renameSourceFile(const std::string& path);
    // Deletes the per-run objects, the node handles and the converter (which frees the
    // trees) first.
    void releaseRunObjects();

    SettingsPolicy settingsPolicy_;
    // The source files converted, in conversion order.
    std::vector<std::string> convertedSources_;
    std::vector<Node> fileNodes_;
};

} // namespace Zarvel
