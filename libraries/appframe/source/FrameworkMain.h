#pragma once
// The main of every framework program:
//
//     int main(int argc, char** argv) { return ZarvelCorelib::frameworkMain<Moltrap>(argc, argv); }
//
// It routes the abort, interrupt and terminate signals to AppFrame::onSignal, stores the
// arguments, builds the application object on its stack (its constructor runs the
// initialise hook and parses the command line), then configures and runs it:
// help, version or revision end with 0, a failed hook or command line with 2, a failed
// configuration with 2, else the guarded run gives the exit code. Any exception that
// escapes ends the program with 2. Further arguments are handed to the application's
// constructor after argc and argv (such as a runtime that main has bound).

#include "AppFrame.h"

#include <exception>

namespace ZarvelCorelib {

// Installs the signal handlers and stores the arguments.
void prepareFrameworkProcess(int argc, const char* const* argv);

// The rest of main once the application object stands: its exit code.
int runFrameworkApplication(AppFrame& application);

// Says on standard error that an error ended the program outside its guarded run (such as
// a log file that cannot be opened during the start-up), with the system's reason when a
// file step failed.
void tellEscapedError(const Exception& error);
// The same for an error of another kind.
void tellEscapedError(const std::exception& error);
void tellUnknownEscapedError();

template <class Application, typename... More> int frameworkMain(int argc, char** argv, More&... more) {
    prepareFrameworkProcess(argc, argv);
    try {
        Application application(argc, argv, more...);
        return runFrameworkApplication(application);
    } catch (const Exception& error) {
        tellEscapedError(error);
        return AppFrame::failureExitCode;
    } catch (const std::exception& error) {
        tellEscapedError(error);
        return AppFrame::failureExitCode;
    } catch (...) {
        tellUnknownEscapedError();
        return AppFrame::failureExitCode;
    }
}

} // namespace ZarvelCorelib
