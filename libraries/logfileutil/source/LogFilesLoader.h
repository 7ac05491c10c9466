#pragma once
// Declares the source options of the command line and lists the source files of one run:
// the regular files of "srcdir" that match "srcpattern", as full paths in byte order
// (without the ".parsed" files of earlier runs when the run renames and no pattern is given,
// never a data log under its working name, ending in ".make", that is still being written,
// and never a name that the caller says is no source).

#include "CmdParser.h"
#include "Logger.h"

#include <functional>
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
    // or directory, or a listing without a source file, is logged at error level (naming
    // the directory and the pattern) and answered false.
    // A run that renames its source files (`renaming`) and has no pattern leaves out the
    // files that earlier runs renamed (ending in ".parsed").
    // Names for which `notSource` holds (the program's own output in its source directory)
    // are not listed either.
    bool loadSourceFiles(bool renaming = false,
                         const std::function<bool(const std::string& name)>& notSource = nullptr);
    // The paths in byte order, each once.
    const std::vector<std::string>& getSourceFiles() const { return sourceFiles_; }
    // The same paths, moved out of the loader.
    std::vector<std::string> takeSourceFiles() { return std::move(sourceFiles_); }
    // Why loadSourceFiles listed nothing, as its error entry says it; "" when it did not fail
    // so or no "srcdir" was given.
    const std::string& failure() const { return failure_; }

private:
    static std::string directoryPrefix(const std::string& directory);
    // The error entry of a listing that gives nothing, kept as the failure.
    void fail(const char* text, const std::string& first, const std::string& second = std::string());

    std::vector<std::string> sourceFiles_;
    std::string failure_;
    ZarvelCorelib::CmdParser parser_;
    ZarvelCorelib::Logger logger_;
};

} // namespace Zarvel
