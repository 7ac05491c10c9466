/*
 * Keeps the process-wide texts of a framework program and builds its frame. The constructor fills
 * the texts, then startApplication stores the arguments, runs the initialise hook and parses the
 * command line, leaving the outcome in status_ for runFrameworkApplication. Messages and configure
 * hooks get default answers here, which an application may override.
 */
#include "AppFrame.h"

#include "ProcessIds.h"
#include "Signals.h"
#include "StringTools.h"

#include <vector>

namespace ZarvelCorelib {
namespace {

// The process-wide texts of the application, set by its frame's constructor.
struct ApplicationTexts {
    std::string title;
    std::string applicationName;
    // The copy that file names and the lock name are made of.
    std::string fileBaseName;
    std::string version;
    std::string company;
    std::vector<std::string> arguments;
};

// Made at the first call and never deleted, so the references the getters return stay valid until
// the process ends.
ApplicationTexts& texts() {
    static ApplicationTexts* const processTexts = new ApplicationTexts();
    return *processTexts;
}

} // namespace

AppFrame::AppFrame(const std::string& title, const std::string& applicationName, const std::string& version,
                   bool addStandardOptions, const std::string& company)
    : ImsAgent("appframe"), singleInstance_(false), processLock_(nullptr), logSubdirectory_(false),
      processIdInLogName_(false), status_(StatusGoOn) {
    // Holds until configureFileLogger sets the level from option "debug" or key "log.level".
    fileLogger_.setLevel(LogLevelError);
    ApplicationTexts& process = texts();
    process.title = title;
    process.applicationName = applicationName;
    // Starts equal to the application name; "Frame:Probe" becomes "Frame_Probe" once
    // configureStartupLogger has run.
    process.fileBaseName = applicationName;
    process.version = version;
    process.company = company;
    if (addStandardOptions)
        cmdParser_.addStandardOptions(applicationName, true, false, true);
    logger_.setModule("appframe");
}

AppFrame::~AppFrame() = default;

void AppFrame::startApplication(int argc, const char* const* argv) {
    setArguments(argc, argv);
    // The hook must come before the parsing, since an application adds its own options in it. It
    // is pure virtual here, so only a derived constructor may start this sequence.
    if (!initialise())
        status_ = StatusStopFailure;
    if (!processCommandLine())
        status_ = StatusStopFailure;
}

const std::string& AppFrame::getTitle() {
    return texts().title;
}
const std::string& AppFrame::getApplicationName() {
    return texts().applicationName;
}
const std::string& AppFrame::getVersion() {
    return texts().version;
}
const std::string& AppFrame::getCompany() {
    return texts().company;
}
const std::string& AppFrame::getFileBaseName() {
    return texts().fileBaseName;
}

void AppFrame::setArguments(int argc, const char* const* argv) {
    texts().arguments = CmdParser::argumentsToVector(argc, argv);
}

// The application name keeps its ":" for messages; a second call changes nothing.
void AppFrame::makeFileBaseNameSafe() {
    StringTools::replaceChar(texts().fileBaseName, ':', '_');
}

const std::vector<std::string>& AppFrame::getArguments() {
    return texts().arguments;
}

void AppFrame::onSignal(int) {
    ZarvelPlatform::postQuitRequest(0);
}

int AppFrame::handleMessage(const ImsMessage& message) {
    return handleAppMessage(message);
}

int AppFrame::handleHookedMessage(std::uint64_t hookId, const ImsMessage& message) {
    return handleAppHookedMessage(hookId, message);
}

void AppFrame::beforeConfigure() {}
void AppFrame::afterConfigure() {}
void AppFrame::configured() {}
int AppFrame::handleAppMessage(const ImsMessage&) {
    return NotHandled;
}
int AppFrame::handleAppHookedMessage(std::uint64_t, const ImsMessage&) {
    return NotHandled;
}

// With the subdirectory asked for, "logs" and base name "Frame_Probe" give "logs/Frame_Probe".
std::string AppFrame::withLogSubdirectory(const std::string& directory) const {
    return logSubdirectory_ ? directory + "/" + getFileBaseName() : directory;
}

std::string AppFrame::logBaseName() const {
    if (!processIdInLogName_)
        return getFileBaseName();
    // Process 4711 logs under "Frame_Probe_4711", apart from other running instances.
    return getFileBaseName() + "_" + StringTools::toString(ZarvelPlatform::currentProcessId());
}

} // namespace ZarvelCorelib
