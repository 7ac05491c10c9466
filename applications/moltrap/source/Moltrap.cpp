#include "Moltrap.h"

#include "LogFilesLoader.h"

namespace Zarvel {

using ZarvelCorelib::Exception;

Moltrap::Moltrap(int argc, char** argv)
    : AppFrame("Moltrap", "Moltrap", "1", true, "Zarvel, Inc."), sourceFileHandling_(LeaveSource),
      sameHost_(false), sameBox_(false), csvFileOpen_(false), outputFailed_(false), batchSize_(1000),
      nextRowNumber_(0) {
    startApplication(argc, argv);
}

Moltrap::~Moltrap() {
    try {
        finalise();
    } catch (...) {
    }
}

bool Moltrap::initialise() {
    appLogger_.setModule("main");
    appLogger_.info("Constructing application");
    LogFilesLoader::declareOptions(cmdParser_);
    StandardLogWriter::declareOptions(cmdParser_);
    return true;
}

bool Moltrap::finalise() {
    appLogger_.info("Ending run");
    return true;
}

int Moltrap::run() {
    // The per-run objects are released on every way out of the run.
    struct Release {
        Moltrap& application;
        ~Release() { application.releaseRunObjects(); }
    } release{*this};

    csvWriter_.reset(new CSVWriter(getApplicationName(), cmdParser_));
    logWriter_.reset(new StandardLogWriter(getApplicationName(), cmdParser_));
    converter_.reset(new RawPollCvtrWibuKey());
    appLogger_.info("Running application");
    sameHost_ = false;
    sameBox_ = false;
    csvFileOpen_ = false;

    csvWriter_->getTargetDir(getApplicationName());
    try {
        // Without "format" the output is CSV and the source files are left as they are.
        format_ = logWriter_->getFormat();
        sourceFileHandling_ = logWriter_->getSourceFileHandling();
    } catch (const Exception& error) {
        appLogger_.error(error);
    }

    if (!processSourceFiles())
        return failureExitCode;
    const bool written = format_ == "zarvel" ? writeDataLogs() : writeCsv();
    if (!written)
        return failureExitCode;
    // All output made from the source files is finished: only now are they handled.
    handleParsedSourceFiles();
    return 0;
}

void Moltrap::releaseRunObjects() {
    // Handles into the trees must not outlive the converter, which frees them.
    rootNode_ = Node();
    converter_.reset();
    logWriter_.reset();
    csvWriter_.reset();
}

} // namespace Zarvel
