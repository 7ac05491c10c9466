#pragma once
// The application class of vennick, the Vector poll parser.
//
// One run converts the raw Vector dumps of the source directory into the converter's tree
// and walks it file node by file node (sorted by host, then time): one row per licence of
// each device. Format "csv" writes the rows of each source file into the CSV file of its
// month ("Vector-<month>-<year>.csv"), leaving out the leading values that equal those of
// the line before, and the status file "vector.status" with the last file's main values;
// format "zarvel" writes one signed data log per host group. The run's steps, the source
// files and the output helpers are the poll parsers' shared flow (PollParserApp).

#include "DataLogBatch.h"
#include "MonthlyCsvOutput.h"
#include "Node.h"
#include "PollParserApp.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zarvel {

class Vennick : public PollParserApp {
public:
    Vennick(int argc, char** argv);

protected:
    std::unique_ptr<IDataConverter> createConverter() override;
    bool getConfiguration() override;
    // The shared conversion of the source files, between the entries that mark it.
    bool parse() override;
    bool produceOutput() override;
    CsvOutputNames csvOutputNames() const override;
    // The device part of the monthly CSV files' names.
    static const char* const csvDeviceName;

private:
    // The main values of a source file: its host and driver library.
    struct MainData {
        std::string host;
        std::string domain;
        std::string os;
        std::string tz;
        std::string dllVersion;
        std::string dllChannels;
    };

    // The status file (Vennick.cpp).
    std::string statusFilePath() const;
    bool loadStatusFile();
    bool createStatusFile();

    // The walk (VennickWalk.cpp).
    bool processParsedData();
    bool getMainData(Node fileNode);
    void getUsageData(Node fileNode);
    void getUsageInfo(const Node& device);
    void getLicenseInfo(const Node& device);
    // Cuts the usage list back to its first value, the time.
    void keepOnlyTime();

    // CSV output (VennickCsv.cpp).
    void addCSVOutput();
    void addLicenseinfo(const std::string& line);
    bool processCSVOutput();

    // Data-log output (VennickDataLog.cpp).
    bool prepareZarvelOutput();
    void addZarvelOutput(const std::string& name, std::string_view index);
    void processZarvelOutput();
    void addZarvelMetaData();
    void writeZarvelOutput();

    bool isCsvFormat() const { return std::string_view(format_) == "csv"; }

    MainData current_;
    MainData previous_;
    // The current file's meta time: milliseconds, in CSV mode Unix seconds.
    std::int64_t time_;
    // The meta time of the first file walked, as text.
    std::string firstTime_;
    bool firstTimeSet_;
    // The current file's collection interval ("" when it gave none).
    std::string collectionInterval_;

    // The main values last seen (read from the status file at the start of the run).
    std::list<std::string> statusList_;
    std::vector<std::string> mainList_;
    // The time, "vector" (data logs only) and the current device's values.
    std::vector<std::string> usageList_;
    std::vector<std::string> previousUsageList_;
    std::vector<std::string> licenceNames_;
    std::vector<std::string> licenceIndexes_;
    bool sameHost_;
    bool sameUsage_;

    // CSV output: the lines of the current source file, back to back, with the end of
    // each; the leading values of the line being built; the monthly files.
    std::string csvText_;
    std::vector<std::size_t> csvLineEnds_;
    std::string csvLead_;
    std::unique_ptr<MonthlyCsvOutput> csv_;

    // Data-log output: the open batch, the main values of its last file with rows and the
    // collection interval its files gave ("" when none did).
    DataLogBatch batch_;
    MainData batchMain_;
    std::string batchInterval_;
    // Whether a row of the current source file has been added.
    bool fileRowAdded_ = false;
    // A batch could not be written: the run fails and the source files stay.
    bool outputFailed_;
};

} // namespace Zarvel
