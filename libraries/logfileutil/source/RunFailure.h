#pragma once
// An error that fails a poll parser's run is said twice: as an error entry in the program's
// log, and as one line on standard error named after the program, since a scheduler that
// starts the run sees its standard error, not its log.

#include "Exception.h"
#include "Logger.h"
#include "ParamStream.h"

#include <string>

namespace Zarvel {

void reportRunFailure(ZarvelCorelib::Logger& logger, const ZarvelCorelib::Exception& error);
// A failure in words: a message template and its values.
void reportRunFailure(ZarvelCorelib::Logger& logger, const char* text,
                      const ZarvelCorelib::ParamStream& values);
// A condition that an administrator must see but that does not fail the run by itself: said
// the same way, logged as a warning.
void reportRunWarning(ZarvelCorelib::Logger& logger, const char* text,
                      const ZarvelCorelib::ParamStream& values);

} // namespace Zarvel
