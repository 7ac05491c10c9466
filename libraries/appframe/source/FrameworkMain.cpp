#include "FrameworkMain.h"

#include "ConsoleOutput.h"
#include "FileError.h"
#include "Signals.h"

namespace ZarvelCorelib {

void prepareFrameworkProcess(int argc, const char* const* argv) {
    ZarvelPlatform::installQuitSignalHandlers(&AppFrame::onSignal);
    AppFrame::setArguments(argc, argv);
}

int runFrameworkApplication(AppFrame& application) {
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
    return application.runGuarded();
}

void tellEscapedError(const Exception& error) {
    std::string line = AppFrame::getApplicationName() + ": " + errorLineText(error);
    const std::string reason = ZarvelPlatform::lastFileErrorText();
    if (!reason.empty())
        line += ": " + reason;
    printErrorLine(line);
}

} // namespace ZarvelCorelib
