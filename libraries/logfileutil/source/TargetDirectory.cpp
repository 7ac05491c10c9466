#include "TargetDirectory.h"

#include "Exception.h"
#include "FileTools.h"
#include "WinRegistry.h"

namespace Zarvel {

using ZarvelCorelib::ParamStream;
namespace FileTools = ZarvelCorelib::FileTools;

void chooseTargetDirectory(const ZarvelCorelib::CmdParser& parser, const std::string& name,
                           const std::string& method, ZarvelCorelib::Logger& logger, std::string& directory) {
    std::string given;
    if (parser.getValue("trgdir", given)) {
        // A '\' is a separator here as everywhere in a path: the directory made, the
        // files written into it and the data logs must all name the same directory.
        FileTools::toSlashes(given);
        FileTools::createDirectory(given, false);
        FileTools::addTrailingSeparator(given);
        directory = given;
        logger.debug(method + ": Got 'trgdir' from command line: \"%\"", ParamStream::of(directory));
        return;
    }
    logger.debug(method + ": Did not get valid target argument. Setting default target directory.");
    try {
        // Read as spelled here: this key is not moved by ZARVEL_ENV.
        std::string chosen = ZarvelCorelib::WinRegistry::getString(
            "HKEY_LOCAL_MACHINE", "Software\\Zarvel\\Resources", "StartupLogDir", false);
        chosen += "/temp/" + name;
        FileTools::normalisePath(chosen);
        logger.debug(method + ": Target directory set to \"%\"", ParamStream::of(chosen));
        directory = chosen;
    } catch (const ZarvelCorelib::Exception& error) {
        logger.error(error);
    }
}

std::string joinTargetPath(const std::string& directory, const std::string& name) {
    if (directory.empty())
        return name;
    std::string path = directory;
    FileTools::addTrailingSeparator(path);
    return path + name;
}

} // namespace Zarvel
