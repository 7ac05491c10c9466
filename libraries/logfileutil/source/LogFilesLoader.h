#pragma once
// Declares the source options of the command line and lists the source files of one run:
// the regular files of "srcdir" that match "srcpattern", as full paths in byte order
// (without the ".parsed" files of earlier runs when the run renames and no pattern is given,
// and never a data log under its working name, ending in ".make", that is still being written).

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
    // The source directory of the command line as the listed paths begin (normalised, with
    // a trailing separator); false without "srcdir".
    static bool sourceDirectory(const ZarvelCorelib::CmdParser& parser, std::string& prefix);
    // Lists the source files (once per loader); true when any was found. A missing option
    // or directory, or an empty listing, is logged and answered false.
    // A run that renames its source files (`renaming`) and has no pattern leaves out the
    // files that earlier runs renamed (ending in ".parsed").
    bool loadSourceFiles(bool renaming = false);
    // The paths in byte order, each once.
    const std::vector<std::string>& getSourceFiles() const { return sourceFiles_; }
    // The same paths, moved out of the loader.
    std::vector<std::string> takeSourceFiles() { return std::move(sourceFiles_); }

private:
    static std::string directoryPrefix(const std::string& directory);

    std::vector<std::string> sourceFiles_;
    ZarvelCorelib::CmdParser parser_;
    ZarvelCorelib::Logger logger_;
};

} // namespace Zarvel
