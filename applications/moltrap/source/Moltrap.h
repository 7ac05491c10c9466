#pragma once
// The application class of moltrap, the WibuKey poll parser.
//
// One run converts the raw WibuKey dumps of the source directory, in sorted order, into
// the converter's node tree, then flattens the tree into one row per dongle entry,
// written as signed data logs (format "zarvel") or as monthly CSV files with the status
// file "wibukey.status" (any other format). The run, the source files and the output
// helpers are the poll parsers' shared flow (PollParserApp); this class holds the walk
// over the WibuKey tree and the rows it makes.

#include "CsvRunOutput.h"
#include "DataLogBatch.h"
#include "Node.h"
#include "PollParserApp.h"
#include "WibuKeyRow.h"

#include <memory>
#include <string>
#include <vector>

namespace Zarvel {

class Moltrap : public PollParserApp {
public:
    Moltrap(int argc, char** argv);

protected:
    std::unique_ptr<IDataConverter> createConverter() override;
    bool produceOutput() override;
    CsvOutputNames csvOutputNames() const override;

private:
    // The walk over the tree (MoltrapRows.cpp).
    void getWibuKeyData();
    void readMeta(const Node& node);
    void readDll(const Node& node);
    void readDriver(const Node& node);
    void readBox(const Node& node);
    void getWibuboxData(const Node& node);

    // CSV output (MoltrapCsv.cpp).
    void addCsvRow();
    bool writeCsv();

    // Data-log output (MoltrapDataLog.cpp).
    void addDataLogRow();
    bool writeDataLogs();

    WibuKeyRow row_;
    // The host key of the file being walked, kept to reuse its storage.
    std::string currentHostKey_;
    // The host key of the last row made (carried between runs by the status file).
    std::string lastHostKey_;
    bool sameHost_;
    bool sameBox_;
    // A data log could not be made; the run ends with exit code 2 and the source files
    // stay as they are.
    bool outputFailed_;

    // CSV output, made when the CSV output starts.
    std::unique_ptr<CsvRunOutput> csv_;
    // The CSV line of the row being added, kept to reuse its storage.
    std::string csvLine_;
    // Data-log output: the open group (rows of consecutive source files of one host key).
    DataLogBatch group_;
    // The children of the walk's file, wibuboxes and box nodes, kept to reuse their room.
    std::vector<Node> parts_;
    std::vector<Node> boxes_;
    std::vector<Node> entries_;
};

} // namespace Zarvel
