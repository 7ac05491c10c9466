#include "LogFilesLoader.h"

#include "DataLog.h"
#include "FileTools.h"
#include "SourceFileHandling.h"

namespace Zarvel {

using ZarvelCorelib::ParamStream;
namespace FileTools = ZarvelCorelib::FileTools;

LogFilesLoader::LogFilesLoader(const ZarvelCorelib::CmdParser& parser) : parser_(parser) {
    logger_.setModule("LogFilesLoader");
}

LogFilesLoader::~LogFilesLoader() = default;

void LogFilesLoader::declareOptions(ZarvelCorelib::CmdParser& parser) {
    parser.addValueOption("Source dir", 0, "srcdir");
    parser.addValueOption("Source pattern", 0, "srcpattern");
    parser.addChoiceOption("Source file handling", 0, "srcfilehandling", sourceFileHandlingNames());
}

std::string LogFilesLoader::directoryPrefix(const std::string& directory) {
    std::string prefix = directory;
    FileTools::normalisePath(prefix);
    // A directory that collapses to the working directory (".", "a/..") is named "./":
    // an empty prefix would read as no source directory at all.
    if (prefix.empty() && !directory.empty())
        prefix = ".";
    FileTools::addTrailingSeparator(prefix);
    return prefix;
}

bool LogFilesLoader::sourceDirectory(const ZarvelCorelib::CmdParser& parser, std::string& prefix) {
    std::string directory;
    if (!parser.getValue("srcdir", directory))
        return false;
    prefix = directoryPrefix(directory);
    return true;
}

bool LogFilesLoader::loadSourceFiles(bool renaming,
                                     const std::function<bool(const std::string& name)>& notSource) {
    if (!parser_.isSet("srcdir"))
        return false;
    std::string directory;
    if (!parser_.getValue("srcdir", directory)) {
        logger_.error(
            "@log-files-loader.load-source-files.error-cmdline-option{Unable to acquire command line "
            "argument \"srcdir\"}");
        return false;
    }
    if (!FileTools::fileExists(directory)) {
        fail("@log-files-loader.load-source-files.dir-does-not-exists{Directory \"%\" does not exists}",
             directory);
        return false;
    }
    logger_.debug("LogFilesLoader::loadSourceFiles: Got source directory \"%\" from command line.",
                  ParamStream::of(directory));
    std::string pattern;
    if (!parser_.getValue("srcpattern", pattern))
        pattern = "*";
    // Regular files only: links, directories and other entries are not listed.
    const std::set<std::string> names = FileTools::listFiles(directory, pattern);
    // A run that finds nothing to convert fails: said with where it looked.
    const char* const noFileTemplate =
        "@log-files-loader.load-source-files.no-source-file{No source file in the directory \"%\" matches "
        "the pattern \"%\" (only regular files are sources)}";
    if (names.empty()) {
        fail(noFileTemplate, directory, pattern);
        return false;
    }
    // The directory is normalised; the names from the listing are joined as they stand
    // (no variable expansion, no dot collapsing of names that came from outside).
    const std::string prefix = directoryPrefix(directory);
    // Files that an earlier run renamed to their ".parsed" name were converted then: when
    // this run renames too and no pattern chooses the files, they are not listed again.
    const bool skipParsed = renaming && !parser_.isSet("srcpattern");
    // The names are in byte order, and so are the paths of one prefix.
    sourceFiles_.reserve(names.size());
    for (const std::string& name : names) {
        if (skipParsed && isParsedName(name))
            continue;
        // A data log under its working name is still being written: whatever the pattern,
        // it is no source yet (converting it would take half a file, and deleting or
        // renaming it would pull it from under its writer).
        if (ZarvelCorelib::DataLog::isWorkingName(name)) {
            logger_.debug("LogFilesLoader::loadSourceFiles: Skipping \"%\", a data log still being written.",
                          ParamStream::of(name));
            continue;
        }
        if (notSource && notSource(name)) {
            logger_.debug("LogFilesLoader::loadSourceFiles: Skipping \"%\", an output of this program.",
                          ParamStream::of(name));
            continue;
        }
        std::string path;
        path.reserve(prefix.size() + name.size());
        sourceFiles_.push_back(std::move(path.append(prefix).append(name)));
    }
    if (sourceFiles_.empty()) {
        fail(noFileTemplate, directory, pattern);
        return false;
    }
    logger_.debug("LogFilesLoader::loadSourceFiles: Done loading file/s.");
    return true;
}

void LogFilesLoader::fail(const char* text, const std::string& first, const std::string& second) {
    const ParamStream values = ParamStream::of(first, second);
    logger_.error(text, values);
    failure_ = ParamStream(values).format(ZarvelCorelib::Exception::extractText(text));
}

} // namespace Zarvel
