#pragma once
// Log levels: their numbers and names, and the process-wide maximum level that every
// logger's entries must pass besides the logger's own level.

#include <atomic>
#include <string>

namespace ZarvelCorelib {

enum LogLevel : int {
    LogLevelNone = 0,
    LogLevelFatal = 1,
    LogLevelError = 2,
    LogLevelWarning = 3,
    LogLevelInfo = 4,
    LogLevelVerbose = 5,
    LogLevelDebug = 6,
    LogLevelTrace = 7,
    LogLevelFlood = 8
};

// "none", "fatal", ... "flood"; "undefined" for any other number.
std::string logLevelName(int level);

// The number of the level whose name equals the lower-cased text; 0 for any other text.
int logLevelFromName(const std::string& name);

namespace LogLevelsDetail {
// Written during start-up, read by every log entry of every thread.
extern std::atomic<int> maximumLevel;
} // namespace LogLevelsDetail

// The process-wide maximum log level: 7 until start-up sets it. Inline: it is asked
// before every entry that might be built.
inline int maxLogLevel() {
    return LogLevelsDetail::maximumLevel.load(std::memory_order_relaxed);
}
void setMaxLogLevel(int level);

} // namespace ZarvelCorelib
