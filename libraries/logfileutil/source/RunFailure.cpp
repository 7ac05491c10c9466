#include "RunFailure.h"

#include "AppFrame.h"
#include "ConsoleOutput.h"

namespace Zarvel {

void reportRunFailure(ZarvelCorelib::Logger& logger, const ZarvelCorelib::Exception& error) {
    logger.error(error);
    ZarvelCorelib::AppFrame::tellRunFailure(ZarvelCorelib::errorLineText(error));
}

void reportRunFailure(ZarvelCorelib::Logger& logger, const char* text,
                      const ZarvelCorelib::ParamStream& values) {
    logger.error(text, values);
    ZarvelCorelib::AppFrame::tellRunFailure(
        ZarvelCorelib::ParamStream(values).format(ZarvelCorelib::Exception::extractText(text)));
}

} // namespace Zarvel
