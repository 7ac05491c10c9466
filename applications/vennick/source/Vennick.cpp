#include "Vennick.h"

#include "FileError.h"
#include "FileTools.h"
#include "RawPollCvtrVector.h"
#include "RunFailure.h"
#include "StatusFileWrite.h"
#include "TargetDirectory.h"

namespace Zarvel {

using ZarvelCorelib::Exception;
using ZarvelCorelib::ParamStream;
namespace FileTools = ZarvelCorelib::FileTools;

namespace {

const char* const statusFileName = "vector.status";

} // namespace

const char* const Vennick::csvDeviceName = "Vector";

Vennick::Vennick(int argc, char** argv)
    : PollParserApp("Vennick", "Vennick", SettingsRequired), time_(0), firstTimeSet_(false), sameHost_(false),
      sameUsage_(false),
      batch_("license", "vector",
             "time:time|dongletype:string|serialnumber:string|hardware_type:string|hardware_name:string|"
             "driver_version:string|dongle_channels:string|license_name:string|license_index:string"),
      outputFailed_(false) {
    startApplication(argc, argv);
}

std::unique_ptr<IDataConverter> Vennick::createConverter() {
    return std::make_unique<RawPollCvtrVector>();
}

bool Vennick::getConfiguration() {
    // A missing "format" or an invalid "srcfilehandling" ends the run before any conversion.
    if (!PollParserApp::getConfiguration())
        return false;
    appLogger_.info("Vennick::getConfiguration: Got \"%\" output format.", ParamStream::of(format_));
    return !isDataLogFormat() || prepareZarvelOutput();
}

bool Vennick::parse() {
    appLogger_.info("Vennick::parse: Collecting data started.");
    if (!PollParserApp::parse())
        return false;
    appLogger_.info("Vennick::parse: Done collecting data.");
    return true;
}

bool Vennick::produceOutput() {
    try {
        if (!loadStatusFile())
            return false;
        if (!processParsedData())
            return false;
        if (isDataLogFormat()) {
            writeZarvelOutput();
            return !outputFailed_;
        }
        return createStatusFile();
    } catch (const Exception& error) {
        // The data-log writer's errors and a file node without "meta", "dll" or "dongles".
        reportRunFailure(appLogger_, error);
        return false;
    }
}

std::string Vennick::statusFilePath() const {
    // Always inside the CSV target directory, with or without "trgdir".
    return joinTargetPath(csvWriter_->targetDir(), statusFileName);
}

bool Vennick::loadStatusFile() {
    appLogger_.info("Vennick::loadStatusFile: Loading status file...");
    const std::string path = statusFilePath();
    if (!FileTools::fileExists(path)) {
        appLogger_.debug("Vennick::loadStatusFile: Status file not found in the target directory.");
        sameHost_ = false;
        return true;
    }
    // Never read through a link (or from anything but a regular file): the open itself
    // refuses one, also one put at the name since the look above.
    if (!FileTools::readRegularList(path, statusList_, ',', true, true)) {
        const std::string reason = ZarvelPlatform::lastFileErrorText();
        appLogger_.error("@vennick.loadstatusfile.failed-to-load-status-file{Failed to load statusfile.}");
        reportRunFailure(appLogger_,
                         "@vennick.loadstatusfile.status-file{Could not read the status file \"%\": %};",
                         ParamStream::of(path, reason));
        return false;
    }
    appLogger_.info("Vennick::loadStatusFile: Done loading status file.");
    return true;
}

bool Vennick::createStatusFile() {
    appLogger_.info("Vennick::createStatusFile: Creating status file.");
    const std::string path = statusFilePath();
    // The six values joined by ",", no line end; written whole, then renamed into place
    // (when the run's output is committed).
    const StatusWriteResult result = csvWriter_->writeStatusFile(path, [this](const std::string& temporary) {
        return FileTools::writeList(statusList_, temporary, ',') ? StatusWriteResult::Written
                                                                 : StatusWriteResult::WriteFailed;
    });
    if (result != StatusWriteResult::Written) {
        appLogger_.error(
            "@vennick.createstatusfile.failed-to-create-status-file{Failed to create statusfile.}");
        reportRunFailure(appLogger_,
                         "@vennick.createstatusfile.status-file{Could not write the status file \"%\": %};",
                         ParamStream::of(path, ZarvelPlatform::lastFileErrorText()));
        return false;
    }
    appLogger_.info("Vennick::createStatusFile: Done creating status file.");
    return true;
}

CsvOutputNames Vennick::csvOutputNames() const {
    return {csvDeviceName, statusFileName};
}

} // namespace Zarvel
