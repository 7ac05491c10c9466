#include "PollParserApp.h"

#include "LogFilesLoader.h"

namespace Zarvel {

using ZarvelCorelib::Exception;

PollParserApp::PollParserApp(const std::string& title, const std::string& applicationName,
                             SettingsPolicy policy)
    : AppFrame(title, applicationName, "1", true, "Zarvel, Inc."), sourceFileHandling_(LeaveSource),
      settingsPolicy_(policy) {}

PollParserApp::~PollParserApp() {
    try {
        finalise();
    } catch (...) {
    }
}

bool PollParserApp::initialise() {
    appLogger_.setModule("main");
    appLogger_.info("Constructing application");
    LogFilesLoader::declareOptions(cmdParser_);
    StandardLogWriter::declareOptions(cmdParser_);
    return true;
}

bool PollParserApp::finalise() {
    appLogger_.info("Ending run");
    return true;
}

int PollParserApp::run() {
    // The per-run objects are released on every way out of the run.
    struct Release {
        PollParserApp& application;
        ~Release() { application.releaseRunObjects(); }
    } release{*this};

    if (!getConfiguration() || !parse() || !produceOutput())
        return failureExitCode;
    // All output made from the source files is finished: only now are they handled.
    handleParsedSourceFiles();
    return 0;
}

bool PollParserApp::getConfiguration() {
    csvWriter_.reset(new CSVWriter(getApplicationName(), cmdParser_));
    logWriter_.reset(new StandardLogWriter(getApplicationName(), cmdParser_));
    converter_ = createConverter();
    appLogger_.info("Running application");

    csvWriter_->getTargetDir(getApplicationName());
    try {
        format_ = logWriter_->getFormat();
        sourceFileHandling_ = logWriter_->getSourceFileHandling();
    } catch (const Exception& error) {
        appLogger_.error(error);
        // Optional settings: CSV output, and the source files are left as they are.
        if (settingsPolicy_ == SettingsRequired)
            return false;
    }
    return true;
}

bool PollParserApp::parse() {
    return processSourceFiles();
}

const std::vector<Node>& PollParserApp::sortedFileNodes() {
    fileNodes_ = converter_->getRootNode().children("");
    IDataConverter::sortFileNodes(fileNodes_);
    return fileNodes_;
}

void PollParserApp::releaseRunObjects() {
    // Handles into the trees must not outlive the converter, which frees them.
    fileNodes_.clear();
    converter_.reset();
    logWriter_.reset();
    csvWriter_.reset();
}

} // namespace Zarvel
