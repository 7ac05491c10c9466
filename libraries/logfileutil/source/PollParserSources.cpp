// The source files of a poll parser's run: converting them, and afterwards leaving, deleting or
// renaming them.

#include "PollParserApp.h"

#include "FileTools.h"
#include "LogFilesLoader.h"
#include "Probe.h"
#include "StringTools.h"

#include <utility>

namespace Zarvel {

using ZarvelCorelib::Exception;
using ZarvelCorelib::ParamStream;
namespace FileTools = ZarvelCorelib::FileTools;

namespace {

const char* const failedToDeleteTemplate =
    "@raw-parser.parse.failed-to-delete-source{Failed to delete the following source file(s): %};";
const char* const failedToRenameTemplate =
    "@raw-parser.parse.failed-to-rename-source{Failed to rename the following source file(s): %};";

} // namespace

bool PollParserApp::processSourceFiles() {
    // One list of the paths lives through the conversions; it becomes the list of the
    // converted files when all went through. It is the loader's list, taken over whole:
    // the paths in byte order, each once.
    std::vector<std::string> paths;
    {
        LogFilesLoader loader(cmdParser_);
        if (!loader.loadSourceFiles())
            return false;
        // Taken over before the loader ends: the loader, with the option values it copied
        // and the names it listed, is gone before the conversions begin, and only the
        // paths live on.
        paths = loader.takeSourceFiles();
    }
    for (const std::string& path : paths) {
        Probe::clearRegistry();
        // The loader gives the paths normalised; a name from the directory listing is
        // taken as it stands (normalising it again could expand "$NAME/" in it).
        converter_->setSourcePath(path);
        // The converter opens and reads the file itself, through the raw data log, which
        // also checks its signature: nothing else reads the file before the converted
        // output is made.
        try {
            converter_->parse();
        } catch (const Exception& error) {
            // No output is made and no source file is touched.
            appLogger_.error(error);
            return false;
        }
    }
    convertedSources_ = std::move(paths);
    return true;
}

void PollParserApp::handleParsedSourceFiles(const std::vector<std::string>& paths, int handling) {
    // Every file is handled; the ones that could not be are named together.
    std::vector<std::string> failed;
    for (const std::string& path : paths) {
        try {
            handleParsedSourceFile(path, handling);
        } catch (const Parse_FailedToDeleteSource& error) {
            appLogger_.error(error);
            failed.push_back(path);
        } catch (const Parse_FailedToRenameSource& error) {
            appLogger_.error(error);
            failed.push_back(path);
        }
    }
    if (failed.empty())
        return;
    const std::string names = ZarvelCorelib::StringTools::join(failed, ',');
    if (handling == DeleteSource)
        ZARVEL_THROW(Parse_FailedToDeleteSource, failedToDeleteTemplate, names);
    ZARVEL_THROW(Parse_FailedToRenameSource, failedToRenameTemplate, names);
}

void PollParserApp::handleParsedSourceFile(const std::string& path, int handling) {
    appLogger_.debug(
        "Caddow::handleParsedSourceFile: Deciding what to do with source file after successful parsing");
    switch (handling) {
    case DeleteSource:
        appLogger_.debug("RawParser::handleParsedSourceFile: Deleting");
        if (!FileTools::deleteFile(path, false))
            ZARVEL_THROW(Parse_FailedToDeleteSource, failedToDeleteTemplate, path);
        break;
    case RenameSource:
        appLogger_.debug("RawParser::handleParsedSourceFile: Renaming");
        renameSourceFile(path);
        break;
    default:
        appLogger_.debug("RawParser::handleParsedSourceFile: Leaving unmodified");
        break;
    }
}

void PollParserApp::renameSourceFile(const std::string& path) {
    std::string parsedPath = path;
    FileTools::stripExtension(parsedPath);
    parsedPath += ".parsed";
    if (parsedPath == path) {
        // Converted again from an earlier run: it keeps its name.
        appLogger_.debug("RawParser::renameSourceFile: Source file \"%\" keeps its name",
                         ParamStream::of(path));
        return;
    }
    // Never replaces a file that has the ".parsed" name already.
    if (!FileTools::moveFile(path, parsedPath, false, 4096))
        ZARVEL_THROW(Parse_FailedToRenameSource, failedToRenameTemplate, path);
    appLogger_.debug("RawParser::renameSourceFile: Source file renamed from \"%\" to \"%\"",
                     ParamStream::of(path, parsedPath));
}

} // namespace Zarvel
