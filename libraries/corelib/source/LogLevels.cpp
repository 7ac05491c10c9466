/*
 * Translates level numbers to names and back through one table, and holds the process-wide maximum
 * level.
 */
#include "LogLevels.h"

#include "StringTools.h"

#include <atomic>

namespace ZarvelCorelib {
namespace {

// The index is the level number, so the order must follow the LogLevel enum.
const char* const levelNames[] = {"none",    "fatal", "error", "warning", "info",
                                  "verbose", "debug", "trace", "flood"};
const int levelCount = static_cast<int>(sizeof levelNames / sizeof levelNames[0]);

} // namespace

// Constant-initialised, so loggers built during static initialisation already read 7.
std::atomic<int> LogLevelsDetail::maximumLevel{LogLevelTrace};

std::string logLevelName(int level) {
    if (level < 0 || level >= levelCount)
        return "undefined";
    return levelNames[level];
}

int logLevelFromName(const std::string& name) {
    const std::string lower = StringTools::toLowerCopy(name);
    // "Warning" is lower-cased and found at index 3.
    for (int level = 0; level < levelCount; ++level) {
        if (lower == levelNames[level])
            return level;
    }
    return LogLevelNone;
}

void setMaxLogLevel(int level) {
    LogLevelsDetail::maximumLevel.store(level, std::memory_order_relaxed);
}

} // namespace ZarvelCorelib
