// Data-log output: consecutive source files of one host (main values) make one batch, and
// each batch becomes one signed data log of module "license" and data type "vector", with
// the collection interval of its files and a header that describes its own host.

#include "Vennick.h"

namespace Zarvel {

namespace {

// The interval of a batch whose files gave none.
const char* const defaultInterval = "300000";

} // namespace

bool Vennick::prepareZarvelOutput() {
    appLogger_.info("Vennick::prepareZarvelOutput: Preparing Zarvel standard output.");
    if (!batch_.prepare(*logWriter_, getApplicationName(), defaultInterval, appLogger_))
        return false;
    appLogger_.info("Vennick::prepareZarvelOutput: Done preparing Zarvel standard output.");
    return true;
}

void Vennick::addZarvelOutput(const std::string& name, std::string_view index) {
    logInfo("Vennick::addZarvelOutput: Adding Zarvel usage information.");
    // The file's interval and main values are the same for each of its rows: taken at its
    // first.
    const bool firstOfFile = !fileRowAdded_;
    if (firstOfFile && !collectionInterval_.empty())
        batchInterval_ = collectionInterval_;
    // The usage values, then the licence's.
    batch_.addRow(usageList_, {name, index}, batchInterval_.empty() ? defaultInterval : batchInterval_);
    if (firstOfFile) {
        batchMain_ = current_;
        fileRowAdded_ = true;
    }
    logInfo("Vennick::addZarvelOutput: Done adding Zarvel usage information.");
}

void Vennick::processZarvelOutput() {
    logInfo("Vennick::processZarvelOutput: Preparing Zarvel output.");
    if (batch_.empty())
        return;
    if (sameHost_) {
        logInfo("Vennick::processZarvelOutput: Done preparing Zarvel output.");
        return;
    }
    // The new file's host differs from the one before: the pending batch is written.
    writeZarvelOutput();
}

void Vennick::addZarvelMetaData() {
    appLogger_.info("Vennick::addZarvelMetaData: Adding Zarvel meta data informations.");
    // The batch's own host: the main values of its last file with rows. "time" is the
    // meta time of the run's first file.
    batch_.setHeader({{"dllchannels", batchMain_.dllChannels},
                      {"dllversion", batchMain_.dllVersion},
                      {"domain", batchMain_.domain},
                      {"host", batchMain_.host},
                      {"tz", batchMain_.tz},
                      {"time", firstTime_}});
    appLogger_.info("Vennick::addZarvelMetaData: Done adding Zarvel meta data informations.");
}

void Vennick::writeZarvelOutput() {
    appLogger_.info("Vennick::writeZarvelOutput: Writing Zarvel standard output.");
    // Once a batch has failed the run has failed: no further one is tried, so that the
    // failure is said once.
    if (batch_.empty() || outputFailed_)
        return;
    addZarvelMetaData();
    // A batch that could not be written (its target not set, or a write failed) fails the run.
    if (!batch_.write(*logWriter_, getApplicationName(), appLogger_))
        outputFailed_ = true;
    batchInterval_.clear();
    appLogger_.info("Vennick::writeZarvelOutput: Done writing Zarvel standard output.");
}

} // namespace Zarvel
