// The text of one log line and the two time forms of the file logger.

#include "FileLogger.h"

#include "DateTime.h"
#include "LogLevels.h"
#include "StringTools.h"

namespace ZarvelCorelib {
namespace {

const std::size_t levelWidth = 8;
const std::size_t originWidth = 37;

} // namespace

std::string FileLogger::formatLine(int level, const std::string& module, std::uint64_t time,
                                   std::uint32_t threadId, std::uint32_t processId, const std::string& text,
                                   const ParamStream& parameters) {
    std::string levelName = logLevelName(level);
    if (level < LogLevelInfo)
        StringTools::toUpper(levelName);
    std::string origin = "(thread=" + StringTools::toString(threadId) +
                         " process=" + StringTools::toString(processId) + " " + module + ")";
    ParamStream values(parameters);
    return StringTools::padRight(levelName, levelWidth, ' ') + localTimeText(time) + " " +
           StringTools::padRight(origin, originWidth, ' ') + " " + values.format(text);
}

std::string FileLogger::localTimeText(std::uint64_t time) {
    return DateTime(time).toString(true, false, false);
}

std::string FileLogger::utcTimeText(std::uint64_t time) {
    return DateTime(time).toUtcDetails().toString(true, false, false);
}

} // namespace ZarvelCorelib
