#pragma once
// Declares the source options of the command line and lists the source files of one run:
// the regular files of "srcdir" that match "srcpattern", as full paths in byte order.

#include "CmdParser.h"
#include "Logger.h"

#include <string>
#include <utility>
#include <vector>

namespace Zarvel {

class LogFilesLoader {
public:
    explicit LogFilesLoader(const ZarvelCorelib::CmdParser& parser);
    virtual ~LogFilesLoader();

    // "srcdir", "srcpattern" and "srcfilehandling"; before the command line is parsed.
    static void declareOptions(ZarvelCorelib::CmdParser& parser);
    // Lists the source files (once per loader); true when any was found. A missing option
    // or directory, or an empty listing, is logged and answered false.
    bool loadSourceFiles();
    // The paths in byte order, each once.
    const std::vector<std::string>& getSourceFiles() const { return sourceFiles_; }
    // The same paths, moved out of the loader.
    std::vector<std::string> takeSourceFiles() { return std::move(sourceFiles_); }

private:
    std::vector<std::string> sourceFiles_;
    ZarvelCorelib::CmdParser parser_;
    ZarvelCorelib::Logger logger_;
};

} // namespace Zarvel
