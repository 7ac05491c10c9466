#include "Corbly.h"

#include "ConsoleOutput.h"
#include "FileError.h"
#include "StandardOutput.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace Zarvel {

corbly::corbly(int argc, char** argv, const CodeMeterRuntime& runtime)
    : AppFrame("corbly", "corbly", "1", true, "Zarvel, Inc."), runtime_(runtime), boxCount_(0),
      sameFirm_(false), firstAccessFailed_(false) {
    startApplication(argc, argv);
}

corbly::~corbly() {
    try {
        finalise();
    } catch (...) {
    }
}

bool corbly::initialise() {
    appLogger_.setModule("main");
    appLogger_.info("Constructing application");
    boxList_.clear();
    boxCount_ = 0;
    return true;
}

bool corbly::finalise() {
    appLogger_.info("Ending run");
    return true;
}

int corbly::run() {
    appLogger_.info("Running application");
    const bool loaded = loadBoxList();
    getInformationDemo();
    // The dump is the program's result: when it did not reach its file, the run failed.
    if (!ZarvelPlatform::finishOutput()) {
        const std::string reason = ZarvelPlatform::lastFileErrorText();
        appLogger_.error("corbly::run: Could not write the dump to standard output: %",
                         ZarvelCorelib::ParamStream::of(reason));
        ZarvelCorelib::printErrorLine("corbly: could not write standard output: " + reason);
        return failureExitCode;
    }
    // An empty dump is no success when the runtime could not be reached at all.
    return loaded && !firstAccessFailed_ ? 0 : failureExitCode;
}

std::string corbly::bufferToString(const char (&field)[CM_TEXT_SIZE]) {
    std::string text;
    for (char byte : field)
        if (byte != '\0')
            text += byte;
    return text;
}

void corbly::printDump(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    ZarvelPlatform::printOutputList(format, arguments);
    va_end(arguments);
    // Flushed at once, like everything else the program prints.
    ZarvelPlatform::flushOutput();
}

std::string corbly::printfText(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    // The string's own terminating zero takes vsnprintf's.
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

} // namespace Zarvel
