// The text of one log line and the two time forms of the file logger.

#include "FileLogger.h"

#include "DateTime.h"
#include "LogLevels.h"
#include "StringTools.h"

namespace ZarvelCorelib {
namespace {

// formatLine puts no blank between level and time, so this padding alone separates them and a
// level name has to be shorter than 8 characters.
const std::size_t levelWidth = 8;
// "(thread=12 process=345 core)" has 28 characters and so gets 9 blanks, which lines up the texts
// of entries with short origins.
const std::size_t originWidth = 37;

bool isControl(char c) {
    // Where char is signed, bytes from 0x80 up would be negative and pass as below 0x20; as
    // unsigned values they are left alone, which keeps UTF-8 text intact.
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

} // namespace

std::string FileLogger::formatLine(int level, const std::string& module, std::uint64_t time,
                                   std::uint32_t threadId, std::uint32_t processId, const std::string& text,
                                   const ParamStream& parameters) {
    std::string levelName = logLevelName(level);
    if (level < LogLevelInfo)
        StringTools::toUpper(levelName);
    std::string origin = "(thread=" + StringTools::toString(threadId) +
                         " process=" + StringTools::toString(processId) + " " + module + ")";
    // The parameters belong to the caller, so format runs on a copy, with escapeControls handed
    // along for the values it fills in.
    ParamStream values(parameters);
    return StringTools::padRight(levelName, levelWidth, ' ') + localTimeText(time) + " " +
           StringTools::padRight(origin, originWidth, ' ') + " " + values.format(text, escapeControls);
}

std::string FileLogger::escapeControls(const std::string& text) {
    std::size_t first = 0;
    while (first < text.size() && !isControl(text[first]))
        ++first;
    // Text without control characters, the usual case, is returned before any rebuilding starts.
    if (first == text.size())
        return text;
    static const char digits[] = "0123456789abcdef";
    std::string escaped = text.substr(0, first);
    for (std::size_t i = first; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A backslash is copied unchanged, so a literal "\n" in the input and an escaped line feed
        // look alike in the result.
        if (!isControl(text[i])) {
            escaped += text[i];
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\t') {
            escaped += "\\t";
        } else {
            escaped += "\\x";
            // High half first, then low: 0x1b gives digits 1 and 11, written as \x1b.
            escaped += digits[c >> 4];
            escaped += digits[c & 15];
        }
    }
    return escaped;
}

std::string FileLogger::localTimeText(std::uint64_t time) {
    return DateTime(time).toString(true, false, false);
}

std::string FileLogger::utcTimeText(std::uint64_t time) {
    return DateTime(time).toUtcDetails().toString(true, false, false);
}

} // namespace ZarvelCorelib
