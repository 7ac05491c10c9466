#pragma once
// The rows of one data log of a poll parser: the rows of consecutive source files of one
// host, with the header (source meta) that describes the host and the collection interval
// of the files the rows came from. The program fills it during its walk and writes it
// when the host changes and at the end of the run.

#include "DataLogRows.h"
#include "Logger.h"
#include "StandardLogWriter.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Zarvel {

class DataLogBatch {
public:
    // The data log's target: module, data type and column line, the same for every batch.
    // With numericTail the last two values of each row are written as 32-bit numbers
    // (for columns declared int32), the others as text.
    DataLogBatch(const std::string& module, const std::string& dataType, const std::string& columnLine,
                 bool numericTail = false);

    bool empty() const { return rows_.empty(); }
    void setHeader(const StandardLogWriter::Headers& header) { header_ = header; }
    bool hasHeader() const { return !header_.empty(); }
    // Adds a row under the next row number; the batch's interval becomes the row's.
    void addRow(const std::vector<std::string>& values, const std::string& collectionInterval);
    void addRow(std::initializer_list<std::string_view> values, const std::string& collectionInterval);
    void addRow(const std::vector<std::string>& values, std::initializer_list<std::string_view> further,
                const std::string& collectionInterval);

    // Sets the writer's target (target directory and application name from the
    // application name, the batch's interval) and writes the rows with the header as one
    // data log. The batch is empty afterwards. A target that cannot be set would make a
    // data log without its records: the batch is then not written. That, and a data log
    // that could not be written or finished, is reported (RunFailure.h) and answers false.
    bool write(StandardLogWriter& writer, const std::string& applicationName, ZarvelCorelib::Logger& logger);
    // Writes the pending rows, if any (an empty batch answers true).
    bool finish(StandardLogWriter& writer, const std::string& applicationName, ZarvelCorelib::Logger& logger);
    // Starts the group of another host: the pending rows are written (finish), then the
    // header becomes the new group's. False when the pending rows could not be written.
    bool startGroup(const StandardLogWriter::Headers& header, StandardLogWriter& writer,
                    const std::string& applicationName, ZarvelCorelib::Logger& logger);
    // Sets the writer's target as write does, for a batch of that interval; false (reported)
    // when a setter throws. A program may check its target with it before converting.
    bool prepare(StandardLogWriter& writer, const std::string& applicationName, const std::string& interval,
                 ZarvelCorelib::Logger& logger) const;

private:
    const std::string module_;
    const std::string dataType_;
    const std::string columnLine_;
    const bool numericTail_;
    StandardLogWriter::Headers header_;
    DataLogRows rows_;
    std::string collectionInterval_;
};

} // namespace Zarvel
