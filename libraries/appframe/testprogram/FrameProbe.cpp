// A minimal framework program that exercises the application frame for the tests: it
// declares a few options of its own, logs at its construction, run and end, and can make
// its run fail in each way the guard knows, set its exit code, raise the quit signals at
// itself and ask for the single-instance check.

#include "AppFrame.h"
#include "ConsoleOutput.h"
#include "FrameworkMain.h"
#include "Signals.h"
#include "StringTools.h"

#include <csignal>
#include <new>
#include <stdexcept>

using namespace ZarvelCorelib;

namespace {

class FrameProbe : public AppFrame {
public:
    ZARVEL_ERROR_CLASS(Run_Failed);

    FrameProbe(int argc, char** argv) : AppFrame("FrameProbe", "Frame:Probe", "1", true, "Zarvel, Inc.") {
        startApplication(argc, argv);
        singleInstance_ = cmdParser_.isSet("single-instance");
    }

    ~FrameProbe() override {
        try {
            finalise();
        } catch (...) {
        }
    }

protected:
    bool initialise() override {
        appLogger_.setModule("main");
        appLogger_.info("Constructing application");
        cmdParser_.addChoiceOption("Make the run fail", 0, "fail", {"exception", "range", "alloc", "other"});
        cmdParser_.addValueOption("Exit code of the run", 0, "exit-code");
        cmdParser_.addOption("Raise the quit signals during the run", CmdParser::Flag, 0, "raise-signals");
        cmdParser_.addOption("Allow one instance only", CmdParser::Flag, 0, "single-instance");
        return true;
    }

    bool finalise() override {
        appLogger_.info("Ending run");
        return true;
    }

    int run() override {
        appLogger_.info("Running the probe");
        if (cmdParser_.isSet("raise-signals")) {
            for (int signalNumber : {SIGINT, SIGTERM, SIGABRT})
                std::raise(signalNumber);
            printToConsole(ZarvelPlatform::quitRequested() ? "Quit requested\n" : "No quit request\n");
        }
        std::string failure;
        if (cmdParser_.getValue("fail", failure)) {
            if (failure == "exception")
                ZARVEL_THROW(Run_Failed, "@frame-probe.run.failed{Probe failed on purpose (%)};", "as asked");
            if (failure == "range")
                throw std::range_error("out of range");
            if (failure == "alloc")
                throw std::bad_alloc();
            throw 42;
        }
        printToConsole("Probe ran\n");
        std::string exitCode;
        return cmdParser_.getValue("exit-code", exitCode) ? StringTools::toInt(exitCode) : 0;
    }
};

} // namespace

int main(int argc, char** argv) {
    return frameworkMain<FrameProbe>(argc, argv);
}
