// The guarded run: every error that escapes the application's work becomes a line on
// standard error, a fatal log entry and exit code 2.

#include "AppFrame.h"

#include "ConsoleOutput.h"

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace ZarvelCorelib {
namespace {

int failRun(const std::string& shown, const std::function<void()>& logFatal) {
    AppFrame::tellRunFailure(shown);
    try {
        logFatal();
    } catch (...) {
        // The run has failed already; a log file that fails as well changes nothing.
    }
    return AppFrame::failureExitCode;
}

} // namespace

int AppFrame::runGuarded() {
    try {
        return run();
    } catch (const Exception& error) {
        return failRun(errorLineText(error), [&] { appLogger_.fatal(error); });
    } catch (const std::range_error&) {
        return failRun("ERROR: STD range error",
                       [&] { appLogger_.fatal("@std-range-error{STD range error};"); });
    } catch (const std::bad_alloc&) {
        return failRun("ERROR: STD out of memory",
                       [&] { appLogger_.fatal("@std-out-of-memory{STD out of memory};"); });
    } catch (...) {
        return failRun("ERROR: Unknown exception",
                       [&] { appLogger_.fatal("@unknown-exception{Unknown exception};"); });
    }
}

} // namespace ZarvelCorelib
