#pragma once
// The application class of moltrap, the WibuKey poll parser.
//
// One run converts the raw WibuKey dumps of the source directory, in sorted order, into
// the converter's node tree, then flattens the tree into one row per dongle entry,
// written as signed data logs (format "zarvel") or as monthly CSV files with the status
// file "wibukey.status" (any other format). Only when all of that output is written,
// flushed and closed are the converted source files left, deleted or renamed to
// ".parsed"; a failure before leaves every source file as it was.

#include "AppFrame.h"
#include "CSVWriter.h"
#include "Exception.h"
#include "Node.h"
#include "RawPollCvtrWibuKey.h"
#include "StandardLogWriter.h"
#include "WibuKeyRow.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zarvel {

class Moltrap : public ZarvelCorelib::AppFrame {
public:
    ZARVEL_ERROR_CLASS(Parse_FailedToDeleteSource);
    ZARVEL_ERROR_CLASS(Parse_FailedToRenameSource);

    // Source-file handling codes.
    enum SourceFileHandling { LeaveSource = 0, DeleteSource = 1, RenameSource = 2 };

    Moltrap(int argc, char** argv);
    ~Moltrap() override;

protected:
    bool initialise() override;
    bool finalise() override;
    int run() override;

private:
    // Source files (MoltrapSources.cpp).
    bool processSourceFiles();
    void handleParsedSourceFiles();
    void handleParsedSourceFile(const std::string& path);
    void renameSourceFile(const std::string& path);

    // The walk over the tree (MoltrapRows.cpp).
    void getWibuKeyData();
    void readMeta(const Node& node);
    void readDll(const Node& node);
    void readDriver(const Node& node);
    void readBox(const Node& node);
    void getWibuboxData(const Node& node);

    // CSV output (MoltrapCsv.cpp).
    void addCsvRow();
    void writeCsvHeader();
    bool writeCsv();

    // Data-log output (MoltrapDataLog.cpp).
    void addDataLogRow();
    bool setupDataLogWriter(const std::string& collectionInterval);
    void writeDataLogGroup();
    bool writeDataLogs();

    // Deletes the per-run objects, the converter (and with it every tree) first.
    void releaseRunObjects();

    // Per-run objects.
    std::unique_ptr<CSVWriter> csvWriter_;
    std::unique_ptr<StandardLogWriter> logWriter_;
    std::unique_ptr<RawPollCvtrWibuKey> converter_;

    // Settings of the run.
    std::string format_;
    int sourceFileHandling_;

    // The converter's root, and the source files converted into it, in conversion order.
    Node rootNode_;
    std::vector<std::string> convertedSources_;

    WibuKeyRow row_;
    std::string currentHostKey_;
    // The host key of the last row made (carried between runs by the status file).
    std::string lastHostKey_;
    bool sameHost_;
    bool sameBox_;
    bool csvFileOpen_;
    // Some output could not be made; the run ends with exit code 2 and the source files
    // stay as they are.
    bool outputFailed_;

    // CSV output.
    std::list<std::string> pendingCsvLines_;
    std::size_t batchSize_;

    // Data-log output: the open group (rows of consecutive source files of one host key).
    std::map<std::string, std::string> groupHeader_;
    std::map<std::int32_t, std::vector<std::string>> groupRows_;
    std::int32_t nextRowNumber_;
    std::string groupCollectionInterval_;
    std::string columnLine_;
};

} // namespace Zarvel
