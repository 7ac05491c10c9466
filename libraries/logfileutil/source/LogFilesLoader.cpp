#include "LogFilesLoader.h"

#include "FileTools.h"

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
    parser.addChoiceOption("Source file handling", 0, "srcfilehandling", {"leave", "rename", "delete"});
}

bool LogFilesLoader::loadSourceFiles() {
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
        logger_.error(
            "@log-files-loader.load-source-files.dir-does-not-exists{Directory \"%\" does not exists}",
            ParamStream::of(directory));
        return false;
    }
    logger_.debug("LogFilesLoader::loadSourceFiles: Got source directory \"%\" from command line.",
                  ParamStream::of(directory));
    std::string pattern;
    if (!parser_.getValue("srcpattern", pattern))
        pattern = "*";
    // Regular files only: links, directories and other entries are not listed.
    const std::set<std::string> names = FileTools::listFiles(directory, pattern);
    if (names.empty()) {
        logger_.debug("LogFilesLoader::loadSourceFiles: Source directory is empty.");
        return false;
    }
    // The directory is normalised; the names from the listing are joined as they stand
    // (no variable expansion, no dot collapsing of names that came from outside).
    std::string prefix = directory;
    FileTools::normalisePath(prefix);
    FileTools::addTrailingSeparator(prefix);
    // The names are in byte order, and so are the paths of one prefix.
    sourceFiles_.reserve(names.size());
    for (const std::string& name : names) {
        std::string path;
        path.reserve(prefix.size() + name.size());
        sourceFiles_.push_back(std::move(path.append(prefix).append(name)));
    }
    logger_.debug("LogFilesLoader::loadSourceFiles: Done loading file/s.");
    return true;
}

} // namespace Zarvel
