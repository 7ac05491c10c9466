/*
 * Reports a failure or warning first to the logger and then through AppFrame::tellRunFailure. An
 * exception becomes text by errorLineText, a template by tell.
 */
#include "RunFailure.h"

#include "AppFrame.h"
#include "ConsoleOutput.h"

namespace Zarvel {

void reportRunFailure(ZarvelCorelib::Logger& logger, const ZarvelCorelib::Exception& error) {
    logger.error(error);
    ZarvelCorelib::AppFrame::tellRunFailure(ZarvelCorelib::errorLineText(error));
}

namespace {

// The message template filled with its values, as one line on standard error.
void tell(const char* text, const ZarvelCorelib::ParamStream& values) {
    ZarvelCorelib::AppFrame::tellRunFailure(
        ZarvelCorelib::ParamStream(values).format(ZarvelCorelib::Exception::extractText(text)));
}

} // namespace

void reportRunFailure(ZarvelCorelib::Logger& logger, const char* text,
                      const ZarvelCorelib::ParamStream& values) {
    logger.error(text, values);
    tell(text, values);
}

void reportRunWarning(ZarvelCorelib::Logger& logger, const char* text,
                      const ZarvelCorelib::ParamStream& values) {
    logger.warning(text, values);
    // Told just as a failure is; only the level of the log entry sets the two apart.
    tell(text, values);
}

} // namespace Zarvel
