#include "LogLevels.h"

#include "StringTools.h"

#include <atomic>

namespace ZarvelCorelib {
namespace {

const char* const levelNames[] = {"none",    "fatal", "error", "warning", "info",
                                  "verbose", "debug", "trace", "flood"};
const int levelCount = static_cast<int>(sizeof levelNames / sizeof levelNames[0]);

// Written during start-up, read by every log entry of every thread.
std::atomic<int> maximumLevel{LogLevelTrace};

} // namespace

std::string logLevelName(int level) {
    if (level < 0 || level >= levelCount)
        return "undefined";
    return levelNames[level];
}

int logLevelFromName(const std::string& name) {
    const std::string lower = StringTools::toLowerCopy(name);
    for (int level = 0; level < levelCount; ++level) {
        if (lower == levelNames[level])
            return level;
    }
    return LogLevelNone;
}

int maxLogLevel() {
    return maximumLevel.load(std::memory_order_relaxed);
}

void setMaxLogLevel(int level) {
    maximumLevel.store(level, std::memory_order_relaxed);
}

} // namespace ZarvelCorelib
