#pragma once
// Declares the source options of the command line and lists the source files of one run:
// the regular files of "srcdir" that match "srcpattern", as full paths in byte order.

#include "CmdParser.h"
#include "Logger.h"

#include <set>
#include <string>
#include <utility>

namespace Zarvel {

class LogFilesLoader {
public:
    explicit LogFilesLoader(const ZarvelCorelib::CmdParser& parser);
    virtual ~LogFilesLoader();

    // "srcdir", "srcpattern" and "srcfilehandling"; before the command line is parsed.
    static void declareOptions(ZarvelCorelib::CmdParser& parser);
    // Adds the source files to the set; true when any was found. A missing option or
    // directory, or an empty listing, is logged and answered false.
    bool loadSourceFiles();
    std::set<std::string> getSourceFiles() const { return sourceFiles_; }
    // The same files, moved out of the loader.
    std::set<std::string> takeSourceFiles() { return std::move(sourceFiles_); }

private:
    std::set<std::string> sourceFiles_;
    ZarvelCorelib::CmdParser parser_;
    ZarvelCorelib::Logger logger_;
};

} // namespace Zarvel
