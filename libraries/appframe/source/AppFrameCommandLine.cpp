// The command line of a framework program: parsing, the informational options and the
// text of the command line for the log.

#include "AppFrame.h"

#include "ConsoleOutput.h"
#include "StringTools.h"

#include <string>
#include <vector>

namespace ZarvelCorelib {
bool AppFrame::processCommandLine() {
    std::string error;
    if (!cmdParser_.parse(getArguments(), error)) {
        // Standard output may be the program's result (corbly's dump): errors never go there.
        printErrorLine(getApplicationName() + ": cannot start: " + error);
        return false;
    }
    std::vector<std::string> lines;
    if (cmdParser_.isSet('?'))
        lines.push_back(cmdParser_.usage());
    if (cmdParser_.isSet("version"))
        lines.push_back("Version=" + cmdParser_.getVersion());
    if (cmdParser_.isSet("revision"))
        lines.push_back("Revision=" + cmdParser_.getRevision());
    if (!lines.empty()) {
        status_ = StatusStopSuccess;
        printToConsole(StringTools::join(lines, '\n'));
    }
    return true;
}

std::string AppFrame::commandLineText() const {
    std::vector<std::string> shown;
    for (const std::string& argument : cmdParser_.getArguments())
        shown.push_back(argument.find(' ') == std::string::npos ? argument : "\"" + argument + "\"");
    return StringTools::join(shown, ' ');
}

} // namespace ZarvelCorelib
