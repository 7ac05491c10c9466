/*
 * Reads the whole log and picks the entries that begin with the level field and whose
 * "(thread=...)" part ends with the module's name, giving what follows that part without its
 * leading spaces.
 */
#include "LogEntries.h"

#include "FileContents.h"

#include <sys/stat.h>

namespace ZarvelTest {

std::vector<std::string> loggedTexts(const std::string& logFile, const std::string& levelField,
                                     const std::string& module) {
    std::vector<std::string> texts;
    struct stat info;
    if (stat(logFile.c_str(), &info) != 0)
        return texts;
    const std::string content = readFile(logFile);
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        const std::string line = content.substr(start, end - start);
        start = end + 1;
        std::size_t origin = line.find("(thread=");
        if (line.compare(0, levelField.size(), levelField) != 0 || origin == std::string::npos)
            continue;
        // The module is the last word before the closing bracket: "(thread=7 Reader)" gives
        // "Reader". Only a whole match counts, so "Read" does not pick that line.
        std::size_t close = line.find(')', origin);
        std::size_t moduleStart = line.rfind(' ', close) + 1;
        if (line.substr(moduleStart, close - moduleStart) != module)
            continue;
        texts.push_back(line.substr(line.find_first_not_of(' ', close + 1)));
    }
    return texts;
}

} // namespace ZarvelTest
