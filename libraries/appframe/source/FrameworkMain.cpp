/*
 * Carries a program from its stored arguments to its exit code, and words the errors that reach
 * frameworkMain.
 */
#include "FrameworkMain.h"

#include "ConsoleOutput.h"
#include "Signals.h"

namespace ZarvelCorelib {

void prepareFrameworkProcess(int argc, const char* const* argv) {
    ZarvelPlatform::installQuitSignalHandlers(&AppFrame::onSignal);
    AppFrame::setArguments(argc, argv);
}

int runFrameworkApplication(AppFrame& application) {
    // The constructor has set the status already, so help or a bad option ends the program before
    // configure opens a log or reads a configuration file.
    switch (application.getStatus()) {
    case AppFrame::StatusStopSuccess:
        return 0;
    case AppFrame::StatusStopFailure:
        return AppFrame::failureExitCode;
    default:
        break;
    }
    if (!application.configure())
        return AppFrame::failureExitCode;
    // Only run is guarded; what escapes configure goes to frameworkMain's handlers.
    return application.runGuarded();
}

void tellEscapedError(const Exception& error) {
    printErrorLine(AppFrame::getApplicationName() + ": ", error);
}

void tellEscapedError(const std::exception& error) {
    printErrorLine(AppFrame::getApplicationName() + ": " + error.what());
}

void tellUnknownEscapedError() {
    printErrorLine(AppFrame::getApplicationName() + ": Unknown exception");
}

} // namespace ZarvelCorelib
