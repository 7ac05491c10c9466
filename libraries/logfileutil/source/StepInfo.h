#pragma once
// The converters' info entries with a fixed text, one or more for every line of a dump:
// the text becomes a string (most of them an allocation) only when the entry can be
// written, which at the default settings it cannot.

#include "LogLevels.h"
#include "Logger.h"

namespace Zarvel {

// What logger.info(text) writes, and nothing built when it writes nothing.
inline void stepInfo(ZarvelCorelib::Logger& logger, const char* text) {
    if (logger.isEnabled(ZarvelCorelib::LogLevelInfo))
        logger.info(text);
}

} // namespace Zarvel
