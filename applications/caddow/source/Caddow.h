#pragma once
// The application class of caddow, the CodeMeter poll parser.
//
// One run converts the raw CodeMeter dumps of the source directory, in sorted order, into
// the converter's node tree, then flattens the tree into one row per product item of each
// firm of each container, written as signed data logs (format "zarvel") or as monthly CSV
// files with the status file "codemeter.status" (any other format). The run, the source
// files and the output helpers are the poll parsers' shared flow (PollParserApp); this
// class holds the walk over the CodeMeter tree and the rows it makes.

#include "CodeMeterRow.h"
#include "CsvRunOutput.h"
#include "DataLogBatch.h"
#include "Node.h"
#include "PollParserApp.h"

#include <memory>
#include <string>

namespace Zarvel {

class Caddow : public PollParserApp {
public:
    Caddow(int argc, char** argv);

protected:
    std::unique_ptr<IDataConverter> createConverter() override;
    bool produceOutput() override;
    CsvOutputNames csvOutputNames() const override;

private:
    // The walk over the tree (CaddowRows.cpp).
    void getCodeMeterData();
    void getCmcontainerData(const Node& node);
    void readMeta(const Node& node);
    void readCmu(const Node& node);
    void readContainer(const Node& node);
    void readFirm(const Node& node);
    void readProduct(const Node& node);
    // One row of the current values, in the run's format.
    void addRow();

    // CSV output (CaddowCsv.cpp).
    void addCsvRow();
    bool writeCsv();

    // Data-log output (CaddowDataLog.cpp).
    void addDataLogRow();
    bool writeDataLogs();

    CodeMeterRow row_;
    std::string currentHostKey_;
    // The host key of the last row made (carried between runs by the status file).
    std::string lastHostKey_;
    // What the row to come shares with the row before.
    bool sameHost_;
    bool sameContainer_;
    bool sameFirm_;
    // A data log could not be made; the run ends with exit code 2 and the source files
    // stay as they are.
    bool outputFailed_;

    // CSV output, made when the CSV output starts.
    std::unique_ptr<CsvRunOutput> csv_;
    // The CSV line of the row being added, kept to reuse its storage.
    std::string csvLine_;
    // Data-log output: the open group (rows of consecutive source files of one host key).
    DataLogBatch group_;
};

} // namespace Zarvel
