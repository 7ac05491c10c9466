/*
 * Collects rows in memory and writes them as one data log under a shared header. Rows pile up
 * through addRow until startGroup or finish passes them to write, which sets the writer's target
 * through prepare first. Exceptions caught on the way are reported and become a false result.
 */
#include "DataLogBatch.h"

#include "RunFailure.h"

namespace Zarvel {

using ZarvelCorelib::Exception;

DataLogBatch::DataLogBatch(const std::string& module, const std::string& dataType,
                           const std::string& columnLine, bool numericTail)
    : module_(module), dataType_(dataType), columnLine_(columnLine), numericTail_(numericTail) {}

void DataLogBatch::addRow(const std::vector<std::string>& values, const std::string& collectionInterval) {
    rows_.add(values);
    // One interval holds for the whole batch and the last row decides it: rows added with "60" and
    // then "300" are written under "300".
    collectionInterval_ = collectionInterval;
}

void DataLogBatch::addRow(std::initializer_list<std::string_view> values,
                          const std::string& collectionInterval) {
    rows_.add(values);
    collectionInterval_ = collectionInterval;
}

void DataLogBatch::addRow(const std::vector<std::string>& values,
                          std::initializer_list<std::string_view> further,
                          const std::string& collectionInterval) {
    rows_.add(values, further);
    collectionInterval_ = collectionInterval;
}

bool DataLogBatch::prepare(StandardLogWriter& writer, const std::string& applicationName,
                           const std::string& interval, ZarvelCorelib::Logger& logger) const {
    writer.setTargetDir(applicationName);
    try {
        writer.setTargetModule(module_);
        writer.setTargetDataType(dataType_);
        writer.setTargetInterval(interval);
        writer.setTargetAppName(applicationName);
        writer.setColumns(columnLine_);
    } catch (const Exception& error) {
        reportRunFailure(logger, error);
        return false;
    }
    return true;
}

bool DataLogBatch::write(StandardLogWriter& writer, const std::string& applicationName,
                         ZarvelCorelib::Logger& logger) {
    bool written = prepare(writer, applicationName, collectionInterval_, logger);
    if (written) {
        try {
            writer.logWriter(header_, rows_, numericTail_);
        } catch (const Exception& error) {
            // A data log that could not be written whole fails the run.
            reportRunFailure(logger, error);
            written = false;
        }
    }
    // Emptied after a failure too, so that the rows are neither tried again nor mixed into the
    // next group.
    header_.clear();
    rows_.clear();
    return written;
}

bool DataLogBatch::finish(StandardLogWriter& writer, const std::string& applicationName,
                          ZarvelCorelib::Logger& logger) {
    // With no rows the writer's target stays untouched and a header already set is kept.
    return empty() || write(writer, applicationName, logger);
}

bool DataLogBatch::startGroup(const StandardLogWriter::Headers& header, StandardLogWriter& writer,
                              const std::string& applicationName, ZarvelCorelib::Logger& logger) {
    // The old rows must go first: write uses header_ as it stands and then clears it, so a header
    // set earlier would label the wrong rows and be lost.
    const bool written = finish(writer, applicationName, logger);
    header_ = header;
    return written;
}

} // namespace Zarvel
