#pragma once
// The output directory of the CSV and data-log writers: the command line's "trgdir" when
// given (with '\' taken as '/', made one level deep, kept with a trailing separator), else
// "temp/<name>" in the start-up log directory that the registry's "StartupLogDir" names.

#include "CmdParser.h"
#include "Logger.h"

#include <string>

namespace Zarvel {

// Sets `directory` to the chosen directory. `method` is the caller's "Class::method" for
// the log entries. A failure to read the registry is logged at error level and leaves
// `directory` as it was.
void chooseTargetDirectory(const ZarvelCorelib::CmdParser& parser, const std::string& name,
                           const std::string& method, ZarvelCorelib::Logger& logger, std::string& directory);

// The directory and a file name joined by one separator; the name alone for an empty
// directory.
std::string joinTargetPath(const std::string& directory, const std::string& name);

} // namespace Zarvel
